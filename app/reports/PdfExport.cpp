/*
 * Turns an HTML report into an A4 PDF through a QTextDocument and a QPrinter. exportPdf reads back
 * the report's HTML file. buildPrintHtml then adds the print style, regroups the profile parameter
 * table into two pairs per row, and gives every table explicit sizing attributes.
 * embedDataUriImages swaps each data URI image for a document resource sized to the page, using
 * scratch layouts that share the style sheet and wrap rule of the printed document.
 */
#include "PdfExport.h"

#include "AbstractReport.h"
#include "FontFallbacks.h"
#include "SaveTarget.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextOption>
#include <QUrl>

#include <algorithm>

// Default style sheet for both the printed document and the scratch documents used for measuring.
const QString pdfStyleSheet = QStringLiteral(
    "body { font-family: Arial, Helvetica, sans-serif; font-size: 10pt; margin: 0; }"
    "table { width: 100%; border-collapse: collapse; }"
    "th, td { border: 1px solid #333; padding: 4px; }");

namespace {

// Inserted at the end of the report's head, so it comes after the report's own style; it shrinks
// the measurement group and profile parameter tables to fit the printed page.
const QString printStyle = QStringLiteral(
    "<style>body { margin: 0; } table { width: 100%; }"
    "#measurement-groups th, #measurement-groups td { font-size: 7pt; padding: 1px 2px; }"
    "#measurement-groups .measurement-group-title { font-size: 8pt; }"
    "#measurement-groups .measurement-value { white-space: nowrap; }"
    "#profile-parameters { width: 100%; table-layout: fixed; }"
    "#profile-parameters th, #profile-parameters td { font-size: 8pt; padding: 2px 3px; }</style>");

constexpr auto tagOptions = QRegularExpression::CaseInsensitiveOption
                          | QRegularExpression::DotMatchesEverythingOption;

} // namespace

bool readReportHtml(AbstractReport *report, QString *html)
{
    // generate writes the file, and it is opened again here to read its text.
    std::unique_ptr<QFile> file = report->generate();
    if (!file)
        return false;
    if (!file->open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QByteArray bytes = file->readAll();
    // Up to the first NUL byte, as the file is text.
    *html = QString::fromUtf8(bytes.constData());
    return true;
}

QString buildPrintHtml(const QString &html)
{
    QString out = html;
    // A page without a head gets a full wrapper around it, so the print style is present in either
    // case.
    const int head = out.indexOf(QLatin1String("</head>"), 0, Qt::CaseInsensitive);
    if (head >= 0)
        out.insert(head, printStyle);
    else
        out = QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\">") + printStyle
            + QStringLiteral("</head><body>") + out + QStringLiteral("</body></html>");
    out = rewriteProfileParametersTable(out);
    normalizeTableAttributes(out);
    return out;
}

QString rewriteProfileParametersTable(const QString &html)
{
    // The lookahead finds a table whose opening tag has the id profile-parameters anywhere among
    // its attributes; only the first such table is rewritten.
    static const QRegularExpression tablePattern(
        QStringLiteral("<table\\b(?=[^>]*\\bid=[\"']profile-parameters[\"'])[^>]*>(.*?)</table\\s*>"),
        tagOptions);
    static const QRegularExpression rowPattern(QStringLiteral("<tr\\b[^>]*>(.*?)</tr\\s*>"), tagOptions);
    static const QRegularExpression cellPattern(
        QStringLiteral("<(?:td|th)\\b[^>]*>(.*?)</(?:td|th)\\s*>"), tagOptions);

    const QRegularExpressionMatch table = tablePattern.match(html);
    if (!table.hasMatch())
        return html;

    QVector<QPair<QString, QString>> pairs;
    auto rows = rowPattern.globalMatch(table.captured(1));
    bool header = true;
    while (rows.hasNext()) {
        const QRegularExpressionMatch row = rows.next();
        // The first row is taken as the header and dropped; a fresh header row is written below.
        if (header) {
            header = false;
            continue;
        }
        QStringList cells;
        auto cellMatches = cellPattern.globalMatch(row.captured(1));
        while (cellMatches.hasNext())
            cells << cellMatches.next().captured(1);
        // Rows with fewer than two cells are dropped, and cells past the second are ignored. Cell
        // contents are carried over as found, markup included.
        if (cells.size() >= 2)
            pairs.append({cells.at(0), cells.at(1)});
    }

    QString out = QStringLiteral(
        "<table id=\"profile-parameters\" width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\">"
        "<tr><th width=\"15%\">Параметр</th><th width=\"35%\">Значение</th>"
        "<th width=\"15%\">Параметр</th><th width=\"35%\">Значение</th></tr>");
    const QString cells = QStringLiteral("<td width=\"15%\">%1</td><td width=\"35%\">%2</td>");
    // Two pairs per row: five pairs give three rows, the last holding the fifth pair and two empty
    // cells.
    for (int k = 0; k < pairs.size(); k += 2) {
        // The two-argument arg fills both slots in one pass, so a % inside a cell's content is not
        // read as a slot.
        out += QStringLiteral("<tr>") + cells.arg(pairs.at(k).first, pairs.at(k).second);
        if (k + 1 < pairs.size())
            out += cells.arg(pairs.at(k + 1).first, pairs.at(k + 1).second);
        else
            out += QStringLiteral("<td width=\"15%\"></td><td width=\"35%\"></td>");
        out += QStringLiteral("</tr>");
    }
    out += QStringLiteral("</table>");

    QString result = html;
    result.replace(table.capturedStart(), table.capturedLength(), out);
    return result;
}

void normalizeTableAttributes(QString &html)
{
    static const QRegularExpression tableTag(QStringLiteral("<table\\b[^>]*>"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Each attribute is added only when the tag has none of that name; values already present stay
    // as they are.
    static const QVector<QPair<QRegularExpression, QString>> attributes{
        {QRegularExpression(QStringLiteral("\\bwidth\\s*="), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral(" width=\"100%\"")},
        {QRegularExpression(QStringLiteral("\\bborder\\s*="), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral(" border=\"1\"")},
        {QRegularExpression(QStringLiteral("\\bcellspacing\\s*="), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral(" cellspacing=\"0\"")},
        {QRegularExpression(QStringLiteral("\\bcellpadding\\s*="), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral(" cellpadding=\"4\"")},
    };

    QVector<QRegularExpressionMatch> matches;
    auto it = tableTag.globalMatch(html);
    while (it.hasNext())
        matches.append(it.next());
    // Last to first: each replacement leaves the earlier positions valid.
    for (int m = matches.size() - 1; m >= 0; --m) {
        const QString tag = matches.at(m).captured(0);
        QString additions;
        for (const auto &attribute : attributes) {
            if (!attribute.first.match(tag).hasMatch())
                additions += attribute.second;
        }
        // The closing > is dropped and put back after the additions, so <table width="50%">
        // becomes <table width="50%" border="1" cellspacing="0" cellpadding="4">.
        const QString newTag = tag.left(tag.size() - 1) + additions + QLatin1Char('>');
        html.replace(matches.at(m).capturedStart(), matches.at(m).capturedLength(), newTag);
    }
}

void wrapAtWords(QTextDocument *document)
{
    // The ideal width under break-anywhere wrapping is the narrowest the content can get; it is
    // the reference for the word-wrap test below.
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);
    const double anywhere = document->idealWidth();
    option.setWrapMode(QTextOption::WordWrap);
    document->setDefaultTextOption(option);
    // Whole words make the content wider only when some word is longer than any column
    // can be: breaking it beats losing the table's right side.
    if (document->idealWidth() > anywhere + 0.5) {
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document->setDefaultTextOption(option);
    }
}

double htmlHeightAtWidth(const QString &html, double width)
{
    QTextDocument scratch;
    scratch.setDefaultStyleSheet(pdfStyleSheet);
    scratch.setHtml(html);
    scratch.setTextWidth(width);
    wrapAtWords(&scratch);
    return scratch.size().height();
}

double imageScale(const QImage &image, const QString &htmlBefore, const QSizeF &pageSize)
{
    const double w = image.width();
    const double h = image.height();
    const double pageW = pageSize.width();
    const double pageH = pageSize.height();
    // The image must fit within the page less 24 points in each direction. Nothing caps the scale
    // at 1, so a small image can be enlarged.
    double scale = std::min((pageW - 24) / w, (pageH - 24) / h);
    // Room below the text in front of the image; when the text fills a page or more the
    // image goes on a page of its own and only has to fit the page.
    const double room = pageH - htmlHeightAtWidth(htmlBefore, pageW) - 24;
    // Example: on a 510 x 757 page a 1000 x 800 image fits at 0.486. If 400 points of text come
    // before it, the room is 333, the scale drops to about 0.416, and the image shows at 416 x
    // 333.
    if (room > 0)
        scale = std::min(scale, room / h);
    return scale;
}

void embedDataUriImages(QString &html, QTextDocument *document, const QSizeF &pageSize)
{
    static const QRegularExpression imageTag(
        QStringLiteral("<img\\b[^>]*\\bsrc=[\"'](data:image/[^;]+;base64,[^\"']+)[\"'][^>]*>"),
        QRegularExpression::CaseInsensitiveOption);

    // All matches are gathered first and then replaced from last to first. This keeps the start
    // positions of the matches not yet replaced valid, and the text in front of each image is
    // still as found when it is measured.
    QVector<QRegularExpressionMatch> matches;
    auto it = imageTag.globalMatch(html);
    while (it.hasNext())
        matches.append(it.next());

    for (int i = matches.size() - 1; i >= 0; --i) {
        const QRegularExpressionMatch &match = matches.at(i);
        const QString uri = match.captured(1);
        // Decoding uses everything after base64,; an image that does not decode leaves its tag
        // unchanged.
        const int base64 = uri.indexOf(QLatin1String("base64,"));
        if (base64 < 0)
            continue;
        QImage image = QImage::fromData(QByteArray::fromBase64(uri.mid(base64 + 7).toLatin1()));
        if (image.isNull())
            continue;

        // The closing tags let the text in front of the image lay out as a complete page.
        const double scale = imageScale(image, html.left(match.capturedStart()) + QStringLiteral("</body></html>"),
                                        pageSize);
        const int shownW = std::max(1, int(image.width() * scale));
        const int shownH = std::max(1, int(image.height() * scale));
        // Stored at no more than twice the shown resolution: keeps the PDF small.
        if (image.width() > 2 * shownW || image.height() > 2 * shownH)
            image = image.scaled(2 * shownW, 2 * shownH, Qt::KeepAspectRatio, Qt::SmoothTransformation);

        // Index i keeps each resource name distinct; the document resolves the new src from the
        // resource added here instead of from the data URI.
        const QString url = QStringLiteral("ardx-report-image:%1").arg(i);
        document->addResource(QTextDocument::ImageResource, QUrl(url), image);
        const QString replacement =
            QStringLiteral("<p style=\"text-align:center; margin:0;\"><img src=\"%1\" width=\"%2\" "
                           "height=\"%3\" style=\"width:%2px; height:%3px; max-width:none; margin:0;\" /></p>")
                .arg(url, QString::number(shownW), QString::number(shownH));
        html.replace(match.capturedStart(), match.capturedLength(), replacement);
    }
}

bool exportPdf(AbstractReport *report, const QString &pdfPath)
{
    if (!SaveTarget::accepts(pdfPath))
        return false;
    QString html;
    if (!readReportHtml(report, &html))
        return false;

    // Without Arial installed the print must still find a font with Cyrillic glyphs.
    installFontFallbacks();

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // Margins are in millimetres; the paint rect below is the page inside them, in points, which
    // is the unit for all image and layout sizes.
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);

    const QSizeF pageSize = printer.pageLayout().paintRect(QPageLayout::Point).size();

    QTextDocument document;
    document.setDefaultStyleSheet(pdfStyleSheet);
    // The print style goes in before the images are measured, so their room is computed at the
    // print sizes.
    html = buildPrintHtml(html);
    embedDataUriImages(html, &document, pageSize);
    document.setHtml(html);
    // The pages get the size of the printable area, so printing breaks pages where the image
    // scaling measured them.
    document.setPageSize(pageSize);
    wrapAtWords(&document);
    document.print(&printer);

    const QFileInfo pdf(pdfPath);
    return printer.printerState() != QPrinter::Error && pdf.exists() && pdf.size() > 0;
}
