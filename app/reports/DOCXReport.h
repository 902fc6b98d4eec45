#pragma once

#include "AbstractReport.h"
#include "TemplatePackage.h"

#include <QDomDocument>
#include <QDomElement>

#include <functional>

class QZipReader;

// A Word report: a template package whose main document is edited and packed again at
// the output path, its pictures replaced by the first plot. The document is handled
// without namespace processing, so elements are found and made by qualified names
// ("w:p", "wp:extent"); the prefixes are declared on the template's root element.
class DOCXReport : public AbstractReport
{
public:
    using AbstractReport::AbstractReport;

    // What the tables are laid out for when the page gives no usable width.
    static constexpr int fallbackUsableWidth = 9355;

    enum class Borders {
        Plain,         // single
        Thin,          // single, 1 pt
        ThinFineInner, // single, 1 pt outside, 1/2 pt inside
        ThinBlack,     // single, 1 pt, black, no spacing
    };

    // The template of this name: the one in the "doctemplates" folder beside the
    // program when it is sound, else the embedded one. The result always exists; it has
    // no reader when no template could be opened.
    static std::unique_ptr<TemplatePackage> openTemplate(const QString &name);

    // Writes the output package: every template entry in order, the main document
    // replaced and every picture under word/media/ replaced by the first plot as PNG.
    // Null when the package could not be written completely; an existing file is then
    // left as it was. Closes the reader.
    static std::unique_ptr<QFile> writePackage(const QString &path, QZipReader &reader,
                                               const QByteArray &document,
                                               const QVector<QPixmap> &plots);

    // Text width of the page in twips: the last section's page width less its left,
    // right and gutter margins.
    static int usableWidth(const QDomDocument &document);

    // Replaces every text node below start whose whole text is a placeholder name
    // ("FactoryName", "TraceName", "Comment", "DeviceName") by its report variable.
    // Here and in the cells, characters that XML forbids are left out of the texts.
    static void replaceTextPlaceholders(QDomDocument &document, const QDomNode &start,
                                        const QMap<QString, QString> &data,
                                        bool normalizeFonts);
    // The first paragraph holding a w:t whose whole text is name; null when none.
    static QDomElement findPlaceholderParagraph(const QDomDocument &document,
                                                const QString &name);
    // Puts element in the place of the placeholder paragraph; a null element only
    // removes the paragraph. Without the paragraph nothing changes. A table cell that
    // would no longer end with a paragraph gets an empty one.
    static void replacePlaceholder(QDomDocument &document, const QString &name,
                                   const QDomElement &element);

    // Arial and Russian in every text run of the paragraph that holds text, and in its
    // paragraph mark; character scaling, spacing and fitted text dropped.
    static void normalizeParagraphFonts(QDomDocument &document, const QDomElement &text);
    static void setRunFont(QDomDocument &document, QDomElement runProperties);

    static void appendTableWidth(QDomElement tableProperties, QDomDocument &document, int width);
    static void appendFixedLayout(QDomElement tableProperties, QDomDocument &document);
    static void appendCellWidth(QDomElement cellProperties, QDomDocument &document, int width);
    static void appendBorders(QDomElement tableProperties, QDomDocument &document, Borders style);

    static QDomElement makeCell(QDomDocument &document, const QString &text, int width);
    static QDomElement makeBoldCell(QDomDocument &document, const QString &text, int width,
                                    int halfPoints);
    // A table over the usable width with equal columns (the last takes the remainder),
    // the first row bold.
    static QDomElement buildTable(QDomDocument &document, const QVector<QVector<QString>> &rows);

protected:
    // The shared run of every Word report: open the template, parse its main document,
    // apply edit, write the package at the output path. Null on any failure.
    std::unique_ptr<QFile> fillTemplate(const QString &templateName,
                                        const std::function<void(QDomDocument &)> &edit) const;

    // total split into parts columns; the last one also takes the remainder.
    static QVector<int> splitWidth(int total, int parts);
    static QDomElement appendElement(QDomDocument &document, QDomElement parent,
                                     const QString &name);
    static void appendGrid(QDomDocument &document, QDomElement table, const QVector<int> &columns);
    // A centred cell with one run; runProperties (may be null) goes before the text.
    static QDomElement cellWithRun(QDomDocument &document, const QString &text, int width,
                                   const QDomElement &runProperties);
    static QDomElement boldRunProperties(QDomDocument &document);
};
