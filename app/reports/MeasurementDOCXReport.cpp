/*
 * Builds the measurement protocol as a Word document from the measurement template. generate hands
 * fillTemplate an edit step that fills the plain text placeholders. It then swaps three
 * placeholder paragraphs for tables made here: a header table, an information table, and one outer
 * table whose single row nests one table per non-empty measurement group. Every width is in twips
 * and comes from the page's usable width, so the tables line up with the text margins.
 */
#include "MeasurementDOCXReport.h"

namespace {

// Variable names of one measurement group: the key prefix of its rows, the key holding its row
// count, and the key holding its title.
struct Group
{
    const char *prefix;
    const char *countKey;
    const char *titleKey;
};

// The order here is the left-to-right order of the group tables in the report.
const Group groups[] = {
    {"distance", "distance_count", "distance_name"},
    {"error", "error_count", "error_name"},
    {"angle", "angle_count", "angle_name"},
    {"radius", "radius_count", "radius_name"},
    {"roughness", "roughness_count", "roughness_name"},
};

// Zero twips, used for cell spacing and cell margins so that nested tables sit flush with their
// outer cell.
void setZeroWidth(QDomElement element)
{
    element.setAttribute(QStringLiteral("w:w"), QStringLiteral("0"));
    element.setAttribute(QStringLiteral("w:type"), QStringLiteral("dxa"));
}

} // namespace

std::unique_ptr<QFile> MeasurementDOCXReport::generate()
{
    return fillTemplate(QStringLiteral("measurement_report_template.docx"), [this](QDomDocument &document) {
        // Read once before any edit, so every table below is laid out for the same page width.
        const int width = usableWidth(document);
        // Starting at the document itself covers the whole body; fonts are left as the template
        // has them.
        replaceTextPlaceholders(document, document, m_data, false);
        replacePlaceholder(document, QStringLiteral("HeaderTable"),
                           headerTable(document, m_data, width));
        replacePlaceholder(document, QStringLiteral("InfoTable"), infoTable(document, m_data, width));
        // When no group has rows, groupsTable returns a null element, and replacePlaceholder then
        // only removes the TableSecond paragraph.
        replacePlaceholder(document, QStringLiteral("TableSecond"),
                           groupsTable(document, groupTables(document, m_data, width), width));
    });
}

QDomElement MeasurementDOCXReport::headerTable(QDomDocument &document,
                                               const QMap<QString, QString> &data, int usableWidth)
{
    // The product is formed in 64 bits so it cannot overflow int. With 9355 twips the organisation
    // gets 2806 and the part 6549; the second column takes whatever rounding leaves.
    const int first = int(3LL * usableWidth / 10);
    const int second = usableWidth - first;
    QDomElement table = document.createElement(QStringLiteral("w:tbl"));
    QDomElement properties = appendElement(document, table, QStringLiteral("w:tblPr"));
    appendTableWidth(properties, document, usableWidth);
    appendBorders(properties, document, Borders::Plain);
    appendFixedLayout(properties, document);
    appendGrid(document, table, {first, second});
    QDomElement row = appendElement(document, table, QStringLiteral("w:tr"));
    // Sizes are in half-points: 40 is 20 pt here and 70 is 35 pt.
    row.appendChild(makeBoldCell(document, data.value(QStringLiteral("factory_name")), first, 40));
    row.appendChild(makeBoldCell(document, data.value(QStringLiteral("part_name")), second, 70));
    return table;
}

QDomElement MeasurementDOCXReport::infoTable(QDomDocument &document,
                                             const QMap<QString, QString> &data, int usableWidth)
{
    // With 9355 twips the columns are 1871, 2806 and 4678; the third absorbs rounding, so the grid
    // sums to the full width.
    const int first = usableWidth / 5;
    const int second = int(3LL * usableWidth / 10);
    const int third = usableWidth - first - second;
    QDomElement table = document.createElement(QStringLiteral("w:tbl"));
    QDomElement properties = appendElement(document, table, QStringLiteral("w:tblPr"));
    appendTableWidth(properties, document, usableWidth);
    appendBorders(properties, document, Borders::ThinFineInner);
    appendFixedLayout(properties, document);
    appendGrid(document, table, {first, second, third});

    const auto appendRow = [&](const QString &a, const QString &b, const QString &c) {
        QDomElement row = appendElement(document, table, QStringLiteral("w:tr"));
        row.appendChild(makeCell(document, a, first));
        row.appendChild(makeCell(document, b, second));
        row.appendChild(makeCell(document, c, third));
    };
    appendRow(data.value(QStringLiteral("date")), QStringLiteral("Контролёр"),
              data.value(QStringLiteral("controller_name")));
    // One row per trace index from 0 to traces_count - 1; a zero or negative count leaves only the
    // date row.
    const int traces = count(data, QStringLiteral("traces_count"));
    for (int i = 0; i < traces; ++i) {
        const QString prefix = QStringLiteral("traces[%1].").arg(i);
        appendRow(data.value(prefix + QStringLiteral("creation_date")),
                  QStringLiteral("Трасса ") + data.value(prefix + QStringLiteral("id")),
                  data.value(prefix + QStringLiteral("trace_author")));
    }
    return table;
}

QDomElement MeasurementDOCXReport::groupTable(QDomDocument &document, const QString &title,
                                              const QString &prefix, int rows,
                                              const QMap<QString, QString> &data, int width)
{
    // Two halves; an odd width gives the extra twip to the value column, so 3119 gives 1559 and
    // 1560.
    const QVector<int> columns{width / 2, width - width / 2};
    QDomElement table = document.createElement(QStringLiteral("w:tbl"));
    QDomElement properties = appendElement(document, table, QStringLiteral("w:tblPr"));
    appendTableWidth(properties, document, width);
    appendBorders(properties, document, Borders::ThinBlack);
    appendFixedLayout(properties, document);
    appendGrid(document, table, columns);

    // The title cell spans both grid columns through a gridSpan appended to the w:tcPr of the cell
    // that cellWithRun built.
    QDomElement titleCell = cellWithRun(document, title, width, boldRunProperties(document));
    appendElement(document, titleCell.firstChildElement(QStringLiteral("w:tcPr")),
                  QStringLiteral("w:gridSpan"))
        .setAttribute(QStringLiteral("w:val"), QStringLiteral("2"));
    appendElement(document, table, QStringLiteral("w:tr")).appendChild(titleCell);

    // Row i reads prefix[i].name and prefix[i].value, for example distance[0].name.
    for (int i = 0; i < rows; ++i) {
        const QString row = QStringLiteral("%1[%2].").arg(prefix).arg(i);
        QDomElement tr = appendElement(document, table, QStringLiteral("w:tr"));
        tr.appendChild(makeCell(document, data.value(row + QStringLiteral("name")), columns[0]));
        tr.appendChild(makeCell(document, data.value(row + QStringLiteral("value")), columns[1]));
    }
    return table;
}

void MeasurementDOCXReport::addGroupTable(QDomDocument &document,
                                          const QMap<QString, QString> &data, int usableWidth,
                                          int groupCount, int &index, QVector<QDomElement> &tables,
                                          const QString &prefix, const QString &titleKey,
                                          const QString &countKey)
{
    const int rows = count(data, countKey);
    // Empty groups take no share of the width and do not advance index.
    if (rows <= 0 || groupCount <= 0)
        return;
    int width = usableWidth / groupCount;
    // Only the last non-empty group gets the remainder: 9355 over 3 groups gives 3118, 3118 and
    // 3119.
    if (index == groupCount - 1)
        width += usableWidth % groupCount;
    // index is tested above before it advances, so during the test it equals this table's position
    // among the non-empty groups.
    ++index;
    tables.append(groupTable(document, data.value(titleKey), prefix, rows, data, width));
}

QVector<QDomElement> MeasurementDOCXReport::groupTables(QDomDocument &document,
                                                        const QMap<QString, QString> &data,
                                                        int usableWidth)
{
    // The first pass counts the non-empty groups so each table's width is known before any is
    // built; the second pass builds the tables in the order of groups.
    int groupCount = 0;
    for (const Group &group : groups) {
        if (count(data, QLatin1String(group.countKey)) > 0)
            ++groupCount;
    }
    QVector<QDomElement> tables;
    int index = 0;
    for (const Group &group : groups)
        addGroupTable(document, data, usableWidth, groupCount, index, tables,
                      QLatin1String(group.prefix), QLatin1String(group.titleKey),
                      QLatin1String(group.countKey));
    return tables;
}

QDomElement MeasurementDOCXReport::groupsTable(QDomDocument &document,
                                               const QVector<QDomElement> &tables, int usableWidth)
{
    if (tables.isEmpty())
        return {};
    // Columns are split the same way addGroupTable split them, so each outer cell matches the
    // nested table it holds.
    const QVector<int> columns = splitWidth(usableWidth, tables.size());
    QDomElement table = document.createElement(QStringLiteral("w:tbl"));
    QDomElement properties = appendElement(document, table, QStringLiteral("w:tblPr"));
    appendTableWidth(properties, document, usableWidth);
    setZeroWidth(appendElement(document, properties, QStringLiteral("w:tblCellSpacing")));
    appendBorders(properties, document, Borders::ThinBlack);
    appendFixedLayout(properties, document);
    appendGrid(document, table, columns);

    QDomElement row = appendElement(document, table, QStringLiteral("w:tr"));
    for (int j = 0; j < tables.size(); ++j) {
        QDomElement cell = appendElement(document, row, QStringLiteral("w:tc"));
        QDomElement cellProperties = appendElement(document, cell, QStringLiteral("w:tcPr"));
        appendCellWidth(cellProperties, document, columns[j]);
        // Zero cell margins and top alignment keep the nested tables flush with the top of their
        // cells, whatever their row counts.
        QDomElement margins = appendElement(document, cellProperties, QStringLiteral("w:tcMar"));
        for (const char *side : {"w:top", "w:left", "w:bottom", "w:right"})
            setZeroWidth(appendElement(document, margins, QLatin1String(side)));
        appendElement(document, cellProperties, QStringLiteral("w:vAlign"))
            .setAttribute(QStringLiteral("w:val"), QStringLiteral("top"));
        // importNode places a deep copy in the cell; the table in the list is not moved.
        cell.appendChild(document.importNode(tables[j], true));
        // A table cell must end with a paragraph.
        appendElement(document, cell, QStringLiteral("w:p"));
    }
    return table;
}
