/*
 * Checks DOCXReport's static helpers against hand-written WordprocessingML fragments. Each test
 * wraps a body fragment with documentXml, parses it, runs one helper and inspects the tree through
 * texts, which joins text pieces with '|', and childNames. The helpers covered are the
 * usable-width calculation, whole-text placeholder replacement with and without run normalisation,
 * placeholder paragraph lookup and replacement (including the rule that a table cell ends with a
 * paragraph), table building and single cells.
 */
#include "DOCXReport.h"
#include "DocxFixtures.h"
#include "TestEnvironment.h"

#include <QXmlStreamReader>

using namespace DocxFixtures;

namespace {

// The page height is fixed, and the margins text is spliced in raw, so a row can pass partial or
// non-numeric margin attributes.
QByteArray section(const QByteArray &pageWidth, const QByteArray &margins)
{
    return "<w:sectPr><w:pgSz w:w=\"" + pageWidth + "\" w:h=\"16838\"/><w:pgMar " + margins
         + "/></w:sectPr>";
}

// These margins leave 11906 − 1701 − 850 − 0 = 9355 twips on an A4 page, the width most rows
// expect.
const QByteArray a4Margins = "w:top=\"1134\" w:right=\"850\" w:bottom=\"1134\" w:left=\"1701\" w:gutter=\"0\"";

QDomElement firstElement(const QDomDocument &document, const QString &name)
{
    // With no match, item(0) is a null node and toElement gives a null element, so callers receive
    // a null element rather than an error.
    return document.elementsByTagName(name).item(0).toElement();
}

} // namespace

class TestDocxBuildingBlocks : public QObject
{
    Q_OBJECT
private slots:
    void usableWidthIsPageLessMargins_data();
    void usableWidthIsPageLessMargins();
    void textPlaceholdersAreReplacedOnlyAsWholeTexts();
    void normalizationGivesArialAndRussianToTheWholeParagraph();
    void normalizationKeepsTheOrderOfRunProperties();
    void charactersXmlForbidsAreLeftOut_data();
    void charactersXmlForbidsAreLeftOut();
    void placeholderParagraphIsReplacedByTheElement();
    void tableCellStillEndsWithAParagraph_data();
    void tableCellStillEndsWithAParagraph();
    void missingPlaceholderParagraphLeavesTheDocumentAlone();
    void nullElementRemovesThePlaceholderParagraph();
    void tableColumnsShareTheUsableWidth_data();
    void tableColumnsShareTheUsableWidth();
    void tableHasThinBordersFixedLayoutAndABoldHeader();
    void cellsAreCentredWithTheirWidth();
};

void TestDocxBuildingBlocks::usableWidthIsPageLessMargins_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("width");
    QTest::newRow("A4") << section("11906", a4Margins) << 9355;
    // The gutter counts as margin too: 11906 − 1701 − 850 − 567 = 8788. Missing top and bottom
    // margins do not matter for width.
    QTest::newRow("gutter 567")
        << section("11906", "w:right=\"850\" w:left=\"1701\" w:gutter=\"567\"") << 9355 - 567;
    // Without a section the result falls back to 9355, the A4 text width.
    QTest::newRow("no section") << QByteArray("<w:p/>") << 9355;
    // A negative width, here 2000 − 2551, is not used, and the fallback is returned.
    QTest::newRow("page narrower than margins") << section("2000", a4Margins) << 9355;
    QTest::newRow("page width not a number") << section("wide", a4Margins) << 9355;
    // Without w:pgMar the whole page width counts as usable.
    QTest::newRow("no margins") << QByteArray("<w:sectPr><w:pgSz w:w=\"12240\"/></w:sectPr>") << 12240;
    // The non-numeric left margin counts as zero: 11906 − 850 = 11056.
    QTest::newRow("margin not a number")
        << section("11906", "w:right=\"850\" w:left=\"1.5in\" w:gutter=\"0\"") << 11906 - 850;
    // A section break inside the text comes first; the body's own section counts.
    QTest::newRow("last section counts")
        << "<w:p><w:pPr>" + section("16838", a4Margins) + "</w:pPr></w:p>" + section("11906", a4Margins)
        << 9355;
    // Each margin is INT_MAX, and their sum does not fit an int. The fallback is expected, not a
    // width computed from a wrapped sum.
    QTest::newRow("margins overflow") << section("11906", "w:left=\"2147483647\" w:right=\"2147483647\"") << 9355;
}

void TestDocxBuildingBlocks::usableWidthIsPageLessMargins()
{
    QFETCH(QByteArray, body);
    QFETCH(int, width);
    QCOMPARE(DOCXReport::usableWidth(parse(documentXml(body))), width);
}

void TestDocxBuildingBlocks::textPlaceholdersAreReplacedOnlyAsWholeTexts()
{
    QDomDocument document = parse(documentXml(
        "<w:p><w:r><w:t>FactoryName</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>Factory</w:t></w:r><w:r><w:t>Name</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>FactoryName </w:t></w:r><w:r><w:t>factoryname</w:t></w:r></w:p>"
        "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>FactoryName</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
        "<w:p><w:r><w:t>TraceName</w:t></w:r><w:r><w:t>Comment</w:t></w:r><w:r><w:t>DeviceName</w:t></w:r></w:p>"));
    // Keys are snake_case and placeholders are CamelCase: factory_name fills FactoryName, comment
    // fills Comment and device_name fills DeviceName. No key here fills TraceName.
    const QMap<QString, QString> data{
        // A replacement that reads like a placeholder is not replaced again.
        {QStringLiteral("factory_name"), QStringLiteral("TraceName")},
        {QStringLiteral("comment"), QStringLiteral("Партия <7> & \"б\"")},
        {QStringLiteral("device_name"), QStringLiteral("Профилометр м.362")},
    };
    // The final false turns normalisation off, which the check for w:rPr below confirms.
    DOCXReport::replaceTextPlaceholders(document, document, data, false);

    // Only runs whose whole text is a placeholder change. FactoryName becomes "TraceName" in the
    // first paragraph and in the table cell and is not replaced again. The split and the
    // case-changed texts stay. The lone TraceName run becomes empty, which gives the "||".
    QCOMPARE(texts(document),
             QStringLiteral("TraceName|Factory|Name|FactoryName |factoryname|TraceName||Партия <7> & \"б\"|"
                            "Профилометр м.362"));
    // Without normalisation no run gains properties.
    QVERIFY(document.elementsByTagName(QStringLiteral("w:rPr")).isEmpty());
    // The text survives serialisation and parsing.
    QCOMPARE(texts(parse(document.toByteArray(1))), texts(document));
}

void TestDocxBuildingBlocks::normalizationGivesArialAndRussianToTheWholeParagraph()
{
    // The first paragraph has paragraph properties with a width scale and a theme font, a run with
    // many properties, a text run with none, and a run holding only a tab.
    QDomDocument document = parse(documentXml(
        "<w:p><w:pPr><w:jc w:val=\"left\"/><w:fitText w:val=\"2000\"/>"
        "<w:rPr><w:w w:val=\"80\"/><w:rFonts w:asciiTheme=\"minorHAnsi\"/></w:rPr></w:pPr>"
        "<w:r><w:rPr><w:b/><w:rFonts w:asciiTheme=\"majorHAnsi\" w:hAnsiTheme=\"majorHAnsi\""
        " w:eastAsiaTheme=\"majorEastAsia\" w:cstheme=\"majorBidi\" w:ascii=\"Cambria\"/>"
        "<w:w w:val=\"66\"/><w:spacing w:val=\"-10\"/><w:color w:val=\"FF0000\"/>"
        "<w:lang w:val=\"en-US\"/></w:rPr><w:t>TraceName</w:t></w:r>"
        "<w:r><w:t>, вал</w:t></w:r>"
        "<w:r><w:tab/></w:r></w:p>"
        "<w:p><w:r><w:t>untouched</w:t></w:r></w:p>"));
    // true turns normalisation on. TraceName is filled from detail_name, as the final text check
    // shows.
    DOCXReport::replaceTextPlaceholders(document, document,
                                        {{QStringLiteral("detail_name"), QStringLiteral("Вал 12")}}, true);

    const QDomNodeList runs = document.elementsByTagName(QStringLiteral("w:r"));
    // Runs 0 and 1 both hold text. The placeholder run and the plain run must both end up with
    // Arial in all four font slots, no theme attributes, ru-RU in three language slots, and no w:w
    // or w:spacing.
    for (int i : {0, 1}) {
        const QDomElement properties = runs.item(i).firstChildElement();
        QCOMPARE(properties.tagName(), QStringLiteral("w:rPr"));
        const QDomElement fonts = properties.firstChildElement(QStringLiteral("w:rFonts"));
        for (const char *slot : {"w:ascii", "w:hAnsi", "w:eastAsia", "w:cs"})
            QCOMPARE(fonts.attribute(QLatin1String(slot)), QStringLiteral("Arial"));
        for (const char *theme : {"w:asciiTheme", "w:hAnsiTheme", "w:eastAsiaTheme", "w:cstheme"})
            QVERIFY(!fonts.hasAttribute(QLatin1String(theme)));
        const QDomElement language = properties.firstChildElement(QStringLiteral("w:lang"));
        for (const char *slot : {"w:val", "w:eastAsia", "w:bidi"})
            QCOMPARE(language.attribute(QLatin1String(slot)), QStringLiteral("ru-RU"));
        QVERIFY(properties.firstChildElement(QStringLiteral("w:w")).isNull());
        QVERIFY(properties.firstChildElement(QStringLiteral("w:spacing")).isNull());
    }
    // Bold and colour stay; a new property set starts with the fonts and ends with the language.
    QCOMPARE(childNames(runs.item(0).firstChildElement()), QStringLiteral("w:b,w:rFonts,w:color,w:lang"));
    // The run that had no properties gains a property set holding only the fonts and the language.
    QCOMPARE(childNames(runs.item(1).firstChildElement()), QStringLiteral("w:rFonts,w:lang"));
    // A run without text is left alone, as is the next paragraph.
    QCOMPARE(childNames(runs.item(2).toElement()), QStringLiteral("w:tab"));
    QCOMPARE(childNames(runs.item(3).toElement()), QStringLiteral("w:t"));

    const QDomElement paragraphProperties = firstElement(document, QStringLiteral("w:pPr"));
    // w:fitText is dropped from the paragraph properties while w:jc stays. The paragraph mark's
    // properties lose w:w and get the same fonts and language.
    QCOMPARE(childNames(paragraphProperties), QStringLiteral("w:jc,w:rPr"));
    QCOMPARE(childNames(paragraphProperties.firstChildElement(QStringLiteral("w:rPr"))),
             QStringLiteral("w:rFonts,w:lang"));
    QCOMPARE(texts(document), QStringLiteral("Вал 12|, вал|untouched"));
}

void TestDocxBuildingBlocks::normalizationKeepsTheOrderOfRunProperties()
{
    // Word refuses a document whose run properties break the schema's order.
    QDomDocument document = parse(documentXml(
        "<w:p><w:pPr><w:rPr><w:ins w:id=\"1\" w:author=\"a\"/>"
        "<w:rPrChange w:id=\"2\" w:author=\"a\"><w:rPr/></w:rPrChange></w:rPr></w:pPr>"
        "<w:r><w:rPr><w:rStyle w:val=\"Strong\"/><w:b/><w:eastAsianLayout w:id=\"3\"/></w:rPr>"
        "<w:t>FactoryName</w:t></w:r></w:p>"));
    // An empty map still normalises the paragraph around the FactoryName run.
    DOCXReport::replaceTextPlaceholders(document, document, {}, true);
    const QDomElement paragraph = firstElement(document, QStringLiteral("w:p"));
    // rFonts goes after rStyle and before b, and lang goes before eastAsianLayout. The input order
    // rStyle, b, eastAsianLayout thus becomes rStyle, rFonts, b, lang, eastAsianLayout.
    QCOMPARE(childNames(paragraph.firstChildElement(QStringLiteral("w:r")).firstChildElement()),
             QStringLiteral("w:rStyle,w:rFonts,w:b,w:lang,w:eastAsianLayout"));
    // In the paragraph mark's properties, rFonts and lang fall between w:ins and w:rPrChange,
    // which stays last.
    QCOMPARE(childNames(paragraph.firstChildElement().firstChildElement(QStringLiteral("w:rPr"))),
             QStringLiteral("w:ins,w:rFonts,w:lang,w:rPrChange"));
}

void TestDocxBuildingBlocks::charactersXmlForbidsAreLeftOut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    // \v and \f each become one space.
    QTest::newRow("separators become spaces") << QStringLiteral("Вал\vприводной\fØ40") << "Вал приводной Ø40";
    // U+0001, U+001F and U+FFFF are removed. The ordinary space between "Ra" and "0.8" stays.
    QTest::newRow("control characters dropped")
        << QString::fromUtf16(u"\u0001Ra\u001F \uFFFF0.8") << "Ra 0.8";
    QTest::newRow("tab, line break and a surrogate pair stay")
        << QString::fromUtf16(u"a\tb\nc \U0001D445") << QString::fromUtf16(u"a\tb\nc \U0001D445");
    // A high surrogate with no low surrogate after it is removed. A complete pair, as in the row
    // above, is kept.
    QTest::newRow("lone surrogate dropped") << QString::fromUtf16(u"x") + QChar(0xD835) + "y" << "xy";
}

void TestDocxBuildingBlocks::charactersXmlForbidsAreLeftOut()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QDomDocument document = parse(documentXml("<w:p><w:r><w:t>Comment</w:t></w:r></w:p>"));
    // The same text goes through placeholder replacement and through makeCell. Both paths must
    // clean it the same way, so texts gives the cleaned text twice, joined by '|'.
    DOCXReport::replaceTextPlaceholders(document, document, {{QStringLiteral("comment"), text}}, false);
    // The cell is appended straight to the body only so that texts reads it in document order.
    document.documentElement().firstChildElement().appendChild(DOCXReport::makeCell(document, text, 100));
    QCOMPARE(texts(document), written + u'|' + written);
    // One forbidden character makes the whole document unreadable to a strict reader.
    QXmlStreamReader reader(document.toByteArray(1));
    while (!reader.atEnd())
        reader.readNext();
    // The serialised document is read to its end by a strict reader, and any error fails the row
    // with the reader's message.
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
}

void TestDocxBuildingBlocks::placeholderParagraphIsReplacedByTheElement()
{
    // The first TableFirst is split across two runs in a cell and does not match. The first
    // whole-text match is the third body paragraph.
    QDomDocument document = parse(documentXml(
        "<w:p><w:r><w:t>before</w:t></w:r></w:p>"
        "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Table</w:t></w:r><w:r><w:t>First</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
        "<w:p><w:r><w:t>TableFirst</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>TableFirst</w:t></w:r></w:p>"));
    const QDomElement found = DOCXReport::findPlaceholderParagraph(document, QStringLiteral("TableFirst"));
    QCOMPARE(texts(found), QStringLiteral("TableFirst"));

    DOCXReport::replacePlaceholder(document, QStringLiteral("TableFirst"),
                                   document.createElement(QStringLiteral("w:tbl")));
    const QDomElement body = document.documentElement().firstChildElement();
    // The original table, then the inserted one, then the second TableFirst paragraph.
    QCOMPARE(childNames(body), QStringLiteral("w:p,w:tbl,w:tbl,w:p"));
    // The inserted element is the empty table created above, put in as it is.
    QVERIFY(!body.childNodes().item(2).hasChildNodes());
    // Only the first occurrence goes; the second stays visible.
    QCOMPARE(texts(document), QStringLiteral("before|Table|First|TableFirst"));

    // A placeholder inside a table cell is found too.
    QDomDocument inCell = parse(documentXml(
        "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>HeaderTable</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"));
    DOCXReport::replacePlaceholder(inCell, QStringLiteral("HeaderTable"),
                                   inCell.createElement(QStringLiteral("w:tbl")));
    // Word processors need a cell to end with a paragraph, so an empty one follows the table.
    QCOMPARE(childNames(firstElement(inCell, QStringLiteral("w:tc"))), QStringLiteral("w:tbl,w:p"));
}

void TestDocxBuildingBlocks::tableCellStillEndsWithAParagraph_data()
{
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<bool>("withTable");
    QTest::addColumn<QString>("children");
    const QByteArray placeholder = "<w:p><w:r><w:t>TableSecond</w:t></w:r></w:p>";
    const QByteArray properties = "<w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr>";
    // The placeholder was the cell's last child, so an empty paragraph follows the new table.
    QTest::newRow("table in the last place") << properties + placeholder << true << "w:tcPr,w:tbl,w:p";
    // Removing the cell's only paragraph leaves just w:tcPr, so an empty paragraph is added.
    QTest::newRow("only paragraph removed") << properties + placeholder << false << "w:tcPr,w:p";
    // A paragraph already follows, so nothing is added.
    QTest::newRow("a paragraph follows") << placeholder + "<w:p/>" << true << "w:tbl,w:p";
    // After removal the cell ends with a table, so an empty paragraph is added after it.
    QTest::newRow("a table follows") << placeholder + "<w:tbl/>" << false << "w:tbl,w:p";
}

void TestDocxBuildingBlocks::tableCellStillEndsWithAParagraph()
{
    QFETCH(QByteArray, cell);
    QFETCH(bool, withTable);
    QFETCH(QString, children);
    QDomDocument document = parse(documentXml("<w:tbl><w:tr><w:tc>" + cell + "</w:tc></w:tr></w:tbl>"));
    // A null element removes the placeholder paragraph without inserting anything.
    DOCXReport::replacePlaceholder(document, QStringLiteral("TableSecond"),
                                   withTable ? document.createElement(QStringLiteral("w:tbl")) : QDomElement());
    QCOMPARE(childNames(firstElement(document, QStringLiteral("w:tc"))), children);
}

void TestDocxBuildingBlocks::missingPlaceholderParagraphLeavesTheDocumentAlone()
{
    const QByteArray xml = documentXml("<w:p><w:r><w:t>TableFirst</w:t></w:r></w:p>");
    QDomDocument document = parse(xml);
    QVERIFY(DOCXReport::findPlaceholderParagraph(document, QStringLiteral("TableSecond")).isNull());
    DOCXReport::replacePlaceholder(document, QStringLiteral("TableSecond"),
                                   document.createElement(QStringLiteral("w:tbl")));
    // Both sides are serialised the same way, so any change to the tree would show as a
    // difference.
    QCOMPARE(document.toByteArray(1), parse(xml).toByteArray(1));
}

void TestDocxBuildingBlocks::nullElementRemovesThePlaceholderParagraph()
{
    QDomDocument document = parse(documentXml(
        "<w:p><w:r><w:t>Comment</w:t></w:r></w:p><w:p><w:r><w:t>TableSecond</w:t></w:r></w:p><w:p/>"));
    // Only the placeholder paragraph goes. The empty paragraph after it stays.
    DOCXReport::replacePlaceholder(document, QStringLiteral("TableSecond"), QDomElement());
    QCOMPARE(childNames(document.documentElement().firstChildElement()), QStringLiteral("w:p,w:p"));
    QCOMPARE(texts(document), QStringLiteral("Comment"));
}

void TestDocxBuildingBlocks::tableColumnsShareTheUsableWidth_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("widths");
    const QByteArray a4 = section("11906", a4Margins);
    // 9355 / 5 = 1871 with no remainder.
    QTest::newRow("five over A4") << a4 << 5 << "1871,1871,1871,1871,1871";
    // 9355 / 2 = 4677 remainder 1, and the remainder goes to the last column.
    QTest::newRow("two over A4") << a4 << 2 << "4677,4678";
    // 1100 − 50 − 50 = 1000 twips, and 1000 / 3 = 333 remainder 1, so 333, 333, 334.
    QTest::newRow("three, remainder to the last") << section("1100", "w:left=\"50\" w:right=\"50\"") << 3
                                                  << "333,333,334";
    // An empty body falls back to 9355, as usableWidth does.
    QTest::newRow("no section") << QByteArray() << 2 << "4677,4678";
}

void TestDocxBuildingBlocks::tableColumnsShareTheUsableWidth()
{
    QFETCH(QByteArray, body);
    QFETCH(int, columns);
    QFETCH(QString, widths);
    QDomDocument document = parse(documentXml(body));
    // One header row of "h" cells and one data row of "v" cells.
    const QVector<QVector<QString>> rows{QVector<QString>(columns, QStringLiteral("h")),
                                         QVector<QString>(columns, QStringLiteral("v"))};
    const QDomElement table = DOCXReport::buildTable(document, rows);
    QCOMPARE(gridColumns(table), widths);

    QStringList cellWidths;
    // The w:tcW elements come in document order, so items columns through 2 × columns − 1 belong
    // to the second row. Its cell widths must match the grid.
    const QDomNodeList cells = table.elementsByTagName(QStringLiteral("w:tcW"));
    for (int i = 0; i < columns; ++i)
        cellWidths.append(cells.item(columns + i).toElement().attribute(QStringLiteral("w:w")));
    QCOMPARE(cellWidths.join(u','), widths);
    const QDomElement tableWidth = table.firstChildElement().firstChildElement(QStringLiteral("w:tblW"));
    // The table width equals the usable width, which is also the sum of the columns.
    QCOMPARE(tableWidth.attribute(QStringLiteral("w:w")).toInt(), DOCXReport::usableWidth(document));
    QCOMPARE(tableWidth.attribute(QStringLiteral("w:type")), QStringLiteral("dxa"));
}

void TestDocxBuildingBlocks::tableHasThinBordersFixedLayoutAndABoldHeader()
{
    // An empty body leads to the fallback width.
    QDomDocument document = parse(documentXml(""));
    const QDomElement table = DOCXReport::buildTable(
        document, {{QStringLiteral("Параметр"), QStringLiteral("Значение")},
                   {QStringLiteral("Ra"), QStringLiteral("0.8 мкм")},
                   {QStringLiteral("Rz"), QStringLiteral("4 мкм")}});

    QCOMPARE(childNames(table), QStringLiteral("w:tblPr,w:tblGrid,w:tr,w:tr,w:tr"));
    const QDomElement properties = table.firstChildElement();
    QCOMPARE(childNames(properties), QStringLiteral("w:tblW,w:tblBorders,w:tblLayout"));
    QCOMPARE(properties.firstChildElement(QStringLiteral("w:tblLayout")).attribute(QStringLiteral("w:type")),
             QStringLiteral("fixed"));
    const QDomElement borders = properties.firstChildElement(QStringLiteral("w:tblBorders"));
    // Six sides are listed in this order.
    QCOMPARE(childNames(borders), QStringLiteral("w:top,w:left,w:bottom,w:right,w:insideH,w:insideV"));
    for (QDomElement b = borders.firstChildElement(); !b.isNull(); b = b.nextSiblingElement()) {
        // Each border has exactly two attributes: single line style and size 8, which is eighths
        // of a point in WordprocessingML, so 1 pt.
        QCOMPARE(b.attributes().size(), 2);
        QCOMPARE(b.attribute(QStringLiteral("w:val")), QStringLiteral("single"));
        QCOMPARE(b.attribute(QStringLiteral("w:sz")), QStringLiteral("8"));
    }

    const QDomNodeList rows = table.elementsByTagName(QStringLiteral("w:tr"));
    // Every row has two runs. Only the header row's runs carry properties.
    for (int r = 0; r < rows.size(); ++r) {
        const QDomNodeList runs = rows.item(r).toElement().elementsByTagName(QStringLiteral("w:r"));
        QCOMPARE(runs.size(), 2);
        for (int i = 0; i < runs.size(); ++i)
            QCOMPARE(childNames(runs.item(i).toElement()), r == 0 ? QStringLiteral("w:rPr,w:t") : QStringLiteral("w:t"));
    }
    // Header properties hold bold and nothing else.
    QCOMPARE(childNames(table.elementsByTagName(QStringLiteral("w:rPr")).item(0).toElement()), QStringLiteral("w:b"));
    QCOMPARE(texts(table), QStringLiteral("Параметр|Значение|Ra|0.8 мкм|Rz|4 мкм"));
}

void TestDocxBuildingBlocks::cellsAreCentredWithTheirWidth()
{
    // A document with no content is enough, because the cell helpers only create elements.
    QDomDocument document;
    // The ampersand is stored as plain text in the node and escaped only on serialisation.
    const QDomElement plain = DOCXReport::makeCell(document, QStringLiteral("a & b"), 1234);
    QCOMPARE(childNames(plain), QStringLiteral("w:tcPr,w:p"));
    const QDomElement width = plain.firstChildElement().firstChildElement(QStringLiteral("w:tcW"));
    QCOMPARE(width.attribute(QStringLiteral("w:w")), QStringLiteral("1234"));
    QCOMPARE(width.attribute(QStringLiteral("w:type")), QStringLiteral("dxa"));
    const QDomElement paragraph = plain.firstChildElement(QStringLiteral("w:p"));
    QCOMPARE(childNames(paragraph), QStringLiteral("w:pPr,w:r"));
    QCOMPARE(paragraph.firstChildElement().firstChildElement(QStringLiteral("w:jc")).attribute(QStringLiteral("w:val")),
             QStringLiteral("center"));
    QCOMPARE(childNames(paragraph.firstChildElement(QStringLiteral("w:r"))), QStringLiteral("w:t"));
    QCOMPARE(texts(plain), QStringLiteral("a & b"));

    // The last argument appears as the run's w:sz value, which WordprocessingML counts in
    // half-points, so 70 means 35 pt.
    const QDomElement bold = DOCXReport::makeBoldCell(document, QStringLiteral("Корпус"), 6549, 70);
    const QDomElement run = bold.elementsByTagName(QStringLiteral("w:r")).item(0).toElement();
    QCOMPARE(childNames(run), QStringLiteral("w:rPr,w:t"));
    // The bold cell's run properties hold bold and size in that order.
    QCOMPARE(childNames(run.firstChildElement()), QStringLiteral("w:b,w:sz"));
    QCOMPARE(run.firstChildElement().firstChildElement(QStringLiteral("w:sz")).attribute(QStringLiteral("w:val")),
             QStringLiteral("70"));
}

ARDENTIX_TEST_MAIN(TestDocxBuildingBlocks)
#include "tst_docxbuildingblocks.moc"
