/*
 * Writes the sensor test as an HTML page: the sensor number, category, execution grade and current
 * date in a header line, then one table row for each reference value. The three lists
 * (reference_values, measured_values and in_tolerance) are comma-separated strings that are split
 * into trimmed items, and item i of each list forms row i. A check or a cross marks each row
 * according to the in_tolerance item. If the lists differ in length, no file is written and
 * nullptr is returned.
 */
#include "TestSensorHTMLReport.h"

#include <QDateTime>
#include <QLocale>

namespace {

const QString dash = QStringLiteral("\u2014");

// The panel writes every item followed by a comma.
QStringList splitList(const QString &text)
{
    // SkipEmptyParts drops the empty piece after the trailing comma, so "1.2, 3.4," gives two
    // items. An item made only of spaces is kept and becomes empty after trimming.
    QStringList items = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString &item : items)
        item = item.trimmed();
    return items;
}

bool isInTolerance(const QString &item)
{
    // The match ignores case, so "OK" gives a check. Any other text, including "0", "no" or an
    // empty item, gives a cross.
    static const QStringList yes{QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("yes"),
                                 QStringLiteral("y"), QStringLiteral("ok")};
    return yes.contains(item.toLower());
}

const QString sensorTestStyle = QStringLiteral(
    "    .meta{ display:flex }\n"
    "    .meta .item{ font-size:8px; gap:20px; }\n"
    "    table{ width: auto; border-collapse:collapse }\n"
    "    th, td{ font-size:9px; font-weight:700; border:1px solid #000; text-align:center }\n"
    "    .ok{ color: #107a2a; font-weight:700 }\n"
    "    .bad{ color: #c02727; font-weight:700 }\n");

} // namespace

TestSensorHTMLReport::TestSensorHTMLReport(const QMap<QString, QString> &data, const QString &path)
    : HTMLReport(data, noPlots(), path)
{
}

std::unique_ptr<QFile> TestSensorHTMLReport::generate()
{
    const QStringList references = splitList(variable(QStringLiteral("reference_values")));
    const QStringList measured = splitList(variable(QStringLiteral("measured_values")));
    const QStringList inTolerance = splitList(variable(QStringLiteral("in_tolerance")));
    // Rows are matched by position, so unequal lists make no file. Three empty lists are equal in
    // length and give a table with only its header.
    if (references.size() != measured.size() || references.size() != inTolerance.size())
        return nullptr;

    QString html = htmlHead(QStringLiteral("Тест датчика"), sensorTestStyle);
    html += QStringLiteral("  <div class=\"meta\">\n");
    html += QStringLiteral("    <div class=\"item\"><strong>Датчик №:</strong> ")
          + escaped(QStringLiteral("sensor_number"), dash) + QStringLiteral("</div>\n");
    html += QStringLiteral("    <div style=\"flex:1\"></div>\n");
    html += QStringLiteral("    <div class=\"item\"><strong>Р: ") + escaped(QStringLiteral("category"))
          + QStringLiteral(" И: ") + escaped(QStringLiteral("execution_grade"), dash)
          + QStringLiteral("</strong> </div>\n");
    html += QStringLiteral("    <div style=\"flex:1\"></div>\n");
    html += QStringLiteral("    <div class=\"item\"><strong>Дата:</strong> ")
          + QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat).toHtmlEscaped()
          + QStringLiteral("</div>\n");
    html += QStringLiteral("  </div>\n");

    html += QStringLiteral("<table>\n  <thead>\n    <tr>\n      <th>Эталон (Ra)</th>\n"
                           "      <th>Измеренное (Ra)</th>\n      <th>В допуске</th>\n    </tr>\n"
                           "  </thead>\n  <tbody>\n");
    for (int i = 0; i < references.size(); ++i) {
        const QString mark = isInTolerance(inTolerance.at(i))
                                 ? QStringLiteral("<span class=\"ok\">&#10003;</span>")
                                 : QStringLiteral("<span class=\"bad\">&#10007;</span>");
        // Items from the split lists are not keys, so they are escaped here directly instead of
        // through escaped().
        html += QStringLiteral("    <tr>\n      <td>") + references.at(i).toHtmlEscaped()
              + QStringLiteral("</td>\n      <td>") + measured.at(i).toHtmlEscaped()
              + QStringLiteral("</td>\n      <td>") + mark + QStringLiteral("</td>\n    </tr>\n");
    }
    html += QStringLiteral("  </tbody>\n</table>\n") + htmlTail();
    return writeHtml(m_path, html);
}
