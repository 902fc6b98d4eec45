#include "DrawingItem.h"
#include "DxfReader.h"
#include "DxfTestFiles.h"
#include "Plot.h"
#include "TestEnvironment.h"

#include <QDir>

#include <cmath>

using namespace DxfTestFiles;

namespace {

constexpr double pi = 3.14159265358979323846;

using Piece = DrawingItem::Piece;

QLineF lineOf(const Piece &piece)
{
    return piece.kind == Piece::Line ? QLineF(piece.p1, piece.p2) : QLineF();
}

struct ArcShape
{
    QPointF centre;
    double rx;
    double ry;
    int start;
    int span;
};

ArcShape arcOf(const Piece &piece)
{
    if (piece.kind != Piece::Arc)
        return {QPointF(qQNaN(), qQNaN()), qQNaN(), qQNaN(), -1, -1};
    return {piece.p1, piece.p2.x(), piece.p2.y(), int(std::lround(piece.startAngle)),
            int(std::lround(piece.spanAngle))};
}

bool near(QPointF a, QPointF b, double tolerance = 1e-9)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// The chain of lines is connected; returns its vertices.
QVector<QPointF> chainVertices(const QVector<Piece> &pieces)
{
    QVector<QPointF> vertices;
    for (const Piece &piece : pieces) {
        const QLineF l = lineOf(piece);
        if (vertices.isEmpty())
            vertices << l.p1();
        else if (!near(vertices.last(), l.p1()))
            return {};
        vertices << l.p2();
    }
    return vertices;
}

} // namespace

class TestDxfReader : public QObject
{
    Q_OBJECT

    Plot *plot = nullptr;

    // The items of the last read, left on the plot.
    QVector<QCPAbstractItem *> items;

    // Writes the text, loads it, keeps the reader's items on the plot and gives the lines
    // and arcs of its drawing.
    QVector<Piece> read(const QByteArray &text, double scale = 1, bool *ok = nullptr)
    {
        const QString path = QDir::current().filePath(QStringLiteral("drawing.dxf"));
        if (!write(path, text))
            return {};
        DxfReader reader(plot);
        const bool loaded = reader.load(path, scale);
        if (ok)
            *ok = loaded;
        items = reader.takeItems();
        if (items.size() != 1)
            return {};
        auto *drawing = qobject_cast<DrawingItem *>(items.first());
        return drawing ? drawing->pieces() : QVector<Piece>();
    }

private slots:
    void init() { plot = new Plot; }
    void cleanup()
    {
        delete plot;
        plot = nullptr;
    }

    void readsLinesAndCirclesInDisplayUnits()
    {
        const auto pieces = read(drawing(line(1, 2, 3, 4) + circle(0, 0, 5)), 1000);
        QCOMPARE(pieces.size(), 2);
        QCOMPARE(lineOf(pieces[0]), QLineF(1000, 2000, 3000, 4000));
        const ArcShape c = arcOf(pieces[1]);
        QCOMPARE(c.centre, QPointF(0, 0));
        QCOMPARE(c.rx, 5000.0);
        QCOMPARE(c.ry, 5000.0);
        QCOMPARE(c.start, 0);
        QCOMPARE(c.span, 5760);
        // One item for the whole drawing, made on its layer.
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0]->layer()->name(), QStringLiteral("overlay"));
        QCOMPARE(plot->itemCount(), 1);
    }

    void arcAnglesRoundToSixteenths_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("span");
        QTest::newRow("30 to 90") << 30.0 << 90.0 << 480 << 960;
        QTest::newRow("across zero") << 350.0 << 10.0 << 5600 << 320;
        QTest::newRow("10.07") << 10.07 << 90.0 << 161 << 1279;
        QTest::newRow("just short of 90") << 0.0 << 89.99999 << 0 << 1440;
        QTest::newRow("0 to 360 is whole") << 0.0 << 360.0 << 0 << 5760;
        QTest::newRow("negative start") << -90.0 << 0.0 << 4320 << 1440;
        QTest::newRow("huge angles") << 1e300 << 1e300 + 1e285 << -2 << -2;
    }
    void arcAnglesRoundToSixteenths()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(int, start);
        QFETCH(int, span);
        const auto pieces = read(drawing(arc(1, 1, 2, from, to)));
        QCOMPARE(pieces.size(), 1);
        const ArcShape a = arcOf(pieces[0]);
        QCOMPARE(a.centre, QPointF(1, 1));
        if (start == -2) {
            // Far beyond a turn: only a valid arc is asked for.
            QVERIFY(a.start >= 0 && a.start <= 5760);
            QVERIFY(a.span >= 0 && a.span <= 5760);
            return;
        }
        QCOMPARE(a.start, start);
        QCOMPARE(a.span, span);
    }

    void ellipsesAreChainsAlongTheTrueCurve_data()
    {
        QTest::addColumn<double>("mx");
        QTest::addColumn<double>("my");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("t0");
        QTest::addColumn<double>("t1");
        QTest::addColumn<int>("chords");
        QTest::newRow("major along x") << 10.0 << 0.0 << 0.5 << 0.0 << 2 * pi << 360;
        QTest::newRow("major along y") << 0.0 << 10.0 << 0.5 << 0.0 << 2 * pi << 360;
        QTest::newRow("major at 45 degrees") << 3.0 << 3.0 << 0.25 << 0.0 << 2 * pi << 360;
        QTest::newRow("quarter") << 10.0 << 0.0 << 0.5 << 0.0 << pi / 2 << 90;
        QTest::newRow("across the zero parameter") << 0.0 << 10.0 << 0.3 << 1.5 * pi << 0.25 * pi << 135;
    }
    void ellipsesAreChainsAlongTheTrueCurve()
    {
        QFETCH(double, mx);
        QFETCH(double, my);
        QFETCH(double, ratio);
        QFETCH(double, t0);
        QFETCH(double, t1);
        QFETCH(int, chords);
        const QPointF centre(2, -1);
        const double scale = 1000;
        const auto pieces = read(drawing(ellipse(centre.x(), centre.y(), mx, my, ratio, t0, t1)), scale);
        QCOMPARE(pieces.size(), chords);
        const QVector<QPointF> vertices = chainVertices(pieces);
        QCOMPARE(vertices.size(), chords + 1);

        // Each vertex lies on the ellipse in its own axes, at a parameter in [t0, t1].
        const double a = std::hypot(mx, my) * scale;
        const double b = a * ratio;
        const double angle = std::atan2(my, mx);
        double sweep = t1 - t0;
        if (sweep <= 0)
            sweep += 2 * pi;
        for (const QPointF &v : vertices) {
            const QPointF d = v - centre * scale;
            const double u = d.x() * std::cos(angle) + d.y() * std::sin(angle);
            const double w = -d.x() * std::sin(angle) + d.y() * std::cos(angle);
            QVERIFY2(std::abs(u * u / (a * a) + w * w / (b * b) - 1) < 1e-9, qPrintable(QString::number(u)));
            double t = std::atan2(w / b, u / a) - t0;
            t -= 2 * pi * std::floor(t / (2 * pi));
            QVERIFY(t <= sweep + 1e-9 || t >= 2 * pi - 1e-9);
        }
        const QPointF first = centre * scale + QPointF(std::cos(angle), std::sin(angle)) * a * std::cos(t0)
            + QPointF(-std::sin(angle), std::cos(angle)) * b * std::sin(t0);
        QVERIFY(near(vertices.first(), first, 1e-6));
        // No chord spans more than one degree of parameter.
        const double maxChord = 2 * a * std::sin(pi / 360);
        for (const Piece &piece : pieces)
            QVERIFY(lineOf(piece).length() <= maxChord + 1e-9);
    }

    void ellipseOfTheStatedCaseLiesOnItsEquation()
    {
        const auto pieces = read(drawing(ellipse(0, 0, 0, 10, 0.5)));
        const QVector<QPointF> vertices = chainVertices(pieces);
        QVERIFY(vertices.size() > 2);
        for (const QPointF &v : vertices)
            QVERIFY(std::abs(v.x() * v.x() / 25 + v.y() * v.y() / 100 - 1) < 1e-9);
        QVERIFY(near(vertices.first(), vertices.last()));
    }

    void polylinesJoinTheirVertices_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("lines");
        QTest::newRow("closed") << 1 << 4;
        QTest::newRow("open") << 0 << 3;
        QTest::newRow("line-type generation only") << 128 << 3;
        QTest::newRow("closed with line-type generation") << 129 << 4;
    }
    void polylinesJoinTheirVertices()
    {
        QFETCH(int, flags);
        QFETCH(int, lines);
        const auto pieces = read(drawing(polyline({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, flags)));
        QCOMPARE(pieces.size(), lines);
        QCOMPARE(lineOf(pieces[0]), QLineF(0, 0, 4, 0));
        QCOMPARE(lineOf(pieces[2]), QLineF(4, 3, 0, 3));
        if (lines == 4)
            QCOMPARE(lineOf(pieces[3]), QLineF(0, 3, 0, 0));
    }

    void polylineBulgesBecomeArcs()
    {
        // A half circle below the chord, and a closing segment rounded by the last
        // vertex's bulge: a quarter circle turning clockwise, also below.
        const double quarter = std::tan(pi / 8);
        const auto pieces = read(drawing(polyline({{0, 0, 1}, {10, 0, -quarter}}, 1)));
        QCOMPARE(pieces.size(), 2);
        const ArcShape half = arcOf(pieces[0]);
        QVERIFY(near(half.centre, QPointF(5, 0)));
        QVERIFY(std::abs(half.rx - 5) < 1e-9 && std::abs(half.ry - 5) < 1e-9);
        QCOMPARE(half.start, 2880);
        QCOMPARE(half.span, 2880);

        // From (10, 0) back to (0, 0) clockwise by 90 degrees: centre (5, 5), radius 5√2,
        // counter-clockwise from 225 to 315 degrees.
        const ArcShape closing = arcOf(pieces[1]);
        QVERIFY(near(closing.centre, QPointF(5, 5)));
        QVERIFY(std::abs(closing.rx - 5 * std::sqrt(2.0)) < 1e-9);
        QCOMPARE(closing.start, 225 * 16);
        QCOMPARE(closing.span, 90 * 16);
    }

    void filletOfAPolylineKeepsItsRadius()
    {
        // A 90-degree fillet of radius 2 between two straight runs.
        const double bulge = std::tan(pi / 8);
        const auto pieces = read(drawing(polyline({{0, 0}, {8, 0, bulge}, {10, 2}, {10, 10}}, 0)));
        QCOMPARE(pieces.size(), 3);
        const ArcShape fillet = arcOf(pieces[1]);
        QVERIFY(near(fillet.centre, QPointF(8, 2)));
        QVERIFY(std::abs(fillet.rx - 2) < 1e-9);
        QCOMPARE(fillet.start, 270 * 16);
        QCOMPARE(fillet.span, 90 * 16);
    }

    void blockReferencesCopyTheBlockMoved()
    {
        const QByteArray blocks = block("PIN", 1, 1, line(1, 1, 2, 3) + arc(1, 1, 1, 0, 90)
                                                          // An entity without a reader keeps the base point.
                                                          + pairs({{0, "TEXT"}, {100, "AcDbText"}, {10, "7"}, {20, "7"}, {1, "x"}}));
        const int before = plot->itemCount();
        const auto pieces = read(drawing(insert("PIN", 11, 1) + insert("NONE", 0, 0), blocks));
        QCOMPARE(pieces.size(), 2);
        // The block's own lines draw nothing: only the drawing of the copies is on the plot.
        QCOMPARE(plot->itemCount(), before + 1);
        QVERIFY(items[0]->visible());
        QCOMPARE(lineOf(pieces[0]), QLineF(11, 1, 12, 3));
        const ArcShape a = arcOf(pieces[1]);
        QCOMPARE(a.centre, QPointF(11, 1));
        QCOMPARE(a.span, 1440);
    }

    void onlyTheEntitiesSectionCounts()
    {
        QByteArray text = drawing(line(0, 0, 1, 1), block("ALONE", 0, 0, line(5, 5, 6, 6)));
        text += section("ENTITIES", line(9, 9, 8, 8));
        const auto pieces = read(text);
        QCOMPARE(pieces.size(), 1);
        QCOMPARE(lineOf(pieces[0]), QLineF(0, 0, 1, 1));
        QCOMPARE(plot->itemCount(), 1);
    }

    void truncatedEntitiesKeepZerosAndTheNextEntity()
    {
        QByteArray lineWithoutEnd = pairs({{0, "LINE"}, {100, "AcDbLine"}, {10, "1"}, {20, "2"}, {11, "3"}});
        const auto pieces = read(drawing(lineWithoutEnd + circle(0, 0, 1) + arc(5, 5, 1, 0, 90)));
        QCOMPARE(pieces.size(), 3);
        QCOMPARE(lineOf(pieces[0]), QLineF(1, 2, 3, 0));
        QCOMPARE(arcOf(pieces[1]).span, 5760);
        QCOMPARE(arcOf(pieces[2]).span, 1440);
    }

    void lineEndsAndTextEncodingsDoNotMatter()
    {
        QByteArray crlf = drawing(line(1, 2, 3, 4) + line(1, 1, 1, 1, "\xd0\xe0\xe7\xec\xe5\xf0"));
        crlf.replace("\n", "\r\n");
        QCOMPARE(read(crlf).size(), 2);

        QByteArray indented = drawing(circle(0, 0, 1));
        indented.replace("\n", "  \n  ");
        QCOMPARE(read(indented).size(), 1);

        QByteArray noFinalEnd = section("ENTITIES", line(1, 2, 3, 4));
        noFinalEnd.chop(1);
        QCOMPARE(read(noFinalEnd).size(), 1);
    }

    void nonFiniteEntitiesAreSkipped_data()
    {
        QTest::addColumn<QByteArray>("entity");
        QTest::newRow("nan") << line(qQNaN(), 0, 1, 1);
        QTest::newRow("nan text") << pairs({{0, "LINE"}, {100, "AcDbLine"}, {10, "nan"}, {20, "0"}, {11, "1"}, {21, "1"}});
        QTest::newRow("inf text") << pairs({{0, "CIRCLE"}, {100, "AcDbCircle"}, {10, "0"}, {20, "0"}, {40, "inf"}});
        QTest::newRow("overflow by scale") << line(1e308, 0, 1, 1);
        QTest::newRow("arc angle") << pairs({{0, "ARC"}, {100, "AcDbCircle"}, {10, "0"}, {20, "0"}, {40, "1"},
                                             {100, "AcDbArc"}, {50, "nan"}, {51, "1"}});
        QTest::newRow("ellipse ratio") << ellipse(0, 0, 1, 0, qInf());
        QTest::newRow("polyline vertex") << polyline({{0, 0}, {1e308, 1}}, 0);
        QTest::newRow("polyline bulge") << polyline({{0, 0, qQNaN()}, {1, 1}}, 0);
    }
    void nonFiniteEntitiesAreSkipped()
    {
        QFETCH(QByteArray, entity);
        bool ok = false;
        const auto pieces = read(drawing(circle(0, 0, 1) + entity), 1000, &ok);
        QVERIFY(ok);
        QCOMPARE(pieces.size(), 1);
        const ArcShape c = arcOf(pieces[0]);
        QCOMPARE(c.rx, 1000.0);
        QCOMPARE(c.span, 5760);
        QCOMPARE(plot->itemCount(), 1);
    }

    void refusedFilesLeaveNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("error");
        QTest::newRow("missing") << QStringLiteral("missing.dxf") << int(DxfReader::Error::CannotOpen);
        QTest::newRow("folder") << QStringLiteral("folder.dxf") << int(DxfReader::Error::CannotOpen);
        QTest::newRow("too many") << QStringLiteral("many.dxf") << int(DxfReader::Error::TooManyItems);
        QTest::newRow("squared by references") << QStringLiteral("squared.dxf") << int(DxfReader::Error::TooManyItems);
        QTest::newRow("too large") << QStringLiteral("large.dxf") << int(DxfReader::Error::TooLarge);
    }
    void refusedFilesLeaveNothing()
    {
        QFETCH(QString, name);
        QFETCH(int, error);
        QDir().mkpath(QStringLiteral("folder.dxf"));
        if (name == QLatin1String("many.dxf")) {
            QByteArray lines;
            for (int i = 0; i < DxfReader::maxItems + 1; ++i)
                lines += line(i, 0, i, 1);
            QVERIFY(write(name, drawing(lines)));
        } else if (name == QLatin1String("squared.dxf")) {
            // 400 lines inserted 400 times from a file of a few thousand lines.
            QByteArray lines;
            QByteArray inserts;
            for (int i = 0; i < 400; ++i) {
                lines += line(i, 0, i, 1);
                inserts += insert("B", i, 0);
            }
            QVERIFY(write(name, drawing(inserts, block("B", 0, 0, lines))));
        } else if (name == QLatin1String("large.dxf")) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray start = drawing(line(0, 0, 1, 1));
            QVERIFY(file.write(start) == start.size());
            QVERIFY(file.resize(DxfReader::maxFileSize + 1));
        }

        const int before = plot->itemCount();
        {
            DxfReader reader(plot);
            QVERIFY(!reader.load(name, 1));
            QCOMPARE(int(reader.error()), error);
            QVERIFY(reader.items().isEmpty());
            QCOMPARE(plot->itemCount(), before);
        }
        QCOMPARE(plot->itemCount(), before);
    }

    void aReaderTakesItsItemsAlongUnlessHandedOver()
    {
        QVERIFY(write(QStringLiteral("two.dxf"), drawing(line(0, 0, 1, 1) + circle(0, 0, 1))));
        {
            DxfReader reader(plot);
            QVERIFY(reader.load(QStringLiteral("two.dxf"), 1));
            QCOMPARE(reader.pieceCount(), 2);
            QCOMPARE(plot->itemCount(), 1);
        }
        QCOMPARE(plot->itemCount(), 0);

        static const char binary[] = "AutoCAD Binary DXF\r\n\x1a\0\x01\x02";
        QCOMPARE(read(QByteArray(binary, sizeof binary - 1)).size(), 0);
        // Entities of a file without subclass markers are not read.
        QCOMPARE(read(section("ENTITIES", pairs({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}}))).size(), 0);
        QCOMPARE(plot->itemCount(), 0);

        // Read without a plot: the lines are counted, nothing is drawn.
        DxfReader unplotted(nullptr);
        QVERIFY(unplotted.load(QStringLiteral("two.dxf"), 1));
        QCOMPARE(unplotted.pieceCount(), 2);
        QVERIFY(unplotted.items().isEmpty());
    }
};

ARDENTIX_TEST_MAIN(TestDxfReader)
#include "tst_dxfreader.moc"
