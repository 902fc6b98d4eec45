/*
 * Fills the profile-report Word template: the first plot is fitted into the template's picture
 * frame, text placeholders are replaced from the report data, and two tables are built from
 * indexed variables and put in place of the TableFirst and TableSecond placeholders. fitPicture
 * only rewrites the size attributes of picture extents and needs no report state. generate does
 * all of its work inside the callback that fillTemplate runs on the template's document.
 */
#include "ProfileTraceDOCXReport.h"

#include <algorithm>
#include <cmath>

namespace {

// EMU per twip.
constexpr double emuPerTwip = 635.0;

} // namespace

// The scale is in EMU per plot pixel: the usable width in twips times 635 gives the width bound,
// and the frame's cy gives the height bound. For example, 9638 twips is 6,120,130 EMU, and a
// 1200×600 plot in a frame 3,000,000 EMU high gives min(5100.1, 5000) = 5000, so cx = 6,000,000
// and cy = 3,000,000.
void ProfileTraceDOCXReport::fitPicture(QDomDocument &document, const QPixmap &plot,
                                        int usableWidth)
{
    const QDomNodeList extents = document.elementsByTagName(QStringLiteral("wp:extent"));
    const int w = plot.width();
    const int h = plot.height();
    // A null pixmap, a template without an extent, or a zero size leaves the document untouched;
    // the size check also keeps w and h from being divisors of zero.
    if (plot.isNull() || extents.isEmpty() || w <= 0 || h <= 0)
        return;
    bool ok = false;
    // Only the first wp:extent supplies the frame height.
    double frameHeight = extents.item(0).toElement().attribute(QStringLiteral("cy")).toDouble(&ok);
    // An unreadable cy makes the height bound zero, so the scale and both new extents become 0.
    if (!ok)
        frameHeight = 0;
    const double scale = std::min(usableWidth * emuPerTwip / w, frameHeight / h);
    // Adding 0.5 before floor rounds halves upward, e.g. 5999999.5 becomes 6000000.
    const QString cx = QString::number(qint64(std::floor(w * scale + 0.5)));
    const QString cy = QString::number(qint64(std::floor(h * scale + 0.5)));
    // Each wp:extent and each a:ext in the document gets the same cx and cy, so the picture's
    // outer frame and its inner graphic keep one size.
    for (const QString &name : {QStringLiteral("wp:extent"), QStringLiteral("a:ext")}) {
        const QDomNodeList elements = document.elementsByTagName(name);
        for (int i = 0; i < elements.size(); ++i) {
            QDomElement element = elements.item(i).toElement();
            element.setAttribute(QStringLiteral("cx"), cx);
            element.setAttribute(QStringLiteral("cy"), cy);
        }
    }
}

std::unique_ptr<QFile> ProfileTraceDOCXReport::generate()
{
    return fillTemplate(QStringLiteral("profile_report_template.docx"), [this](QDomDocument &document) {
        const int width = usableWidth(document);
        // Only the first plot is placed; with no plots the frame keeps the template's size.
        if (!m_plots.isEmpty())
            fitPicture(document, m_plots.first(), width);
        replaceTextPlaceholders(document, document, m_data, true);

        // The first row is the header; each following row holds the five trace[i] fields, in the
        // same order as the header.
        QVector<QVector<QString>> traces{{QStringLiteral("Контролёр"), QStringLiteral("Фильтр"),
                                          QStringLiteral("Длина"), QStringLiteral("Скорость"),
                                          QStringLiteral("Дата измерения")}};
        const int traceCount = count(QStringLiteral("trace_count"));
        for (int i = 0; i < traceCount; ++i) {
            const QString prefix = QStringLiteral("trace[%1].").arg(i);
            QVector<QString> row;
            for (const char *field : {"controller_name", "filter", "trace_length", "speed",
                                      "creation_date"})
                row.append(variable(prefix + QLatin1String(field)));
            traces.append(row);
        }
        // Each table is built and replaced only after its rows are collected, so a count of 0
        // still gives a table with its header row.
        replacePlaceholder(document, QStringLiteral("TableFirst"), buildTable(document, traces));

        QVector<QVector<QString>> params{{QStringLiteral("Параметр"), QStringLiteral("Значение")}};
        const int paramCount = count(QStringLiteral("param_count"));
        for (int i = 0; i < paramCount; ++i) {
            const QString prefix = QStringLiteral("param[%1].").arg(i);
            params.append({variable(prefix + QStringLiteral("name")),
                           variable(prefix + QStringLiteral("value"))});
        }
        replacePlaceholder(document, QStringLiteral("TableSecond"), buildTable(document, params));
    });
}
