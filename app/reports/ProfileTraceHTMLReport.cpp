/*
 * Writes the profile trace as one HTML page: a header with the organisation and part names, a
 * table of trace rows, the plots, and a two-column parameter table. Values are looked up by key
 * through escaped, with indexed keys such as trace[0].speed and param[2].name. The page is wrapped
 * by htmlHead and htmlTail and written to m_path, and the file writeHtml returns is the result.
 */
#include "ProfileTraceHTMLReport.h"

std::unique_ptr<QFile> ProfileTraceHTMLReport::generate()
{
    QString html = htmlHead(QStringLiteral("Отчёт измерения"), profileReportStyle());
    // The empty first div stands opposite the detail div inside the header block; its look comes
    // from profileReportStyle.
    html += QStringLiteral("<div class=\"header\">\n  <div></div>\n  <h1>")
          + escaped(QStringLiteral("factory_name")) + QStringLiteral("</h1>\n  <div class=\"detail\">")
          + escaped(QStringLiteral("detail_name")) + QStringLiteral("</div>\n</div>\n");

    html += QStringLiteral("<table>\n  <tr>\n    <th>Контролёр</th>\n    <th>Фильтр</th>\n"
                           "    <th>Длина</th>\n    <th>Скорость</th>\n    <th>Дата измерения</th>\n"
                           "  </tr>\n");
    // Rows run from index 0 to trace_count − 1; a count of 0 leaves only the header row.
    const int traces = count(QStringLiteral("trace_count"));
    for (int i = 0; i < traces; ++i) {
        const QString row = QStringLiteral("trace[%1].").arg(i);
        html += QStringLiteral("  <tr>\n");
        // The field order must match the five header cells above.
        for (const char *field : {"controller_name", "filter", "trace_length", "speed", "creation_date"})
            html += QStringLiteral("    <td>") + escaped(row + QLatin1String(field))
                  + QStringLiteral("</td>\n");
        html += QStringLiteral("  </tr>\n");
    }
    html += QStringLiteral("</table>\n");

    // The plots sit between the trace table and the parameter table.
    html += plotsHtml(m_plots);

    // The PDF export finds this table by its id.
    html += QStringLiteral("<table id=\"profile-parameters\">\n  <tr>\n    <th>Параметр</th>\n"
                           "    <th>Значение</th>\n  </tr>\n");
    const int params = count(QStringLiteral("param_count"));
    // Each parameter gives one row of name and value; the PDF path later rearranges these rows two
    // to a line.
    for (int i = 0; i < params; ++i) {
        const QString row = QStringLiteral("param[%1].").arg(i);
        html += QStringLiteral("  <tr>\n    <td>") + escaped(row + QStringLiteral("name"))
              + QStringLiteral("</td>\n    <td>") + escaped(row + QStringLiteral("value"))
              + QStringLiteral("</td>\n  </tr>\n");
    }
    html += QStringLiteral("</table>\n") + htmlTail();
    return writeHtml(m_path, html);
}
