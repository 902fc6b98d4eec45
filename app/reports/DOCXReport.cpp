/*
 * Builds Word reports by unpacking a docx template, editing its main document XML as a DOM, and
 * repacking it. openTemplate prefers a checked template file next to the executable and otherwise
 * copies the built-in resource to a temporary file. fillTemplate parses the document and hands it
 * to the caller's edit. writePackage then rebuilds the zip in memory, replacing the document and
 * every media entry with the first plot as PNG, and saves it in one commit. The remaining helpers
 * replace text placeholders, swap placeholder paragraphs for built elements, and build tables
 * sized to the page's usable width.
 */
#include "DOCXReport.h"

#include "CappedRead.h"
#include "Logger.h"
#include "ReportNotices.h"
#include "SaveTarget.h"
#include "TemplateCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QtGui/private/qzipreader_p.h>
#include <QtGui/private/qzipwriter_p.h>

#include <climits>

// The templates live in a resource of this static library; it has to be registered by
// hand before the first lookup.
static void registerTemplateResources()
{
    // The local static runs the lambda once, on the first call, even when several threads call at
    // the same time.
    static const bool registered = [] {
        Q_INIT_RESOURCE(doctemplates);
        return true;
    }();
    Q_UNUSED(registered)
}

namespace {

// The package entry holding the body text: fillTemplate reads it and writePackage replaces it.
const QString documentEntry = QStringLiteral("word/document.xml");

// text is the exact content a text node must have. key names the variable that replaces it.
// normalizesFonts lets that replacement also force the paragraph's fonts, when the caller asks for
// that.
struct TextPlaceholder
{
    const char *text;
    const char *key;
    bool normalizesFonts;
};

// Matching is on the whole node: a node reading "FactoryName" is replaced, but "FactoryName:" is
// not.
const TextPlaceholder textPlaceholders[] = {
    {"FactoryName", "factory_name", true},
    {"TraceName", "detail_name", true},
    {"Comment", "comment", false},
    {"DeviceName", "device_name", false},
};

// A missing or non-numeric attribute counts as 0, so an absent w:gutter means no gutter.
int intAttribute(const QDomElement &element, const QString &name)
{
    bool ok = false;
    const int value = element.attribute(name).toInt(&ok, 10);
    return ok ? value : 0;
}

// dxa is twentieths of a point, the unit used by every width in this file.
void setWidth(QDomElement element, int width)
{
    element.setAttribute(QStringLiteral("w:w"), QString::number(width));
    element.setAttribute(QStringLiteral("w:type"), QStringLiteral("dxa"));
}

void removeChildrenNamed(QDomElement parent, const QStringList &names)
{
    // Nodes are collected first and removed afterwards, because removing during the walk would cut
    // the nextSibling chain.
    QVector<QDomNode> doomed;
    for (QDomNode child = parent.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement() && names.contains(child.toElement().tagName()))
            doomed.append(child);
    }
    for (QDomNode &node : doomed)
        parent.removeChild(node);
}

// Report texts may hold characters that XML 1.0 forbids (control characters pasted from
// other programs); one of them makes the whole document unreadable. Vertical tab and form
// feed separate words, so they become spaces; the rest are dropped.
QString xmlSafe(const QString &text)
{
    QString safe;
    safe.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        // A valid surrogate pair is copied as two units. A lone surrogate fails every branch and
        // is dropped. Examples: "A\x01B" becomes "AB", and "A\vB" becomes "A B".
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            safe.append(c);
            safe.append(text.at(++i));
        } else if (u == '\v' || u == '\f') {
            safe.append(QLatin1Char(' '));
        } else if (u == '\t' || u == '\n' || u == '\r'
                   || (u >= 0x20 && !c.isSurrogate() && u != 0xFFFE && u != 0xFFFF)) {
            safe.append(c);
        }
    }
    return safe;
}

// The first child element whose name is (or, with listed false, is not) one of names.
QDomElement firstChildElement(const QDomElement &parent, const QStringList &names, bool listed)
{
    QDomElement child = parent.firstChildElement();
    // The walk stops at the first child whose list membership equals listed. With listed false it
    // skips past the names in the list.
    while (!child.isNull() && names.contains(child.tagName()) != listed)
        child = child.nextSiblingElement();
    return child;
}

// Puts child ahead of next, or last when next is null.
void insertBefore(QDomElement parent, const QDomElement &child, const QDomElement &next)
{
    // QDomNode::insertBefore with a null reference puts the child first, so the append case is
    // handled here.
    if (next.isNull())
        parent.appendChild(child);
    else
        parent.insertBefore(child, next);
}

// elementsByTagName returns a live list. Copying it fixes the set before callers change the tree.
QVector<QDomElement> elementsIn(const QDomNodeList &list)
{
    QVector<QDomElement> elements;
    elements.reserve(list.size());
    for (int i = 0; i < list.size(); ++i)
        elements.append(list.item(i).toElement());
    return elements;
}

// A template file, read whole but never more than limit bytes.
QByteArray readTemplateFile(const QString &path, qint64 limit, QString *problem)
{
    QFile file(path);
    // problem is only written on failure, so callers pass it empty and test it afterwards.
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("cannot be opened");
        return {};
    }
    CappedRead read = readCapped(file, limit);
    // Size is checked first: an oversized file reports that, even if the read also failed.
    if (read.tooLarge)
        *problem = QStringLiteral("the file is larger than %1 bytes").arg(limit);
    else if (read.failed)
        *problem = QStringLiteral("cannot be read");
    return std::move(read.data);
}

} // namespace

// Returns a package with no reader when no template could be opened. fillTemplate turns that into
// no report.
std::unique_ptr<TemplatePackage> DOCXReport::openTemplate(const QString &name)
{
    registerTemplateResources();
    auto package = std::make_unique<TemplatePackage>();

    const QString external = QDir(QCoreApplication::applicationDirPath())
                                 .filePath(QStringLiteral("doctemplates/") + name);
    // A missing external file is silent. A present but refused one is logged, announced, and
    // replaced by the built-in template.
    if (QFileInfo::exists(external)) {
        const TemplateCheck::Limits limits;
        QString problem;
        const QByteArray bytes = readTemplateFile(external, limits.maxPackageBytes, &problem);
        if (problem.isEmpty())
            problem = TemplateCheck::problem(bytes, limits);
        // The accepted bytes stay in the package's own buffer, which the reader reads from. Both
        // therefore live and die together in the package.
        if (problem.isEmpty()) {
            package->externalCopy.setData(bytes);
            package->externalCopy.open(QIODevice::ReadOnly);
            package->reader = std::make_unique<QZipReader>(&package->externalCopy);
            return package;
        }
        logger.log(WARNING, QStringLiteral("Word template %1 is not used (%2); using the built-in one")
                                .arg(QDir::toNativeSeparators(external), problem)
                                .toUtf8()
                                .toStdString());
        emit ReportNotices::instance().templateRefused(external);
    }

    QFile resource(QStringLiteral(":/doctemplates/") + name);
    // Any failure while copying the resource returns the package without a reader.
    if (!resource.open(QIODevice::ReadOnly) || !package->tempCopy.open())
        return package;
    const QByteArray data = resource.readAll();
    if (package->tempCopy.write(data) != data.size() || !package->tempCopy.flush())
        return package;
    // The name is taken before closing. The reader then reopens the copy by name.
    const QString copy = package->tempCopy.fileName();
    package->tempCopy.close();
    auto reader = std::make_unique<QZipReader>(copy);
    // exists() is false when the copy cannot be opened as a zip, leaving the package without a
    // reader.
    if (reader->exists())
        package->reader = std::move(reader);
    return package;
}

std::unique_ptr<QFile> DOCXReport::writePackage(const QString &path, QZipReader &reader,
                                                const QByteArray &document,
                                                const QVector<QPixmap> &plots)
{
    // Only the first plot is used. If it cannot be encoded, png stays empty and the template's own
    // pictures are kept.
    QByteArray png;
    if (!plots.isEmpty()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!plots.first().save(&buffer, "PNG"))
            png.clear();
    }

    // The package is built in memory and then saved in one go, so a failed write never
    // leaves half a package (or a truncated earlier report) at the path.
    QByteArray package;
    QBuffer buffer(&package);
    buffer.open(QIODevice::WriteOnly);
    QZipWriter writer(&buffer);
    const QVector<QZipReader::FileInfo> entries = reader.fileInfoList();
    // Entries keep the template's order. Every word/media/ entry receives the same PNG, so a
    // template with several pictures shows the plot in each.
    for (const QZipReader::FileInfo &entry : entries) {
        if (entry.isDir)
            writer.addDirectory(entry.filePath);
        else if (entry.filePath == documentEntry)
            writer.addFile(entry.filePath, document);
        else if (!png.isEmpty() && entry.filePath.startsWith(QLatin1String("word/media/")))
            writer.addFile(entry.filePath, png);
        else
            writer.addFile(entry.filePath, reader.fileData(entry.filePath));
    }
    writer.close();
    reader.close();
    // An empty archive is treated as a failure even when the writer reports no error.
    if (writer.status() != QZipWriter::NoError || package.isEmpty())
        return nullptr;

    // A path the target check refuses is never written.
    if (!SaveTarget::accepts(path))
        return nullptr;
    QSaveFile file(path);
    // A writable report in a folder where no temporary file can be made is still written.
    file.setDirectWriteFallback(true);
    // commit replaces the file at path only after the whole archive has been written.
    if (!file.open(QIODevice::WriteOnly) || file.write(package) != package.size() || !file.commit())
        return nullptr;
    // The returned QFile is not opened; it only names the finished report.
    return std::make_unique<QFile>(path);
}

// edit runs once, on the parsed document. Any failure before writing, including malformed XML,
// gives null.
std::unique_ptr<QFile> DOCXReport::fillTemplate(const QString &templateName,
                                                const std::function<void(QDomDocument &)> &edit) const
{
    const std::unique_ptr<TemplatePackage> package = openTemplate(templateName);
    if (!package->reader)
        return nullptr;
    const QByteArray xml = package->reader->fileData(documentEntry);
    if (xml.isEmpty())
        return nullptr;
    QDomDocument document;
    QString error;
    int line = 0;
    int column = 0;
    if (!document.setContent(xml, false, &error, &line, &column))
        return nullptr;
    edit(document);
    // toByteArray(1) serialises the DOM with one-space indentation.
    return writePackage(m_path, *package->reader, document.toByteArray(1), m_plots);
}

// The last w:sectPr governs the end of the body. Width is page width minus left, right and gutter
// margins, e.g. 11906 - (1701 + 850 + 0) = 9355. The sum is taken in qint64, so huge attributes
// cannot overflow. Zero, negative or out-of-range results fall back.
int DOCXReport::usableWidth(const QDomDocument &document)
{
    const QDomNodeList sections = document.elementsByTagName(QStringLiteral("w:sectPr"));
    if (sections.isEmpty())
        return fallbackUsableWidth;
    const QDomElement section = sections.item(sections.size() - 1).toElement();
    const QDomElement size = section.firstChildElement(QStringLiteral("w:pgSz"));
    const QDomElement margins = section.firstChildElement(QStringLiteral("w:pgMar"));
    const qint64 width = qint64(intAttribute(size, QStringLiteral("w:w")))
                       - (qint64(intAttribute(margins, QStringLiteral("w:left")))
                          + intAttribute(margins, QStringLiteral("w:right"))
                          + intAttribute(margins, QStringLiteral("w:gutter")));
    return width > 0 && width <= INT_MAX ? int(width) : fallbackUsableWidth;
}

// Visits start and its descendants in document order, never start's siblings. When a node has no
// children, the walk climbs until it finds an ancestor below start that has a next sibling.
void DOCXReport::replaceTextPlaceholders(QDomDocument &document, const QDomNode &start,
                                         const QMap<QString, QString> &data, bool normalizeFonts)
{
    // Depth-first in document order, without recursion: a template may nest deeply.
    QDomNode node = start;
    while (!node.isNull()) {
        if (node.isText()) {
            QDomText text = node.toText();
            const QString original = text.data();
            for (const TextPlaceholder &placeholder : textPlaceholders) {
                // Only the first placeholder whose text matches the node exactly is applied.
                if (original != QLatin1String(placeholder.text))
                    continue;
                text.setData(xmlSafe(data.value(QLatin1String(placeholder.key))));
                // text's parent is the w:t element, which is what normalizeParagraphFonts expects.
                if (normalizeFonts && placeholder.normalizesFonts)
                    normalizeParagraphFonts(document, text.parentNode().toElement());
                break;
            }
        }
        if (node.hasChildNodes()) {
            node = node.firstChild();
            continue;
        }
        while (node != start && node.nextSibling().isNull())
            node = node.parentNode();
        if (node == start)
            break;
        node = node.nextSibling();
    }
}

// Returns the first paragraph in document order holding a w:t whose whole text equals name. A name
// split across several w:t elements is not found.
QDomElement DOCXReport::findPlaceholderParagraph(const QDomDocument &document, const QString &name)
{
    const QVector<QDomElement> paragraphs =
        elementsIn(document.elementsByTagName(QStringLiteral("w:p")));
    for (const QDomElement &paragraph : paragraphs) {
        const QDomNodeList texts = paragraph.elementsByTagName(QStringLiteral("w:t"));
        for (int i = 0; i < texts.size(); ++i) {
            if (texts.item(i).toElement().text() == name)
                return paragraph;
        }
    }
    return {};
}

// element takes the paragraph's place. A null element just deletes the paragraph. A missing
// placeholder leaves the document unchanged.
void DOCXReport::replacePlaceholder(QDomDocument &document, const QString &name,
                                    const QDomElement &element)
{
    const QDomElement paragraph = findPlaceholderParagraph(document, name);
    if (paragraph.isNull())
        return;
    QDomNode parent = paragraph.parentNode();
    if (!element.isNull())
        parent.insertBefore(element, paragraph);
    parent.removeChild(paragraph);
    // Word processors need a table cell to end with a paragraph: without it Word refuses
    // the file and LibreOffice loses the cell's table.
    if (parent.toElement().tagName() == QLatin1String("w:tc")
        && parent.lastChildElement().tagName() != QLatin1String("w:p"))
        appendElement(document, parent.toElement(), QStringLiteral("w:p"));
}

// Acts only when the w:t sits in a w:r inside a w:p. Every run of that paragraph that has text
// gets the same fonts, not just the placeholder's run.
void DOCXReport::normalizeParagraphFonts(QDomDocument &document, const QDomElement &text)
{
    const QDomElement run = text.parentNode().toElement();
    if (run.tagName() != QLatin1String("w:r"))
        return;
    const QDomElement paragraph = run.parentNode().toElement();
    if (paragraph.tagName() != QLatin1String("w:p"))
        return;

    const QVector<QDomElement> runs = elementsIn(paragraph.elementsByTagName(QStringLiteral("w:r")));
    for (QDomElement r : runs) {
        if (r.elementsByTagName(QStringLiteral("w:t")).isEmpty())
            continue;
        QDomElement properties = r.firstChildElement(QStringLiteral("w:rPr"));
        if (properties.isNull()) {
            properties = document.createElement(QStringLiteral("w:rPr"));
            // A new w:rPr goes first in the run, where run properties must stand.
            r.insertBefore(properties, r.firstChild());
        }
        setRunFont(document, properties);
    }

    const QDomElement paragraphProperties = paragraph.firstChildElement(QStringLiteral("w:pPr"));
    if (paragraphProperties.isNull())
        return;
    removeChildrenNamed(paragraphProperties, {QStringLiteral("w:fitText")});
    // The paragraph mark's own run properties get the same font, so the mark matches the text.
    const QDomElement markProperties = paragraphProperties.firstChildElement(QStringLiteral("w:rPr"));
    if (!markProperties.isNull())
        setRunFont(document, markProperties);
}

void DOCXReport::setRunFont(QDomDocument &document, QDomElement runProperties)
{
    // Character scaling, letter spacing and fit-to-width come from the template's placeholder
    // text. Dropping them lets the replacement keep its natural width.
    removeChildrenNamed(runProperties, {QStringLiteral("w:w"), QStringLiteral("w:spacing"),
                                        QStringLiteral("w:fitText")});

    // Word rejects run properties out of the schema's order: the fonts follow a character
    // style (and, in a paragraph mark, its revision marks); the language precedes the
    // East Asian layout and what comes after it.
    QDomElement fonts = runProperties.firstChildElement(QStringLiteral("w:rFonts"));
    if (fonts.isNull()) {
        fonts = document.createElement(QStringLiteral("w:rFonts"));
        const QStringList ahead{QStringLiteral("w:ins"), QStringLiteral("w:del"),
                                QStringLiteral("w:moveFrom"), QStringLiteral("w:moveTo"),
                                QStringLiteral("w:rStyle")};
        // For example, with w:rStyle then w:b present, w:rFonts lands between them. With none of
        // the listed names, it lands first.
        insertBefore(runProperties, fonts, firstChildElement(runProperties, ahead, false));
    }
    // Theme font attributes override the explicit font names, so they must go for Arial to show.
    for (const char *theme : {"w:asciiTheme", "w:hAnsiTheme", "w:eastAsiaTheme", "w:cstheme"})
        fonts.removeAttribute(QLatin1String(theme));
    for (const char *slot : {"w:ascii", "w:hAnsi", "w:eastAsia", "w:cs"})
        fonts.setAttribute(QLatin1String(slot), QStringLiteral("Arial"));

    QDomElement language = runProperties.firstChildElement(QStringLiteral("w:lang"));
    if (language.isNull()) {
        language = document.createElement(QStringLiteral("w:lang"));
        const QStringList behind{QStringLiteral("w:eastAsianLayout"), QStringLiteral("w:specVanish"),
                                 QStringLiteral("w:oMath"), QStringLiteral("w:rPrChange")};
        // w:lang goes before the first of these, or last when none is present.
        insertBefore(runProperties, language, firstChildElement(runProperties, behind, true));
    }
    for (const char *slot : {"w:val", "w:eastAsia", "w:bidi"})
        language.setAttribute(QLatin1String(slot), QStringLiteral("ru-RU"));
}

// These appenders add at the end of the properties, so callers must call them in schema order:
// width, then borders, then layout, as buildTable does.
void DOCXReport::appendTableWidth(QDomElement tableProperties, QDomDocument &document, int width)
{
    setWidth(appendElement(document, tableProperties, QStringLiteral("w:tblW")), width);
}

void DOCXReport::appendFixedLayout(QDomElement tableProperties, QDomDocument &document)
{
    appendElement(document, tableProperties, QStringLiteral("w:tblLayout"))
        .setAttribute(QStringLiteral("w:type"), QStringLiteral("fixed"));
}

void DOCXReport::appendCellWidth(QDomElement cellProperties, QDomDocument &document, int width)
{
    setWidth(appendElement(document, cellProperties, QStringLiteral("w:tcW")), width);
}

// w:sz is in eighths of a point: Thin uses 8 (1 pt) on every side, and ThinFineInner uses 4 on the
// inside lines. Plain sets no size, and ThinBlack also fixes spacing and colour. The sides follow
// the schema's order.
void DOCXReport::appendBorders(QDomElement tableProperties, QDomDocument &document, Borders style)
{
    QDomElement borders = appendElement(document, tableProperties, QStringLiteral("w:tblBorders"));
    for (const char *side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
        const QString name = QLatin1String(side);
        QDomElement border = appendElement(document, borders, name);
        border.setAttribute(QStringLiteral("w:val"), QStringLiteral("single"));
        if (style == Borders::Plain)
            continue;
        const bool inner = name.startsWith(QLatin1String("w:inside"));
        border.setAttribute(QStringLiteral("w:sz"),
                            style == Borders::ThinFineInner && inner ? QStringLiteral("4")
                                                                     : QStringLiteral("8"));
        if (style == Borders::ThinBlack) {
            border.setAttribute(QStringLiteral("w:space"), QStringLiteral("0"));
            border.setAttribute(QStringLiteral("w:color"), QStringLiteral("000000"));
        }
    }
}

QDomElement DOCXReport::makeCell(QDomDocument &document, const QString &text, int width)
{
    return cellWithRun(document, text, width, QDomElement());
}

// halfPoints is in half points: 24 gives 12 pt. w:sz follows w:b as the schema requires.
QDomElement DOCXReport::makeBoldCell(QDomDocument &document, const QString &text, int width,
                                     int halfPoints)
{
    QDomElement properties = boldRunProperties(document);
    appendElement(document, properties, QStringLiteral("w:sz"))
        .setAttribute(QStringLiteral("w:val"), QString::number(halfPoints));
    return cellWithRun(document, text, width, properties);
}

// The column count comes from the first row. Shorter rows are padded with empty cells by value(j),
// and longer ones are cut. Only row 0 is bold. Each bold cell gets fresh properties, because
// appending a DOM node moves it.
QDomElement DOCXReport::buildTable(QDomDocument &document, const QVector<QVector<QString>> &rows)
{
    QDomElement table = document.createElement(QStringLiteral("w:tbl"));
    const int width = usableWidth(document);
    const int columnCount = rows.isEmpty() ? 0 : rows.first().size();
    const QVector<int> columns = splitWidth(width, columnCount);

    QDomElement properties = appendElement(document, table, QStringLiteral("w:tblPr"));
    appendTableWidth(properties, document, width);
    appendBorders(properties, document, Borders::Thin);
    appendFixedLayout(properties, document);
    appendGrid(document, table, columns);

    for (int i = 0; i < rows.size(); ++i) {
        QDomElement row = appendElement(document, table, QStringLiteral("w:tr"));
        for (int j = 0; j < columnCount; ++j) {
            const QDomElement bold = i == 0 ? boldRunProperties(document) : QDomElement();
            row.appendChild(cellWithRun(document, rows.at(i).value(j), columns.at(j), bold));
        }
    }
    return table;
}

// Integer split with the remainder on the last part: 9355 into 4 gives 2338, 2338, 2338, 2341.
// Zero or fewer parts gives no widths.
QVector<int> DOCXReport::splitWidth(int total, int parts)
{
    if (parts <= 0)
        return {};
    QVector<int> widths(parts, total / parts);
    widths.last() += total % parts;
    return widths;
}

// Returns the new element, so calls can be chained.
QDomElement DOCXReport::appendElement(QDomDocument &document, QDomElement parent,
                                      const QString &name)
{
    QDomElement element = document.createElement(name);
    parent.appendChild(element);
    return element;
}

void DOCXReport::appendGrid(QDomDocument &document, QDomElement table, const QVector<int> &columns)
{
    QDomElement grid = appendElement(document, table, QStringLiteral("w:tblGrid"));
    for (int width : columns)
        appendElement(document, grid, QStringLiteral("w:gridCol"))
            .setAttribute(QStringLiteral("w:w"), QString::number(width));
}

QDomElement DOCXReport::cellWithRun(QDomDocument &document, const QString &text, int width,
                                    const QDomElement &runProperties)
{
    // A cell holds its width, then one centred paragraph with a single run. Any given
    // runProperties are moved into that run, so each cell needs its own.
    QDomElement cell = document.createElement(QStringLiteral("w:tc"));
    appendCellWidth(appendElement(document, cell, QStringLiteral("w:tcPr")), document, width);
    QDomElement paragraph = appendElement(document, cell, QStringLiteral("w:p"));
    appendElement(document, appendElement(document, paragraph, QStringLiteral("w:pPr")),
                  QStringLiteral("w:jc"))
        .setAttribute(QStringLiteral("w:val"), QStringLiteral("center"));
    QDomElement run = appendElement(document, paragraph, QStringLiteral("w:r"));
    if (!runProperties.isNull())
        run.appendChild(runProperties);
    // Cell text is cleaned of characters XML forbids before it enters the document.
    appendElement(document, run, QStringLiteral("w:t")).appendChild(document.createTextNode(xmlSafe(text)));
    return cell;
}

QDomElement DOCXReport::boldRunProperties(QDomDocument &document)
{
    // Starts a run-properties element holding only bold. Callers may append further properties
    // after w:b.
    QDomElement properties = document.createElement(QStringLiteral("w:rPr"));
    appendElement(document, properties, QStringLiteral("w:b"));
    return properties;
}
