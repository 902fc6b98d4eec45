/*
 * Tests the trace model: ContourTrace, ProfileTrace and ProfileMiniTrace through AbstractTrace. A
 * trace reads the shared Settings singleton when it is built, taking the controller name, file
 * path, probe values and post-processing chain from it. Each test therefore sets settings before
 * building a trace, and init() restores them from a copy. addPoint feeds three tables: rawData
 * holds points as received, convertedData holds them after per-point conversion, and data is the
 * working table that applyPostProcessing and recalculate run the chain over. The chain helper
 * names each processor by class and parameters, so chains compare as string lists.
 */
#include "TestEnvironment.h"

#include "ContourTrace.h"
#include "DataMedianFilterProcessor.h"
#include "FilterRoughnessProfileProcessor.h"
#include "FilterWaveProfileProcessor.h"
#include "GaussFilterProcessor.h"
#include "NeedlePressingUpErrorEliminationProcessor.h"
#include "NonLinearityEliminationProcessor.h"
#include "ProfileMiniTrace.h"
#include "ProfileTrace.h"
#include "RadiusTipEliminationProcessor.h"
#include "Settings.h"
#include "SortByXProcessor.h"
#include "SplitDuplicateXProcessor.h"
#include "ThreadAngleCompensationProcessor.h"
#include "YZeronator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

namespace {

// The chain as class names, so that two processors with one name text stay apart.
QStringList chain(const AbstractTrace &trace)
{
    // Each processor is checked against the known classes in turn. Median, Gauss, radius and
    // filter steps append their parameters, e.g. "Radius25/1" for radius 25 in mode 1.
    QStringList names;
    for (IDataPostProcessor *p : trace.postProcessors()) {
        if (dynamic_cast<SortByXProcessor *>(p))
            names << "Sort";
        else if (dynamic_cast<SplitDuplicateXProcessor *>(p))
            names << "Split";
        else if (dynamic_cast<NonLinearityEliminationProcessor *>(p))
            names << "NonLinearity";
        else if (auto *m = dynamic_cast<DataMedianFilterProcessor *>(p))
            names << QStringLiteral("Median%1").arg(m->window);
        else if (dynamic_cast<ThreadAngleCompensationProcessor *>(p))
            names << p->name;
        else if (auto *g = dynamic_cast<GaussFilterProcessor *>(p))
            names << QStringLiteral("Gauss%1").arg(g->shortCutoff);
        else if (auto *r = dynamic_cast<RadiusTipEliminationProcessor *>(p))
            names << QStringLiteral("Radius%1/%2").arg(r->radius).arg(r->mode);
        else if (dynamic_cast<NeedlePressingUpErrorEliminationProcessor *>(p))
            names << "NeedleUp";
        else if (auto *f = dynamic_cast<FilterRoughnessProfileProcessor *>(p))
            names << QStringLiteral("Roughness%1").arg(f->cutoff);
        else if (auto *w = dynamic_cast<FilterWaveProfileProcessor *>(p))
            names << QStringLiteral("Waviness%1").arg(w->cutoff);
        else if (dynamic_cast<YZeronator *>(p))
            names << "YZero";
        else
            names << "?" + p->name;
    }
    // An unknown class gets a "?" prefix, so an unexpected step shows up in a failed comparison.
    return names;
}

std::unique_ptr<AbstractTrace> makeTrace(int type)
{
    // The contour types pass their type on; any value other than the three named ones gives a
    // ProfileTrace.
    switch (type) {
    case CONTOUR:
    case CONTOURPROF:
        return std::make_unique<ContourTrace>(type);
    case PROFILE_MINI:
        return std::make_unique<ProfileMiniTrace>();
    default:
        return std::make_unique<ProfileTrace>();
    }
}

// Each profile point's height is twice its x, e.g. 3 gives {3, 6}.
void addProfilePoints(AbstractTrace &trace, const QVector<double> &x)
{
    for (double v : x) {
        // addPoint takes the vector by reference and may change it, so each call gets a fresh
        // local.
        QVector<double> point{v, v * 2};
        trace.addPoint(point);
    }
}

// Filled by captureDebug while it is installed as the message handler.
QStringList timerLines;

void captureDebug(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    // Messages of any other type are dropped while the handler is installed.
    if (type == QtDebugMsg)
        timerLines << text;
}

} // namespace

class TestTraceModel : public QObject
{
    Q_OBJECT

private:
    Settings &settings = Settings::instance();
    const Settings defaults = Settings::instance();

private slots:
    // Must run first: no trace exists before it in this process.
    void idsCountFromZeroAndClonesKeepThem()
    {
        // The static counter counts every trace built in this process.
        QCOMPARE(AbstractTrace::idCounter.load(), 0);
        ProfileTrace first;
        ContourTrace second(CONTOUR);
        QCOMPARE(first.id, 0);
        QCOMPARE(second.id, 1);
        // A clone keeps the source's id and does not advance the counter.
        std::unique_ptr<AbstractTrace> copy(second.clone());
        QCOMPARE(copy->id, 1);
        QCOMPARE(AbstractTrace::idCounter.load(), 2);
    }

    void init()
    {
        settings = defaults;
    }

    void newTraceHasDefinedState()
    {
        // The controller name is copied from settings at construction.
        settings.current_controller_name = "Иванов";
        ProfileTrace trace;
        QCOMPARE(trace.controllerName, QString("Иванов"));
        QVERIFY(trace.name().isEmpty());
        // A profile trace has two columns in every table.
        QCOMPARE(trace.rawData->size(), 2);
        QCOMPARE(trace.convertedData->size(), 2);
        QCOMPARE(trace.data->size(), 2);
        QCOMPARE(trace.traceLength(), 0.0);
        // The creation time is taken at construction; five seconds allows for a slow run.
        QVERIFY(std::abs(trace.creationDate.secsTo(QDateTime::currentDateTime())) < 5);
        QCOMPARE(trace.level, 0.0);
        QCOMPARE(trace.mainTrace, nullptr);
        QVERIFY(trace.histogram.isEmpty());
    }

    void defaultPathLiesBesideTheProgram()
    {
        // The folder is removed first, so the check below shows that the constructor creates it.
        const QString folder = QCoreApplication::applicationDirPath() + "/Профили";
        QDir(folder).removeRecursively();
        std::unique_ptr<ProfileTrace> a;
        std::unique_ptr<ProfileTrace> b;
        QDateTime before;
        // Two traces made within one second share their path.
        do {
            before = QDateTime::currentDateTime();
            a = std::make_unique<ProfileTrace>();
            b = std::make_unique<ProfileTrace>();
        } while (before.toSecsSinceEpoch() != QDateTime::currentDateTime().toSecsSinceEpoch());
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(a->filePath(), b->filePath());
        QCOMPARE(QFileInfo(a->filePath()).absolutePath(), QFileInfo(folder).absoluteFilePath());
        // A fixed stem, the creation time down to seconds, then ".txt".
        const QString expected = "Деталь" + before.toString("_yyyy_MM_dd_HH_mm_ss") + ".txt";
        QCOMPARE(QFileInfo(a->filePath()).fileName(), expected);
    }

    void defaultNameIsSanitised_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("used");
        // Each ".." and separator is dropped, e.g. "../../etc/passwd" leaves "etcpasswd".
        QTest::newRow("climbs out") << "../../etc/passwd" << "etcpasswd";
        QTest::newRow("backslashes") << "..\\..\\x" << "x";
        QTest::newRow("dots between separators") << "./.../." << ".";
        // %-placeholders pass through unchanged.
        QTest::newRow("placeholders stay") << "%2 деталь %3" << "%2 деталь %3";
    }

    void defaultNameIsSanitised()
    {
        QFETCH(QString, typed);
        QFETCH(QString, used);
        QCOMPARE(AbstractTrace::safeFileName(typed), used);
        // The typed name becomes the stem of the default file name.
        settings.default_trace_file_name = typed;
        ProfileTrace trace;
        const QFileInfo info(trace.filePath());
        QCOMPARE(info.absolutePath(), QFileInfo(QCoreApplication::applicationDirPath() + "/Профили").absoluteFilePath());
        // The stem is escaped because it may hold "%" and "." characters.
        const QRegularExpression form("^" + QRegularExpression::escape(used)
                                      + "_\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d\\.txt$");
        QVERIFY2(form.match(info.fileName()).hasMatch(), qPrintable(info.fileName()));
    }

    // Where the program's folder cannot take the folder (an installed program), the
    // settings' data folder is used.
    void defaultFolderFallsBackToDataFolder()
    {
        // A file named blocker sits where the program's folder would be, so no subfolder can be
        // made under it.
        QVERIFY(TestEnvironment::writeFile("blocker", "a file, not a folder"));
        const QString folder = AbstractTrace::defaultTraceFolder(QDir::current().filePath("blocker"));
        // The fallback lies beside the settings file.
        const QString expected = QFileInfo(Settings::filePath()).absolutePath() + "/Профили";
        QCOMPARE(folder, expected);
        QVERIFY(QFileInfo(expected).isDir());
    }

    void contourPointIsConvertedButRawStaysAsReceived()
    {
        ContourTrace trace(CONTOUR);
        QVector<double> point{1000, 50, 2500};
        trace.addPoint(point);
        // addPoint converts the caller's vector in place: the height of 50 becomes 52.5.
        QCOMPARE(point, (QVector<double>{1000, 52.5, 2500}));
        // rawData keeps the point as received; only convertedData and data hold the converted
        // height.
        QCOMPARE(*trace.rawData, (TData{{1000}, {50}, {2500}}));
        QCOMPARE(*trace.convertedData, (TData{{1000}, {52.5}, {2500}}));
        QCOMPARE(*trace.data, (TData{{1000}, {52.5}, {2500}}));
    }

    void profilePointGoesToAllTablesUnchanged()
    {
        ProfileTrace trace;
        // Profile points are not converted; traceLength is the x span, which is 0 for one point
        // and 7 for x = 3 and x = 10.
        addProfilePoints(trace, {3});
        QCOMPARE(*trace.rawData, (TData{{3}, {6}}));
        QCOMPARE(*trace.convertedData, *trace.rawData);
        QCOMPARE(*trace.data, *trace.rawData);
        QCOMPARE(trace.traceLength(), 0.0);
        addProfilePoints(trace, {10});
        QCOMPARE(trace.traceLength(), 7.0);
    }

    void postProcessingAnEmptyTraceReportsZeroPoints()
    {
        ContourTrace trace(CONTOUR);
        timerLines.clear();
        // The handler is restored before the checks, so a failed check does not leave it
        // installed.
        const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
        trace.applyPostProcessing();
        qInstallMessageHandler(previous);
        // Exactly one debug line, a timer message with a zero point count and the elapsed
        // milliseconds.
        QCOMPARE(timerLines.size(), 1);
        QVERIFY2(QRegularExpression("^\\[TIMER\\] Постобработка трассы \\(фильтры, post_processors\\), "
                                    "точек: 0: \\d+ ms$")
                     .match(timerLines.first())
                     .hasMatch(),
                 qPrintable(timerLines.first()));
        // The three columns survive a run on no points.
        QCOMPARE(trace.data->size(), 3);
        QVERIFY(trace.data->first().isEmpty());
    }

    void clearDataKeepsColumnsAndChain()
    {
        ProfileTrace trace;
        addProfilePoints(trace, {0, 1, 2});
        trace.applyPostProcessing();
        const QStringList before = chain(trace);
        // clearData empties every table but keeps the column count and the chain.
        trace.clearData();
        for (const TData *t : {trace.rawData, trace.convertedData, trace.data}) {
            QCOMPARE(t->size(), 2);
            QVERIFY(t->at(0).isEmpty() && t->at(1).isEmpty());
        }
        QCOMPARE(chain(trace), before);
        QCOMPARE(trace.traceLength(), 0.0);
    }

    void postProcessingRunsTheChainOnTheWorkingTable()
    {
        settings.is_disabled_radius_elimination = false;
        ProfileTrace trace;
        addProfilePoints(trace, {3, 1, 2});
        // The default profile chain here is Sort, Split, YZero. x 3, 1, 2 with heights 6, 2, 4 is
        // sorted to heights 2, 4, 6, then the lowest height is moved to 0, giving 0, 2, 4.
        trace.applyPostProcessing();
        // Sorted by x, lowest height moved to 0; raw and converted stay as received.
        QCOMPARE(*trace.data, (TData{{1, 2, 3}, {0, 2, 4}}));
        QCOMPARE(*trace.rawData, (TData{{3, 1, 2}, {6, 2, 4}}));
        QCOMPARE(*trace.convertedData, *trace.rawData);
    }

    // The working table is left unprocessed (in arrival order) on purpose: a crop that
    // recalculates sorts it.
    void cropIgnoresEmptyAndOverlongRanges_data()
    {
        // crop takes a half-open range. Empty, reversed, too-long (7 past 6 points) or negative
        // ranges are ignored; 0..6 is accepted and recalculates.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("recalculates");
        QTest::newRow("empty 3..3") << 3 << 3 << false;
        QTest::newRow("reversed 4..2") << 4 << 2 << false;
        QTest::newRow("beyond the end") << 1 << 7 << false;
        QTest::newRow("negative start") << -1 << 3 << false;
        QTest::newRow("whole trace") << 0 << 6 << true;
    }

    void cropIgnoresEmptyAndOverlongRanges()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, recalculates);
        settings.is_disabled_radius_elimination = false;
        ProfileTrace trace;
        // Points arrive in falling x, so only a recalculation leaves data in ascending order.
        addProfilePoints(trace, {5, 4, 3, 2, 1, 0});
        const TData raw = *trace.rawData;
        trace.crop(from, to);
        // Raw data is the same in every row, because the only accepted range keeps all points.
        QCOMPARE(*trace.rawData, raw);
        const bool sorted = trace.data->at(0) == QVector<double>({0, 1, 2, 3, 4, 5});
        QCOMPARE(sorted, recalculates);
    }

    void cropKeepsHalfOpenRange()
    {
        ContourTrace trace(CONTOUR);
        for (int i = 0; i < 8; ++i) {
            QVector<double> point{double(i), 0, 1000.0 * i};
            trace.addPoint(point);
        }
        // Keeps indices 2, 3 and 4.
        trace.crop(2, 5);
        QCOMPARE(trace.rawData->at(0), (QVector<double>{2, 3, 4}));
        QCOMPARE(trace.rawData->at(2), (QVector<double>{2000, 3000, 4000}));
        QCOMPARE(trace.convertedData->at(0).size(), 3);
        // With zero heights, the converted heights 2, 3, 4 come from the probe readings
        // 2000..4000.
        QCOMPARE(trace.convertedData->at(1), (QVector<double>{2, 3, 4}));
    }

    // A table of another width (a stitched x/height table handed to a contour trace)
    // takes the trace's columns: missing values are 0.
    void setRawDataKeepsTheTraceColumns()
    {
        settings.is_disabled_gauss_filter = false;
        settings.is_disabled_radius_elimination = false;
        ContourTrace trace(CONTOUR);
        // The missing third column is filled with zeros.
        trace.setRawData(TData{{0, 1, 2}, {5, 6, 7}});
        QCOMPARE(*trace.rawData, (TData{{0, 1, 2}, {5, 6, 7}, {0, 0, 0}}));
        // Both switches false leave only Sort and Split, so the working table equals the raw one.
        trace.recalculate();
        QCOMPARE(*trace.data, (TData{{0, 1, 2}, {5, 6, 7}, {0, 0, 0}}));

        ProfileTrace profile;
        // Columns are trimmed to the two x values and the third column is dropped.
        profile.setRawData(TData{{0, 1}, {5, 6, 7}, {9, 9}});
        QCOMPARE(*profile.rawData, (TData{{0, 1}, {5, 6}}));
    }

    void recalculateUsesTheRebuiltChain()
    {
        settings.is_disabled_radius_elimination = false;
        ProfileTrace trace;
        addProfilePoints(trace, {0, 1, 2, 3, 4});
        trace.applyPostProcessing();
        // Settings change after the first run; recalculate keeps a straight line straight.
        settings.preferences.meadian_filter = true;
        settings.preferences.median_filter_value = 3;
        trace.recalculate();
        QCOMPARE(trace.data->at(1), (QVector<double>{0, 2, 4, 6, 8}));
        // Rebuilding by hand picks up the median step, placed between Split and YZero.
        trace.clearPostProcessors();
        trace.initPostProcessors();
        QCOMPARE(chain(trace), (QStringList{"Sort", "Split", "Median3", "YZero"}));
    }

    void headersFollowTheFileFormat()
    {
        // The header is built from the probe values taken from settings at construction.
        settings.needle_pressing = UP;
        settings.tool_head_radius_down = 15.875;
        settings.tool_head_radius_up = 2;
        settings.double_sided_probe_high = 22;
        settings.needle_bias = 0.00001;
        settings.rack_prpendicular = -0.5;
        settings.x_axis_compression_ratio = 1234567;
        settings.y_axis_compression_ratio = 1;
        settings.displacement_coefficient = 0;
        settings.roughness_ratio = 6.2;
        settings.measurement_mode = 2;
        settings.current_controller_name = "Петров";
        ContourTrace contour(CONTOURPROF);
        contour.creationDate = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
        // Numbers are written with TraceFileFormat::number; keys are spelled exactly as here.
        QCOMPARE(contour.header(), QString("trace_type:CONTOURPROF\n"
                                           "needle_pressing:u\n"
                                           "tool_head_radius_down:15.875\n"
                                           "tool_head_radius_up:2\n"
                                           "double_sided_probe_high:22\n"
                                           "needle_bias:1e-05\n"
                                           "rack_perpendicular:-0.5\n"
                                           // Beyond six digits: written so it reads back exactly.
                                           "x_axis_compression_ratio:1234567\n"
                                           "y_axis_compression_ratio:1\n"
                                           "displacement_coefficient:0\n"
                                           "roughness_ratio:6.2\n"
                                           "measurement_mode:2\n"
                                           "controler_name:Петров\n"
                                           "creation_date:05-03-2024 14:07:09\n"));

        settings.current_controller_name.clear();
        ProfileMiniTrace mini;
        mini.speed = 0.25;
        mini.filter = 800;
        mini.tool_head_radius = 2;
        // An invalid date and an empty controller name give empty values.
        mini.creationDate = QDateTime();
        QCOMPARE(mini.header(), QString("trace_type:PROFILE_MINI\n"
                                        "speed:0.25\n"
                                        "filter:800\n"
                                        "tool_head_radius:2\n"
                                        "controler_name:\n"
                                        "creation_date:\n"));
        // A type outside the known ones writes an empty trace type word.
        mini.setType(7);
        QVERIFY(mini.header().startsWith("trace_type:\nspeed:"));
    }

    void chainsFollowTypeAndSettings_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("everyOption");
        QTest::addColumn<int>("pressing");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("profileFilter");
        QTest::addColumn<QStringList>("expected");
        // Radius down is 25 and radius up is 2. For contours, pressing UP switches to Radius2 in
        // mode 0, lowers the Gauss cutoff from 20 to 2 and appends NeedleUp.
        QTest::newRow("contour, defaults")
            << int(CONTOUR) << false << int(DOWN) << 0 << 0
            << QStringList{"Sort", "Split", "Gauss20", "Radius25/1"};
        // Every option adds NonLinearity (CONTOUR only), Median5 and the angle step, in that
        // order, after Split.
        QTest::newRow("contour, every option, pressing up")
            << int(CONTOUR) << true << int(UP) << 0 << 0
            << QStringList{"Sort", "Split", "NonLinearity", "Median5", "Angle 30", "Gauss2", "Radius2/0", "NeedleUp"};
        QTest::newRow("contourprof, every option: no non-linearity")
            << int(CONTOURPROF) << true << int(DOWN) << 0 << 0
            << QStringList{"Sort", "Split", "Median5", "Angle 30", "Gauss20", "Radius25/1"};
        // Measurement mode 1 drops the Gaussian step.
        QTest::newRow("contour, measurement mode 1: no Gaussian step")
            << int(CONTOUR) << false << int(DOWN) << 1 << 0
            << QStringList{"Sort", "Split", "Radius25/1"};
        // Profile types put YZero before the radius step, and pressing UP does not change it.
        QTest::newRow("profile, every option, no profile filter")
            << int(PROFILE) << true << int(DOWN) << 0 << 0
            << QStringList{"Sort", "Split", "Median5", "YZero", "Radius25/1"};
        // Profile filter mode 1 adds the roughness filter and mode 2 the waviness filter; mode 3
        // adds none.
        QTest::newRow("profile, roughness filter")
            << int(PROFILE) << false << int(DOWN) << 0 << 1
            << QStringList{"Sort", "Split", "Roughness2500", "YZero", "Radius25/1"};
        QTest::newRow("profile mini, waviness filter")
            << int(PROFILE_MINI) << false << int(UP) << 0 << 2
            << QStringList{"Sort", "Split", "Waviness2500", "YZero", "Radius25/1"};
        QTest::newRow("profile, filter mode 3 adds no filter")
            << int(PROFILE) << false << int(DOWN) << 0 << 3
            << QStringList{"Sort", "Split", "YZero", "Radius25/1"};
    }

    void chainsFollowTypeAndSettings()
    {
        QFETCH(int, type);
        QFETCH(bool, everyOption);
        QFETCH(int, pressing);
        QFETCH(int, mode);
        QFETCH(int, profileFilter);
        QFETCH(QStringList, expected);
        settings.tool_head_radius_down = 25;
        settings.tool_head_radius_up = 2;
        settings.needle_pressing = pressing;
        settings.measurement_mode = mode;
        settings.preferences.profile_filter_mode = profileFilter;
        settings.preferences.non_linearity = everyOption;
        settings.preferences.meadian_filter = everyOption;
        settings.preferences.median_filter_value = 5;
        settings.preferences.thread_angle_compensation = everyOption;
        settings.preferences.thread_angle_compensation_value = 30;
        std::unique_ptr<AbstractTrace> trace = makeTrace(type);
        // makeTrace builds the kind whose type matches the requested one.
        QCOMPARE(trace->type, type);
        QCOMPARE(chain(*trace), expected);
    }

    void servicingSwitchesTakeTheirStepsOut()
    {
        // Setting these switches to false takes out the Gaussian and radius steps.
        settings.is_disabled_gauss_filter = false;
        settings.is_disabled_radius_elimination = false;
        ContourTrace contour(CONTOUR);
        QCOMPARE(chain(contour), (QStringList{"Sort", "Split"}));
        ProfileTrace profile;
        QCOMPARE(chain(profile), (QStringList{"Sort", "Split", "YZero"}));
    }

    void initTwiceDoublesTheChain()
    {
        ProfileTrace trace;
        // The constructor already built the chain; a second call appends another copy, so callers
        // clear the chain first.
        trace.initPostProcessors();
        QCOMPARE(chain(trace), (QStringList{"Sort", "Split", "YZero", "Radius20/1", "Sort", "Split", "YZero",
                                            "Radius20/1"}));
    }

    void cloneOwnsItsChainAndTables()
    {
        auto source = std::make_unique<ContourTrace>(CONTOURPROF);
        source->setName("a.txt");
        source->tool_head_radius_down = 3;
        for (int i = 0; i < 100; ++i) {
            QVector<double> point{double(i), 1, 0};
            source->addPoint(point);
        }
        source->applyPostProcessing();
        std::unique_ptr<AbstractTrace> copy(source->clone());
        // The clone keeps the dynamic type.
        QVERIFY(dynamic_cast<ContourTrace *>(copy.get()));
        QCOMPARE(copy->name(), QString("a.txt"));
        QCOMPARE(copy->filePath(), source->filePath());
        QCOMPARE(copy->type, int(CONTOURPROF));
        QCOMPARE(copy->creationDate, source->creationDate);
        QCOMPARE(static_cast<ContourTrace *>(copy.get())->tool_head_radius_down, 3.0);
        QCOMPARE(chain(*copy), chain(*source));
        // Every processor in the copy is a new object, not shared with the source.
        for (IDataPostProcessor *p : copy->postProcessors())
            QVERIFY(!source->postProcessors().contains(p));
        // The tables are separate objects.
        QVERIFY(copy->rawData != source->rawData);

        const TData processed = *copy->data;
        // Clearing and destroying the source shows that the copy's chain and recalculation depend
        // on nothing of the source's.
        source->clearPostProcessors();
        source.reset();
        QCOMPARE(chain(*copy).size(), 4);
        copy->recalculate();
        QCOMPARE(*copy->data, processed);
    }
};

ARDENTIX_TEST_MAIN(TestTraceModel)
#include "tst_tracemodel.moc"
