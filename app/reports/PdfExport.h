#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

class AbstractReport;
class QTextDocument;

// A PDF report is the HTML report of the same kind, rewritten for print and printed on
// A4 with Qt's rich-text engine. The steps are public so that they can be checked alone.

// Default style sheet of the print document and of the scratch documents that measure.
extern const QString pdfStyleSheet;

// Lets the report write its HTML (to its temporary output path) and prints it to pdfPath.
// True when a non-empty PDF file exists there afterwards.
bool exportPdf(AbstractReport *report, const QString &pdfPath);

// Runs the report once and reads its file back; false when either fails.
bool readReportHtml(AbstractReport *report, QString *html);

// Print style, four-column parameter table, uniform table attributes; wraps a bare
// fragment into a document.
QString buildPrintHtml(const QString &html);

// The two-column parameter table laid out with two parameters per row; unchanged
// without such a table.
QString rewriteProfileParametersTable(const QString &html);

// Gives every table tag the width, border, cell spacing and cell padding it lacks.
void normalizeTableAttributes(QString &html);

// Turns every decodable data-URI image into a document resource, sized to fit the page
// (and below the text in front of it), stored at no more than twice its shown size.
void embedDataUriImages(QString &html, QTextDocument *document, const QSizeF &pageSize);

// The factor by which an image is shown on a page of pageSize points.
double imageScale(const QImage &image, const QString &htmlBefore, const QSizeF &pageSize);

// Lines of the laid-out document break at word boundaries, so that a table gives each
// column the width of its longest word. Only when whole words make the content wider than
// it is with words broken anywhere (some word is longer than its column can be) does the
// document keep Qt's default, which sizes columns as if any word could break.
void wrapAtWords(QTextDocument *document);

// Height of html laid out at the given text width.
double htmlHeightAtWidth(const QString &html, double width);
