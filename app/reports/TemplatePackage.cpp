/*
 * Places the temporary copy in the system temp folder and, on destruction, frees the reader before
 * the package data.
 */
#include "TemplatePackage.h"

#include <QDir>
#include <QtGui/private/qzipreader_p.h>

TemplatePackage::TemplatePackage()
    : tempCopy(QDir::tempPath() + QStringLiteral("/ardx-doctemplate-XXXXXX.docx"))
{
}

TemplatePackage::~TemplatePackage()
{
    reader.reset();
}
