/*
 * Building blocks that the HTML reports put together: a page is htmlHead, then the report's own
 * body text, then htmlTail, and writeHtml writes it at the output path. Pictures travel inside the
 * page as base64 PNG data URIs, so the written file needs no companion files.
 */
#include "HTMLReport.h"

#include "SaveTarget.h"

#include <QBuffer>

QString HTMLReport::htmlHead(const QString &title, const QString &extraStyle)
{
    // The base rule only sets font and margin; extraStyle goes in unescaped after it, inside the
    // same style element, so callers pass fixed style text.
    return QStringLiteral("<!doctype html>\n<html lang=\"ru\">\n<head>\n  <meta charset=\"utf-8\">\n"
                          "  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                          "  <title>")
         + title.toHtmlEscaped()
         + QStringLiteral("</title>\n  <style>\n"
                          "    body{ font-family: Arial, Helvetica, sans-serif; margin:20px }\n")
         + extraStyle + QStringLiteral("  </style>\n</head>\n<body>\n");
}

QString HTMLReport::htmlTail()
{
    return QStringLiteral("</body>\n</html>\n");
}

QString HTMLReport::imageTag(const QPixmap &image, const QString &style)
{
    // The PNG bytes are collected in memory and then base64-encoded into the src attribute.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A null image saves nothing: the URI then carries no data, the report is still made.
    image.save(&buffer, "PNG");
    const QString uri = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    const QString styleAttribute =
        style.isEmpty() ? QString() : QStringLiteral("style=\"") + style + QLatin1Char('"');
    // An empty style leaves the %2 slot empty, so the tag gets no style attribute at all.
    return QStringLiteral("<img src=\"%1\" %2 />").arg(uri, styleAttribute);
}

QString HTMLReport::plotsHtml(const QVector<QPixmap> &plots)
{
    if (plots.isEmpty())
        return QString();
    // Only the first plot is shown and later ones are ignored; the style keeps it within the page
    // width.
    return QStringLiteral("<div class=\"plot\">\n")
         + imageTag(plots.first(), QStringLiteral("max-width:100%; height:auto;"))
         + QStringLiteral("\n</div>\n");
}

QString HTMLReport::profileReportStyle()
{
    return QStringLiteral(
        "    body{ font-family: Arial, Helvetica, sans-serif; color:#222; margin:20px; }\n"
        "    h1{ font-size:40px; margin:0; text-align:center }\n"
        "    .header{ display:flex; justify-content:space-between; align-items:flex-end; margin-bottom:16px }\n"
        "    .detail{ font-size:18px }\n"
        "    table{ width:100%; border-collapse:collapse; margin-top:14px }\n"
        "    th, td{ border:1px solid #333; padding:6px 8px; text-align:center }\n"
        "    th{ background:#f0f0f0; font-weight:600 }\n"
        "    img{ max-width:100%; height:auto; margin:18px 0 }\n");
}

std::unique_ptr<QFile> HTMLReport::writeHtml(const QString &path, const QString &html)
{
    if (!SaveTarget::accepts(path))
        return nullptr;
    auto file = std::make_unique<QFile>(path);
    // Truncate drops any older, longer content; Text mode lets the platform translate line ends.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return nullptr;
    const QByteArray bytes = html.toUtf8();
    // A full disk or a vanished medium must not pass for a written report.
    const bool written = file->write(bytes) == bytes.size() && file->flush();
    file->close();
    if (!written || file->error() != QFileDevice::NoError)
        return nullptr;
    return file;
}

QString HTMLReport::escaped(const QString &key, const QString &fallback) const
{
    return variable(key, fallback).toHtmlEscaped();
}
