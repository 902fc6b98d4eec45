// Trace files through the whole program: every kind the reader takes opened from the
// menu, saved and opened again unchanged; crop, invert, join and average; a unit change
// in the settings dialog redraws the profile window and a contour tab.
#include "ContourTrace.h"
#include "FileRoadSupport.h"
#include "AdaptiveCurve.h"
#include "Plot.h"
#include "ProfileMiniTrace.h"
#include "ProfileTrace.h"
#include "Record362.h"
#include "TraceGraphsHolder.h"
#include "TraceSaver.h"
#include "UniteTraceDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QtMath>


using namespace ModalAnswer;

namespace {

// A profile of n points 2.5 µm apart: a sine on a slow slope.
TData sineProfile(int n, double amplitude, double phase)
{
    // Two columns, x then height; for phase 0 the point i = 24 lies at x = 60 µm, half of the 120
    // µm period, so its height is sin(π)·1.5 + 0.06 = 0.06.
    TData t(2);
    for (int i = 0; i < n; ++i) {
        const double x = 2.5 * i;
        t[0] << x;
        t[1] << amplitude * std::sin(2 * M_PI * x / 120 + phase) + 0.001 * x;
    }
    return t;
}

// A contour of x from x0 to x1 (µm, step 10): a wave of 50 µm on the shape f.
double contourShape(double x)
{
    // At x = 0 this gives 500 µm; near x = 1100 (a quarter wave of 700·2π) it gives about 550 +
    // 11. The averaging and joining checks subtract this same function from the heights they read
    // back, so changing it changes their expected values too.
    return 500 + 50 * std::sin(x / 700) + 0.01 * x;
}

// xShift moves only the recorded x, while the height is taken at the true position v; a piece of
// the part can then start at its own zero and still carry the shape of where it lies.
ContourTrace *contour(double x0, double x1, double xShift, double zShift)
{
    auto *trace = new ContourTrace(CONTOUR);
    QVector<double> x, z, probe;
    // The 1e-9 margin keeps x1 in despite the summed steps, so 0 to 8000 gives 801 points.
    for (double v = x0; v <= x1 + 1e-9; v += 10) {
        x << v - xShift;
        z << contourShape(v) + zShift;
        // The third column is all zeros.
        probe << 0;
    }
    trace->setRawData({x, z, probe});
    return trace;
}

bool writeContour(const QString &path, double x0, double x1, double xShift = 0, double zShift = 0)
{
    // The trace is freed when the function returns; only the save's result is passed on.
    std::unique_ptr<ContourTrace> trace(contour(x0, x1, xShift, zShift));
    return TraceSaver().save(LOCAL_FORMAT, path, trace.get());
}

QList<TData> rawTables(const AbstractTrace *trace)
{
    // The main table comes first, then each additional trace's table in its list order; a trace
    // that is not a ProfileTrace yields one table.
    QList<TData> tables{trace->rawDataSnapshot()};
    if (auto *profile = dynamic_cast<const ProfileTrace *>(trace)) {
        for (const ProfileTrace *additional : profile->additionalTraces)
            tables << additional->rawDataSnapshot();
    }
    return tables;
}

// The first two columns only (a point file's trace has a third of zeros).
TData xz(const TData &table)
{
    // Drops every column after the second.
    return table.mid(0, 2);
}

// Merges the key ranges of the plot's non-empty QCPCurve plottables and ignores other plottables;
// with none it returns a default QCPRange of size 0, which the waits below use as "not drawn yet".
QCPRange keyRange(QCustomPlot *plot)
{
    bool found = false;
    QCPRange range;
    for (int i = 0; i < plot->plottableCount(); ++i) {
        if (auto *curve = qobject_cast<QCPCurve *>(plot->plottable(i))) {
            if (curve->data()->isEmpty())
                continue;
            bool ok = false;
            const QCPRange r = curve->getKeyRange(ok);
            if (ok)
                range = found ? QCPRange(qMin(range.lower, r.lower), qMax(range.upper, r.upper)) : r;
            found = found || ok;
        }
    }
    return range;
}

} // namespace

// Each slot starts its own FileRoad, so no slot depends on what an earlier one opened.
class TestRoadFiles : public QObject
{
    Q_OBJECT

private slots:
    void opensEveryKindOfTraceFile_data();
    void opensEveryKindOfTraceFile();
    void savedTracesReopenWithTheirValues();
    void cropKeepsTheMarkedSpan();
    void averageInvertAndJoinFromTheList();
    void unitChangeRedrawsEveryWindow();
};

// kind picks how the file is written, type is the trace type the reader must report, and tables is
// the main table plus its additional ones; the record and the point file are both read as CONTOUR.
void TestRoadFiles::opensEveryKindOfTraceFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("tables");
    QTest::newRow("profile with two additional traces") << "profile" << int(PROFILE) << 3;
    QTest::newRow("small profile") << "mini" << int(PROFILE_MINI) << 1;
    QTest::newRow("contour") << "contour" << int(CONTOUR) << 1;
    QTest::newRow("contour profile") << "contourprof" << int(CONTOURPROF) << 1;
    QTest::newRow("fixed record .362") << "362" << int(CONTOUR) << 1;
    QTest::newRow("point file") << "points" << int(CONTOUR) << 1;
}

void TestRoadFiles::opensEveryKindOfTraceFile()
{
    QFETCH(QString, kind);
    QFETCH(int, type);
    QFETCH(int, tables);
    FileRoad road;
    QVERIFY(road.start());

    // The file, and the tables it holds.
    QString file = road.path(kind + ".txt");
    QList<TData> expected;
    if (kind == "profile" || kind == "mini") {
        std::unique_ptr<ProfileTrace> trace(kind == "mini" ? new ProfileMiniTrace : new ProfileTrace);
        trace->setType(type);
        trace->filter = 800;
        trace->setRawData(sineProfile(2000, 1.5, 0));
        // For three tables this adds two extra traces, with amplitudes 1.2 and 1.3 and phases 0.3
        // and 0.6, so no two tables are equal.
        for (int k = 0; k + 1 < tables; ++k) {
            auto *extra = new ProfileTrace;
            extra->setType(ADDITIONAL_TRACE);
            extra->filter = 800;
            extra->setRawData(sineProfile(2000, 1.2 + 0.1 * k, 0.3 * (k + 1)));
            trace->addAdditionalTrace(extra);
        }
        QVERIFY(TraceSaver().save(LOCAL_FORMAT, file, trace.get()));
        expected = rawTables(trace.get());
    } else if (kind == "contour" || kind == "contourprof") {
        std::unique_ptr<ContourTrace> trace(contour(0, 8000, 0, 0));
        trace->setType(type);
        trace->needle_pressing = UP;
        QVERIFY(TraceSaver().save(LOCAL_FORMAT, file, trace.get()));
        expected << trace->rawDataSnapshot();
    } else if (kind == "362") {
        file = road.path("part.362");
        QVector<qint16> samples;
        TData table(2);
        // The expected table applies the same 0.5 step and 0.25 factor that are passed to
        // record362, e.g. i = 2 lies at x = 1.0 with height ⌊2000·sin(0.05)⌋·0.25.
        for (int i = 0; i < 1500; ++i) {
            samples << qint16(2000 * std::sin(i / 40.0));
            table[0] << i * 0.5;
            table[1] << samples.last() * 0.25;
        }
        QVERIFY(TestEnvironment::writeFile(file, record362(samples.size(), 0.5, samples, 0.25)));
        expected << table;
    } else {
        QByteArray text;
        TData table(2);
        // x steps by 5 up to 5995 and heights run 100 to 104.875 in steps of 0.125. Each fits in
        // the six significant digits QByteArray::number writes by default and is exact in binary,
        // so the text reads back equal.
        for (int i = 0; i < 1200; ++i) {
            table[0] << i * 5.0;
            table[1] << 100 + 0.125 * (i % 40);
            text += QByteArray::number(table[0][i]) + '\t' + QByteArray::number(table[1][i]) + "\n";
        }
        QVERIFY(TestEnvironment::writeFile(file, text));
        expected << table;
    }
    // Kept so that the end of the test can show that opening left the file byte for byte as it
    // was.
    const QByteArray before = TestEnvironment::readFile(file);

    QStringList messages;
    // Each message the reader reports fails the row and is printed.
    QVERIFY(road.openFile(file, &messages));
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    // The additional traces count here as well, so a profile row expects 3.
    QCOMPARE(road.profile()->traces().size(), tables);
    AbstractTrace *trace = road.mains().first();
    QCOMPARE(trace->type, type);
    QCOMPARE(QFileInfo(trace->name()).fileName(), QFileInfo(file).fileName());
    // A file of another program is not the trace's file: a save never writes over it.
    if (kind == "362" || kind == "points")
        QVERIFY(trace->filePath() != file);
    else
        QCOMPARE(trace->filePath(), file);
    const QList<TData> read = rawTables(trace);
    QCOMPARE(read.size(), expected.size());
    for (int k = 0; k < read.size(); ++k) {
        // For the foreign files only x and height are compared, because their trace carries an
        // extra column.
        if (kind == "362" || kind == "points")
            QCOMPARE(xz(read[k]), expected[k]);
        else
            QCOMPARE(read[k], expected[k]);
    }
    // Listed, drawn, the menus back, and the file as it was.
    QVERIFY(road.item(trace));
    QVERIFY(road.profile()->graphHolders.value(trace->id)->mainCurve->dataCount() > 0);
    QVERIFY(road.window->menuBar()->isEnabled());
    QCOMPARE(TestEnvironment::readFile(file), before);
    // The tree is checked only for profile types; QTRY waits for the item to appear.
    if (type == PROFILE || type == PROFILE_MINI)
        QTRY_VERIFY(road.tree()->topLevelItemCount() == 1);
}

void TestRoadFiles::savedTracesReopenWithTheirValues()
{
    FileRoad road;
    QVERIFY(road.start());
    {
        // Scoped, so the trace is gone before the program opens its file.
        ProfileTrace trace;
        trace.filter = 800;
        trace.setRawData(sineProfile(3000, 1.5, 0.1));
        auto *extra = new ProfileTrace;
        extra->setType(ADDITIONAL_TRACE);
        extra->filter = 800;
        extra->setRawData(sineProfile(3000, 1.1, 0.7));
        trace.addAdditionalTrace(extra);
        QVERIFY(TraceSaver().save(LOCAL_FORMAT, road.path("first.txt"), &trace));
    }
    QVERIFY(writeContour(road.path("c.txt"), 0, 6000));
    QVERIFY(road.openFile(road.path("first.txt")));
    AbstractTrace *first = road.mains().first();
    const QList<TData> opened = rawTables(first);

    // "Сохранить трассы" > "В исходном формате": one file dialog per main trace, titled
    // after it.
    road.fileDialogTitles.clear();
    // Every file dialog gets again.txt; with one main trace open there must be exactly one dialog.
    road.answerModals(nullptr, [&](const QString &) { return road.path("again.txt"); });
    QVERIFY(road.chooseMenu({"Файл", "Сохранить трассы", "В исходном формате"}));
    road.stopAnswering();
    QVERIFY2(road.fileDialogTitles.size() == 1, qPrintable(road.fileDialogTitles.join('|')));
    QVERIFY2(road.fileDialogTitles.first().endsWith("first.txt"), qPrintable(road.fileDialogTitles.first()));
    // Saving moves the trace to the file it was written to.
    QCOMPARE(first->filePath(), road.path("again.txt"));

    QVERIFY(road.openFile(road.path("again.txt")));
    // The reopened file is a second main trace, not a replacement for the first.
    QCOMPARE(road.mains().size(), 2);
    auto *reread = static_cast<ProfileTrace *>(road.mains().last());
    QCOMPARE(rawTables(reread), opened);
    QCOMPARE(reread->filter, 800.0);
    QCOMPARE(reread->additionalTraces.size(), 1);

    // A contour trace in both formats.
    QVERIFY(road.openFile(road.path("c.txt")));
    // The contour just opened is the last main trace.
    AbstractTrace *c = road.mains().last();
    QCOMPARE(c->type, int(CONTOUR));
    const TData contourRaw = c->rawDataSnapshot();
    const TData contourShown = c->dataSnapshot();
    const QStringList targets{road.path("c2.txt"), road.path("c3.txt")};
    const QStringList entries{"В исходном формате", "В виде координат (x,y)"};
    // k = 0 saves in the trace's own format, k = 1 as x,y coordinates.
    for (int k = 0; k < 2; ++k) {
        // Every trace is offered; only the contour trace is saved.
        const QString target = targets[k];
        road.fileDialogTitles.clear();
        // Only the dialog titled after c.txt gets a path; the profile traces' dialogs get an empty
        // one.
        road.answerModals(nullptr, [target](const QString &title) {
            return title.endsWith(QStringLiteral("c.txt")) ? target : QString();
        });
        QVERIFY(road.chooseMenu({"Файл", "Сохранить трассы", entries[k]}));
        road.stopAnswering();
        // At least the two profile traces and the contour are offered, and after the first pass
        // the copy opened from c2.txt is offered too, so the count is only bounded below.
        QVERIFY(road.fileDialogTitles.size() >= 2);
        QVERIFY2(QFile::exists(target), qPrintable(road.fileDialogTitles.join('\n')));
        QVERIFY(road.openFile(target));
        const AbstractTrace *back = road.mains().last();
        QCOMPARE(back->type, int(CONTOUR));
        // The trace's own format keeps the recorded table; the coordinates are the
        // processed ones the window shows.
        QCOMPARE(xz(back->rawDataSnapshot()), xz(k == 0 ? contourRaw : contourShown));
    }
}

void TestRoadFiles::cropKeepsTheMarkedSpan()
{
    FileRoad road;
    QVERIFY(road.start());
    {
        ProfileTrace trace;
        trace.filter = 800;
        // 4000 points 2.5 µm apart: x runs from 0 to 9997.5.
        trace.setRawData(sineProfile(4000, 1.5, 0));
        QVERIFY(TraceSaver().save(LOCAL_FORMAT, road.path("long.txt"), &trace));
    }
    QVERIFY(road.openFile(road.path("long.txt")));
    AbstractTrace *trace = road.list()->traces.first();
    TraceGraphsHolder *holder = road.profile()->graphHolders.value(trace->id);
    auto *plot = road.profile()->findChild<Plot *>(QStringLiteral("plotMain"));
    const QByteArray file = TestEnvironment::readFile(road.path("long.txt"));

    // Marker mode must be on for a drag to mark a span and for the cut to be offered.
    QTest::mouseClick(road.toolButton("actionMarkers"), Qt::LeftButton);
    QVERIFY(road.toolButton("actionCut")->isEnabled());
    const QVector<double> x = holder->xValues;
    const int n = x.size();
    // The drag runs from the point a quarter in to the point halfway; with 4000 points that is
    // x[1000] to x[2000], about 2500 to 5000 µm.
    const QPoint from = holder->mainCurve->coordsToPixels(x[n / 4], holder->yValues[n / 4]).toPoint();
    const QPoint to = holder->mainCurve->coordsToPixels(x[n / 2], holder->yValues[n / 2]).toPoint();
    QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, from);
    // Eight moves with the button held between press and release, so the plot sees a drag and not
    // a click.
    for (int i = 1; i <= 8; ++i) {
        QMouseEvent move(QEvent::MouseMove, from + (to - from) * i / 8, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
    }
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, to);
    QTRY_VERIFY(holder->markersShown);
    const QCPDataRange range = holder->mainCurve->selection().dataRange(0);
    const double first = x[range.begin()];
    // The data range's end is one past its last point.
    const double last = x[range.end() - 1];
    // The span should be about 2500 µm; over 1000 shows the drag marked more than a few points.
    QVERIFY(last - first > 1000);

    QTest::mouseClick(road.toolButton("actionCut"), Qt::LeftButton);
    const TData raw = trace->rawDataSnapshot();
    // The cut keeps the first and last marked points exactly.
    QCOMPARE(raw[0].first(), first);
    QCOMPARE(raw[0].last(), last);
    // The curve shows what is left; the file keeps the whole trace until it is saved.
    bool drawn = false;
    // The drawn curve must not run past the last kept point.
    QVERIFY(holder->mainCurve->getKeyRange(drawn).upper <= last + 1e-9);
    QVERIFY(drawn);
    QCOMPARE(TestEnvironment::readFile(road.path("long.txt")), file);
}

void TestRoadFiles::averageInvertAndJoinFromTheList()
{
    FileRoad road;
    QVERIFY(road.start());
    // Two recordings of the same part, their heights 20 µm apart: the average lies between.
    QVERIFY(writeContour(road.path("a.txt"), 0, 6000, 0, 0));
    // b is 20 µm higher everywhere, so the mean must lie 10 µm above contourShape; every 50th
    // point is checked to 0.01.
    QVERIFY(writeContour(road.path("b.txt"), 0, 6000, 0, 20));
    QVERIFY(road.openFile(road.path("a.txt")));
    QVERIFY(road.openFile(road.path("b.txt")));
    QCOMPARE(road.list()->traces.size(), 2);
    AbstractTrace *a = road.list()->traces.first();
    AbstractTrace *b = road.list()->traces.last();

    QVERIFY(road.chooseTraceMenu(a, "Усреднить видимые трассы"));
    QCOMPARE(road.list()->traces.size(), 3);
    AbstractTrace *average = road.list()->traces.last();
    const TData mean = average->rawDataSnapshot();
    // 0 to 6000 in steps of 10 is 601 points.
    QVERIFY(mean[0].size() > 500);
    for (int i = 0; i < mean[0].size(); i += 50)
        QVERIFY2(qAbs(mean[1][i] - contourShape(mean[0][i]) - 10) < 0.01, qPrintable(QString::number(mean[0][i])));
    // The average is written to a file of its own.
    QVERIFY(QFile::exists(average->filePath()));
    // Deleting it leaves only a and b for the checks that follow.
    QVERIFY(road.chooseTraceMenu(average, "Удалить трассу"));
    QCOMPARE(road.list()->traces.size(), 2);

    // Inverted: mirrored left to right, the file rewritten with it.
    const TData before = a->rawDataSnapshot();
    QVERIFY(road.chooseTraceMenu(a, "Инвертировать трассу"));
    const TData mirrored = a->rawDataSnapshot();
    QCOMPARE(mirrored[0].size(), before[0].size());
    const int n = before[0].size();
    // The first, a third of the way in, and the last point are each compared with their mirror n −
    // 1 − i.
    for (int i : {0, n / 3, n - 1})
        QCOMPARE(mirrored[1][i], before[1][n - 1 - i]);
    // Opening a.txt again shows that the inversion was written to the file.
    QVERIFY(road.openFile(road.path("a.txt")));
    QCOMPARE(road.mains().last()->rawDataSnapshot(), mirrored);
    QVERIFY(road.chooseTraceMenu(road.mains().last(), "Удалить трассу"));
    // Inverting twice must give back the original table exactly.
    QVERIFY(road.chooseTraceMenu(a, "Инвертировать трассу"));
    QCOMPARE(a->rawDataSnapshot(), before);

    // Joined: b is redrawn as the part's next 6 mm, recorded from its own start and height,
    // 1 mm over a; the joined table is the whole 11 mm.
    QVERIFY(road.chooseTraceMenu(b, "Удалить трассу"));
    // The next 6 mm, 5000 to 11000, recorded with x from 0 and heights 30 µm lower; its first 1000
    // µm repeat the last 1000 of a, which matches the 1 entered below.
    QVERIFY(writeContour(road.path("next.txt"), 5000, 11000, 5000, -30));
    QVERIFY(road.openFile(road.path("next.txt")));
    QCOMPARE(road.list()->traces.size(), 2);
    // The handler is set before the menu opens the dialog. The input dialog's handler is set only
    // once the join dialog is up, so it answers the dialog opened from there.
    onModal<UniteTraceDialog>([](UniteTraceDialog *dialog) {
        onModal<QInputDialog>([](QInputDialog *input) {
            input->setDoubleValue(1);
            input->accept();
        });
        // Clicked once it is laid out on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QRadioButton *next = dialog->findChild<QRadioButton *>();
        QCOMPARE(next->text(), QStringLiteral("next"));
        // On its round mark: the rest of a wide row is no part of the button.
        QTest::mouseClick(next, Qt::LeftButton, Qt::NoModifier, QPoint(8, next->height() / 2));
        // The dialog's first push button is clicked.
        QTest::mouseClick(dialog->findChild<QPushButton *>(), Qt::LeftButton);
    });
    QVERIFY(road.chooseTraceMenu(a, "Соединить трассы"));
    // The joined trace takes the place of both.
    QCOMPARE(road.list()->traces.size(), 1);
    const TData joined = road.list()->traces.first()->rawDataSnapshot();
    // The processed tables are joined (heights set to their own zero): the joined shape
    // runs on across the seam with one offset, and spans both parts.
    QVERIFY2(joined[0].first() < 50 && qAbs(joined[0].last() - 11000) < 50,
             qPrintable(QString("%1 %2").arg(joined[0].first()).arg(joined[0].last())));
    // The offset is taken at the first point; since a single offset must hold every 7th point to 1
    // µm across the seam, the −30 µm of the second piece must be gone.
    const double offset = joined[1].first() - contourShape(joined[0].first());
    for (int i = 0; i < joined[0].size(); i += 7)
        QVERIFY2(qAbs(joined[1][i] - contourShape(joined[0][i]) - offset) < 1, qPrintable(QString::number(joined[0][i])));
}

void TestRoadFiles::unitChangeRedrawsEveryWindow()
{
    FileRoad road;
    QVERIFY(road.start());
    QVERIFY(writeContour(road.path("part.txt"), 0, 8000));
    QVERIFY(road.openFile(road.path("part.txt")));
    AbstractTrace *trace = road.list()->traces.first();
    TraceGraphsHolder *holder = road.profile()->graphHolders.value(trace->id);
    auto *profilePlot = road.profile()->findChild<Plot *>(QStringLiteral("plotMain"));
    // Measured in micrometres: about 0 to 8000.
    const QCPRange profileBefore = keyRange(profilePlot);

    // "В ИЗМЕРЕНИЯ": a contour tab on the visible trace.
    QTest::mouseClick(road.toolButton("actionToMeasurement"), Qt::LeftButton);
    QCOMPARE(road.tabs()->count(), 2);
    auto *contourPlot = road.tabs()->widget(1)->findChild<Plot *>(QStringLiteral("plot"));
    QVERIFY(contourPlot);
    // The tab draws later, so this waits until its curves have data.
    QTRY_VERIFY(keyRange(contourPlot).size() > 0);
    const QCPRange contourBefore = keyRange(contourPlot);

    // Micrometres to millimetres in the settings dialog: one step up the axis unit list, OK.
    QString chosen;
    onModal<QDialog>([&chosen](QDialog *dialog) {
        auto *unit = dialog->findChild<QComboBox *>(QStringLiteral("axisUnit"));
        unit->setFocus();
        // One step up from micrometres must land on millimetres; that entry's index, 0, is what
        // the settings store.
        QTest::keyClick(unit, Qt::Key_Up);
        chosen = unit->currentText();
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QVERIFY(road.chooseMenu({"Настройки", "Параметры"}));
    QVERIFY2(chosen.contains(QStringLiteral("миллиметр")), qPrintable(chosen));
    QCOMPARE(Settings::instance().axis_unit, 0);

    QCOMPARE(holder->unitFactor, 0.001);
    const QCPRange profileAfter = keyRange(profilePlot);
    // Both ranges must shrink by exactly 1000, e.g. an upper bound of 8000 becoming 8, with a
    // tolerance scaled to the range's size.
    QVERIFY2(qAbs(profileAfter.upper * 1000 - profileBefore.upper) < 1e-6 * profileBefore.size(),
             qPrintable(QString("%1 %2").arg(profileAfter.upper).arg(profileBefore.upper)));
    const QCPRange contourAfter = keyRange(contourPlot);
    QVERIFY2(qAbs(contourAfter.upper * 1000 - contourBefore.upper) < 1e-6 * contourBefore.size(),
             qPrintable(QString("%1 %2").arg(contourAfter.upper).arg(contourBefore.upper)));
    // The axes say so.
    QCOMPARE(road.profile()->axisUnitName(), QStringLiteral("мм"));
}

ARDENTIX_TEST_MAIN(TestRoadFiles)
#include "tst_road_files.moc"
