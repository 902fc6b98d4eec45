/*
 * Builds the fixed report inputs that the report tests share: variable maps, a plot picture with a
 * one-pixmap list, and a reader that pulls PNG data URIs back out of generated HTML. Every
 * function returns a new value, so a test can change its copy without affecting other tests.
 * Indexed rows use keys of the form group[i].field beside a matching count key, and each count
 * agrees with the rows present. plotImage gives the pictures that dataUriImages output, or other
 * decoded output, is compared against.
 */
#pragma once

// Report variables and pictures shared by the report tests: small, fixed maps of the
// kind the analysis windows and the sensor-test panel hand over.

#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QString>
#include <QVector>

namespace ReportFixtures {

using Variables = QMap<QString, QString>;

// A plot picture with distinct colours in its corners, so that a decoded copy can be told
// apart from another picture and from a scaled one.
inline QImage plotImage(int width = 40, int height = 20, QColor fill = Qt::white)
{
    // A format without alpha holds plain pixel values, and PNG keeps them exactly, so a decoded
    // copy can be compared pixel for pixel.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    QPainter painter(&image);
    // The red square covers width/4 by height/4 pixels at the origin. At the default 40 x 20 size
    // that is 10 x 5 pixels, and at 64 x 32 it is 16 x 8.
    painter.fillRect(0, 0, width / 4, height / 4, Qt::red);
    // The blue square is the same size in the opposite corner. At 40 x 20 it starts at (30, 15),
    // so a scaled or cropped copy no longer has it at that place.
    painter.fillRect(width - width / 4, height - height / 4, width / 4, height / 4, Qt::blue);
    painter.setPen(Qt::black);
    // The diagonal runs from the lower-left pixel to the upper-right one, for example from (0, 19)
    // to (39, 0) at the default size.
    painter.drawLine(0, height - 1, width - 1, 0);
    return image;
}

inline QVector<QPixmap> onePlot()
{
    // There is one pixmap at the default 40 x 20 size, for callers that expect a single plot.
    return {QPixmap::fromImage(plotImage())};
}

inline Variables sensorTest()
{
    // The three lists line up item by item: the first reference value goes with the first measured
    // value and the first flag. The third item is flagged 0.
    return {
        {QStringLiteral("sensor_number"), QStringLiteral("1742")},
        {QStringLiteral("execution_grade"), QStringLiteral("2")},
        {QStringLiteral("category"), QStringLiteral("3")},
        // The panel ends every item with a comma; blanks around items are not printed.
        {QStringLiteral("reference_values"), QStringLiteral("0.40 мкм, 1.60 мкм,3.20 мкм,")},
        {QStringLiteral("measured_values"), QStringLiteral("0.41 мкм,1.57 мкм , 3.31 мкм,")},
        {QStringLiteral("in_tolerance"), QStringLiteral("1,1,0,")},
    };
}

inline Variables profileTrace()
{
    // trace_count 2 and param_count 3 agree with the two loops below, which write trace[0] and
    // trace[1] and param[0] to param[2].
    Variables v{
        {QStringLiteral("factory_name"), QStringLiteral("ООО «Завод»")},
        {QStringLiteral("detail_name"), QStringLiteral("Вал 12")},
        {QStringLiteral("trace_count"), QStringLiteral("2")},
        {QStringLiteral("param_count"), QStringLiteral("3")},
    };
    const QStringList controllers{QStringLiteral("Иванов"), QStringLiteral("Петров")};
    for (int i = 0; i < 2; ++i) {
        const QString row = QStringLiteral("trace[%1].").arg(i);
        v[row + QStringLiteral("controller_name")] = controllers.at(i);
        v[row + QStringLiteral("filter")] = QStringLiteral("0.8 мм");
        // Each row gets a different length so the two rows can be told apart: i = 0 gives "4 мм"
        // and i = 1 gives "5 мм".
        v[row + QStringLiteral("trace_length")] = QStringLiteral("%1 мм").arg(4 + i);
        v[row + QStringLiteral("speed")] = QStringLiteral("0.5 мм/с");
        // The %1 is filled with i + 1, so the two rows also differ in the first field of their
        // date text.
        v[row + QStringLiteral("creation_date")] = QStringLiteral("0%1-03-2024 10:15:00").arg(i + 1);
    }
    const QStringList names{QStringLiteral("Ra"), QStringLiteral("Rz"), QStringLiteral("Rmax")};
    const QStringList values{QStringLiteral("0.812 мкм"), QStringLiteral("4.05 мкм"),
                             QStringLiteral("5.5 мкм")};
    for (int i = 0; i < 3; ++i) {
        v[QStringLiteral("param[%1].name").arg(i)] = names.at(i);
        v[QStringLiteral("param[%1].value").arg(i)] = values.at(i);
    }
    return v;
}

// Rows in the distance, angle and roughness groups; the error and radius groups are empty.
inline Variables measurementProtocol()
{
    // Each group that has rows also has a heading key, group_name. The empty groups carry only a
    // count of "0". Values here have no space before the unit, unlike profileTrace.
    Variables v{
        {QStringLiteral("date"), QStringLiteral("05-03-2024 14:20:00")},
        {QStringLiteral("part_name"), QStringLiteral("Корпус")},
        {QStringLiteral("comment"), QStringLiteral("Партия 7")},
        {QStringLiteral("controller_name"), QStringLiteral("Сидоров")},
        {QStringLiteral("factory_name"), QStringLiteral("ООО «Завод»")},
        {QStringLiteral("device_name"), QStringLiteral("Dizuredider м.415")},
        {QStringLiteral("traces_count"), QStringLiteral("1")},
        {QStringLiteral("traces[0].id"), QStringLiteral("1")},
        {QStringLiteral("traces[0].trace_author"), QStringLiteral("Сидоров")},
        {QStringLiteral("traces[0].creation_date"), QStringLiteral("05-03-2024 14:00:00")},
        {QStringLiteral("distance_count"), QStringLiteral("2")},
        {QStringLiteral("distance_name"), QStringLiteral("ДЛИНЫ")},
        {QStringLiteral("distance[0].name"), QStringLiteral("L_1")},
        {QStringLiteral("distance[0].value"), QStringLiteral("12.004мм")},
        {QStringLiteral("distance[1].name"), QStringLiteral("L_2")},
        {QStringLiteral("distance[1].value"), QStringLiteral("3.5мм")},
        {QStringLiteral("error_count"), QStringLiteral("0")},
        {QStringLiteral("angle_count"), QStringLiteral("1")},
        {QStringLiteral("angle_name"), QStringLiteral("УГЛЫ")},
        {QStringLiteral("angle[0].name"), QStringLiteral("α_1")},
        {QStringLiteral("angle[0].value"), QStringLiteral("45.02°")},
        {QStringLiteral("radius_count"), QStringLiteral("0")},
        {QStringLiteral("roughness_count"), QStringLiteral("1")},
        {QStringLiteral("roughness_name"), QStringLiteral("ПАРАМЕТРЫ ПРОФИЛЯ")},
        {QStringLiteral("roughness[0].name"), QStringLiteral("Ra")},
        {QStringLiteral("roughness[0].value"), QStringLiteral("0.8мкм")},
    };
    return v;
}

// Every PNG data URI of an HTML text, decoded, in document order.
inline QVector<QImage> dataUriImages(const QString &html)
{
    // The capture accepts only the base64 alphabet, so the match stops at the closing quote of the
    // attribute. The pattern is static, so it is compiled once.
    static const QRegularExpression uri(QStringLiteral("data:image/png;base64,([A-Za-z0-9+/=]*)"));
    QVector<QImage> images;
    // globalMatch returns non-overlapping matches from left to right, which is what keeps document
    // order.
    auto it = uri.globalMatch(html);
    while (it.hasNext())
        images.append(QImage::fromData(QByteArray::fromBase64(it.next().captured(1).toLatin1())));
    return images;
}

} // namespace ReportFixtures
