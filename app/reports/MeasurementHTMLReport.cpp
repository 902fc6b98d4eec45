/*
 * Writes the measurement protocol as one HTML page: a device heading, an organisation and part
 * table, a table of date, controller and traces, the comment, the first plot, and the non-empty
 * measurement groups, each in a cell of one row. Every report variable passes through escaped
 * before it enters the page. The group tables carry the measurement-groups id and the class names
 * that the PDF print style targets.
 */
#include "MeasurementHTMLReport.h"

namespace {

// Appended after the base style in htmlHead; puts single black borders on every table cell.
const QString measurementStyle = QStringLiteral("    table{ border-collapse:collapse; }\n"
                                                "    th, td{ border:1px solid #000; padding:6px; }\n");

} // namespace

QString MeasurementHTMLReport::groupTable(const QString &prefix, const QString &title, int rows) const
{
    // Returning empty text lets generate skip the group instead of emitting an empty table.
    if (rows < 1)
        return QString();
    QString html = QStringLiteral("<table class=\"measurement-group\" width=\"100%\">\n");
    // The title comes from variable unescaped, so it is escaped here.
    html += QStringLiteral("<tr><th class=\"measurement-group-title\" colspan=\"2\">")
          + title.toHtmlEscaped() + QStringLiteral("</th></tr>\n");
    for (int i = 0; i < rows; ++i) {
        const QString row = QStringLiteral("%1[%2].").arg(prefix).arg(i);
        html += QStringLiteral("<tr>\n  <th class=\"measurement-name\">")
              + escaped(row + QStringLiteral("name"))
              + QStringLiteral("</th>\n  <th class=\"measurement-value\">")
              + escaped(row + QStringLiteral("value")) + QStringLiteral("</th>\n</tr>\n");
    }
    html += QStringLiteral("</table>\n");
    return html;
}

std::unique_ptr<QFile> MeasurementHTMLReport::generate()
{
    QString html = htmlHead(QStringLiteral("Протокол измерений"), measurementStyle);
    html += QStringLiteral("<h2>") + escaped(QStringLiteral("device_name")) + QStringLiteral("</h2>\n");

    // The 30 : 70 column widths match the Word header table; both the HTML attributes and the
    // inline style are set.
    html += QStringLiteral("<table width=\"100%\">\n<tr>\n  <th width=\"30%\" align=\"center\" "
                           "valign=\"middle\" style=\"font-size:20px; text-align:center; "
                           "vertical-align:middle;\">")
          + escaped(QStringLiteral("factory_name"))
          + QStringLiteral("</th>\n  <th width=\"70%\" style=\"font-size:35px;\">")
          + escaped(QStringLiteral("part_name")) + QStringLiteral("</th>\n</tr>\n</table>\n");

    html += QStringLiteral("<table width=\"100%\">\n<tr>\n  <th width=\"20%\">")
          + escaped(QStringLiteral("date"))
          + QStringLiteral("</th>\n  <th width=\"30%\">Контролёр</th>\n  <th width=\"50%\">")
          + escaped(QStringLiteral("controller_name")) + QStringLiteral("</th>\n</tr>\n");
    // Row i reads traces[i].creation_date, traces[i].id and traces[i].trace_author.
    const int traces = count(QStringLiteral("traces_count"));
    for (int i = 0; i < traces; ++i) {
        const QString row = QStringLiteral("traces[%1].").arg(i);
        html += QStringLiteral("<tr>\n  <th>") + escaped(row + QStringLiteral("creation_date"))
              + QStringLiteral("</th>\n  <th>Трасса ") + escaped(row + QStringLiteral("id"))
              + QStringLiteral("</th>\n  <th>") + escaped(row + QStringLiteral("trace_author"))
              + QStringLiteral("</th>\n</tr>\n");
    }
    html += QStringLiteral("</table>\n");

    html += QStringLiteral("<p><strong>Комментарий:</strong> ") + escaped(QStringLiteral("comment"))
          + QStringLiteral("</p>\n");
    html += plotsHtml(m_plots);

    QStringList tables;
    // Same group order and keys as the Word report: prefix_count gives the rows and prefix_name
    // the title.
    for (const char *group : {"distance", "error", "angle", "radius", "roughness"}) {
        const QString prefix = QLatin1String(group);
        const int rows = count(prefix + QStringLiteral("_count"));
        if (rows <= 0)
            continue;
        const QString table = groupTable(prefix, variable(prefix + QStringLiteral("_name")), rows);
        if (!table.isEmpty())
            tables << table;
    }
    if (!tables.isEmpty()) {
        // Each cell gets a whole percent: three tables get 33% each, which leaves 1% unassigned.
        const QString width = QString::number(100 / tables.size());
        html += QStringLiteral("<table id=\"measurement-groups\" width=\"100%\"><tr>\n");
        for (const QString &table : tables)
            html += QStringLiteral("<td valign=\"top\" width=\"") + width + QStringLiteral("%\">\n")
                  + table + QStringLiteral("</td>\n");
        html += QStringLiteral("</tr></table>\n");
    }

    html += htmlTail();
    // The result of writeHtml is the report's result: null when the page could not be fully
    // written.
    return writeHtml(m_path, html);
}
