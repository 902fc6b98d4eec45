/*
 * Fills the contour template without edits; writePackage inserts the plot picture.
 */
#include "ContourTraceDOCXReport.h"

std::unique_ptr<QFile> ContourTraceDOCXReport::generate()
{
    return fillTemplate(QStringLiteral("contour_report_template.docx"), [](QDomDocument &) {});
}
