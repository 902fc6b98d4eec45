/*
 * Checks the trace types: ProfileTrace values taken from Settings indices, the cache of filtered
 * profiles, the median and tip-radius steps, ownership and cloning of additional traces, and how
 * consoles and other contour traces pass on probe parameters. The test class holds a reference to
 * the Settings singleton and a copy taken when the object is built. init restores that copy before
 * each test, so settings changed in one test do not reach the next. WatchedTrace counts its
 * destructions through a pointer, so the tests can tell whether a main trace or the caller deleted
 * an additional trace.
 */
#include "TestEnvironment.h"

#include "Console.h"
#include "ContourTrace.h"
#include "ProfileMiniTrace.h"
#include "ProfileTrace.h"
#include "Settings.h"

#include <cmath>
#include <memory>

namespace {

// Values of the profile kind, passed as the second argument of filteredProfile.
constexpr int roughness = 0;
constexpr int waviness = 1;
constexpr int primary = 2;

// Samples one point per unit of x from 0 to length inclusive; for example, sine(4000, 100, 1)
// gives 4001 points.
TData sine(double length, double wavelength, double amplitude)
{
    TData t(2);
    for (double x = 0; x <= length; x += 1) {
        t[0].append(x);
        t[1].append(amplitude * std::sin(2 * M_PI * x / wavelength));
    }
    return t;
}

// Counts its destruction, to see who deletes additional traces.
class WatchedTrace : public ProfileTrace
{
public:
    explicit WatchedTrace(int *deleted)
        : deleted(deleted)
    {
    }
    ~WatchedTrace() override { ++*deleted; }
    // Points to a counter owned by the test, which must outlive the trace.
    int *deleted;
};

} // namespace

class TestTraceTypes : public QObject
{
    Q_OBJECT

private:
    Settings &settings = Settings::instance();
    // Copied before any test function runs, so it holds the settings the tests start from.
    const Settings defaults = Settings::instance();

private slots:
    void init()
    {
        // Runs before each test function and each data row.
        settings = defaults;
    }

    void profileValuesComeFromSettingIndices_data()
    {
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<int>("speedIndex");
        QTest::addColumn<double>("filter");
        QTest::addColumn<double>("speed");
        // Filter index 1 maps to 2500 and speed index 0 maps to 0.25.
        QTest::newRow("1, 0") << 1 << 0 << 2500.0 << 0.25;
        QTest::newRow("4, 3") << 4 << 3 << 80.0 << 2.0;
        // Indices past the tables or below zero give the same values as the first row, 2500 and
        // 0.25.
        QTest::newRow("past the tables: defaults") << 5 << 4 << 2500.0 << 0.25;
        QTest::newRow("negative: defaults") << -1 << -1 << 2500.0 << 0.25;
    }

    void profileValuesComeFromSettingIndices()
    {
        QFETCH(int, filterIndex);
        QFETCH(int, speedIndex);
        QFETCH(double, filter);
        QFETCH(double, speed);
        settings.spinbox_filter_length_index = filterIndex;
        settings.current_speed = speedIndex;
        settings.tool_head_radius_down = 2;
        settings.preferences.meadian_filter = true;
        settings.preferences.median_filter_value = 7;
        ProfileTrace trace;
        QCOMPARE(trace.type, int(PROFILE));
        QCOMPARE(trace.filter, filter);
        QCOMPARE(trace.speed, speed);
        QCOMPARE(trace.tool_head_radius, 2.0);
        QVERIFY(trace.medianFilterEnabled);
        QCOMPARE(trace.medianFilterValue, 7);
    }

    void filteredProfileIsCachedUntilCleared()
    {
        ProfileTrace trace;
        trace.setRawData(sine(4000, 100, 1));
        // filteredProfile returns a reference into the trace's cache.
        const TData *first = &trace.filteredProfile(800, roughness, 0);
        const TData before = *first;
        QVERIFY(!before.isEmpty() && !before[0].isEmpty());
        // New raw data does not invalidate the cache: the same table, at the same address, comes
        // back until clearProfileCache.
        trace.setRawData(sine(4000, 100, 3));
        QCOMPARE(&trace.filteredProfile(800, roughness, 0), first);
        QCOMPARE(trace.filteredProfile(800, roughness, 0), before);
        trace.clearProfileCache();
        QVERIFY(trace.filteredProfile(800, roughness, 0) != before);
    }

    // 800 and 80 share their short cut-off, and the long one is always the trace's own.
    void cutoffArgumentOnlyChoosesShortCutoff()
    {
        ProfileTrace trace;
        trace.filter = 800;
        trace.setRawData(sine(4000, 30, 1));
        QCOMPARE(trace.filteredProfile(80, roughness, 0), trace.filteredProfile(800, roughness, 0));
        QVERIFY(trace.filteredProfile(250, roughness, 0) != trace.filteredProfile(800, roughness, 0));
        // For the primary profile the cut-off plays no part: 80 and 2500 give the very same cached
        // table.
        QCOMPARE(&trace.filteredProfile(80, primary, 0), &trace.filteredProfile(2500, primary, 0));
    }

    // The waviness profile is the mean line at the cut-off: a wave of five cut-offs
    // keeps at least 95 % of its amplitude.
    void wavinessProfileKeepsLongWaves()
    {
        ProfileTrace trace;
        trace.tool_head_radius = 0;
        // The wave is 1250 long, five times the 250 cut-off, while the 25-long ripple is a tenth
        // of it and should be filtered out.
        TData raw = sine(10000, 5 * 250, 10);
        const TData ripple = sine(10000, 25, 1);
        for (int i = 0; i < raw[1].size(); ++i)
            raw[1][i] += ripple[1][i];
        trace.setRawData(raw);
        const TData &w = trace.filteredProfile(250, waviness, 0);
        // The waviness profile starts half a cut-off (125) into the 10000-long trace and ends half
        // a cut-off before its end, at 9875.
        QCOMPARE(w[0].first(), 125.0);
        QCOMPARE(w[0].last(), 10000 - 125.0);
        double top = 0;
        for (double z : w[1])
            top = std::max(top, std::abs(z));
        // The peak must lie between 9.5 and 10: at least 95 % of the amplitude 10 kept, and
        // nothing gained.
        QVERIFY2(top >= 9.5 && top <= 10, qPrintable(QString::number(top)));
    }

    void medianStepFollowsTheTraceNotTheSetting()
    {
        // The setting is on, yet the trace's own flag decides, as the two calls below show.
        settings.preferences.meadian_filter = true;
        ProfileTrace trace;
        trace.tool_head_radius = 0;
        trace.setRawData(TData{{0, 1, 2, 3, 4}, {0, 0, 9, 0, 0}});
        trace.medianFilterEnabled = false;
        // With the median step off, the single spike of 9 survives.
        QCOMPARE(trace.filteredProfile(80, primary, 0)[1], (QVector<double>{0, 0, 9, 0, 0}));
        // Cleared so the second call recomputes instead of returning the cached table.
        trace.clearProfileCache();
        trace.medianFilterEnabled = true;
        trace.medianFilterValue = 3;
        // A window of 3 removes the single spike: the median of {0, 9, 0} is 0.
        QCOMPARE(trace.filteredProfile(80, primary, 0)[1], (QVector<double>{0, 0, 0, 0, 0}));
    }

    void primaryProfileRemovesTipRadius()
    {
        ProfileTrace trace;
        trace.tool_head_radius = 2;
        trace.setRawData(TData{{0, 1, 2, 3, 4, 5}, {0, 0, 0, 0, 0, 0}});
        // Flat zero heights with a radius of 2 come back as -2 everywhere.
        QCOMPARE(trace.filteredProfile(80, primary, 0)[1], QVector<double>(6, -2));
    }

    void profileLengthCountsMirroredPeriods()
    {
        ProfileTrace trace;
        trace.setRawData(TData{{0, 1, 2, 3, 4}, {0, 1, 0, 1, 0}});
        // Five points from x 0 to 4 give a length of 4; with the third argument at 1 it becomes
        // 12, three times 4.
        QCOMPARE(trace.filteredProfileLength(80, primary, 0), 4.0);
        QCOMPARE(trace.filteredProfileLength(80, primary, 1), 12.0);
        ProfileTrace empty;
        // A trace without data gives 0 for any kind and any third argument.
        QCOMPARE(empty.filteredProfileLength(2500, roughness, 0), 0.0);
        QCOMPARE(empty.filteredProfileLength(2500, primary, 2), 0.0);
    }

    // A profile handed out by reference stays where it is while other profiles are
    // added, also after the trace has been cloned and the clone deleted.
    void profileReferencesSurviveCloning()
    {
        auto trace = std::make_unique<ProfileTrace>();
        trace->setRawData(sine(3000, 50, 1));
        const TData &r = trace->filteredProfile(800, roughness, 0);
        const TData kept = r;
        std::unique_ptr<AbstractTrace> copy(trace->clone());
        // These calls add tables for another third argument, another cut-off and another kind;
        // none of them may move the first table.
        trace->filteredProfile(800, roughness, 1);
        trace->filteredProfile(250, roughness, 0);
        trace->filteredProfile(800, waviness, 0);
        copy.reset();
        QCOMPARE(&trace->filteredProfile(800, roughness, 0), &r);
        QCOMPARE(r, kept);
    }

    void additionalTracesAttachAndDetach()
    {
        int deleted = 0;
        ProfileTrace main;
        main.setFilePath("/data/main.txt");
        auto *a = new WatchedTrace(&deleted);
        auto *b = new WatchedTrace(&deleted);
        auto *c = new WatchedTrace(&deleted);
        b->setType(ADDITIONAL_TRACE);
        // Adding sets mainTrace and the file path of each trace, but keeps the type each one
        // already had.
        for (ProfileTrace *t : {a, b, c})
            main.addAdditionalTrace(t);
        QCOMPARE(b->mainTrace, &main);
        QCOMPARE(b->filePath(), QString("/data/main.txt"));
        QCOMPARE(b->type, int(ADDITIONAL_TRACE));
        QCOMPARE(a->type, int(PROFILE));

        // An id that no attached trace has is ignored.
        main.removeAdditionalTrace(-5);
        QCOMPARE(main.additionalTraces, (QVector<ProfileTrace *>{a, b, c}));
        // Removing by id detaches without deleting, and leaves mainTrace pointing at the former
        // main trace.
        main.removeAdditionalTrace(b->id);
        QCOMPARE(main.additionalTraces, (QVector<ProfileTrace *>{a, c}));
        QCOMPARE(b->mainTrace, &main);
        QCOMPARE(deleted, 0);
        // After detaching, the caller owns b and must delete it.
        delete b;
        QCOMPARE(deleted, 1);
    }

    void mainTraceDeletesOnlyAttachedTraces()
    {
        int deleted = 0;
        auto main = std::make_unique<ProfileTrace>();
        auto *attached = new WatchedTrace(&deleted);
        std::unique_ptr<WatchedTrace> detached(new WatchedTrace(&deleted));
        main->addAdditionalTrace(attached);
        main->addAdditionalTrace(detached.get());
        main->removeAdditionalTrace(detached->id);
        main.reset();
        // Only the trace still attached is deleted with the main trace; the detached one stays
        // with its unique_ptr.
        QCOMPARE(deleted, 1);
        detached.reset();
        QCOMPARE(deleted, 2);
    }

    // The copies of the additional traces belong to the copy of the main trace.
    void cloneOfMainTraceOwnsCopiesAttachedToIt()
    {
        auto source = std::make_unique<ProfileTrace>();
        source->level = 1.5;
        source->filter = 800;
        source->paramValues["Ra"] = "0.5 мкм";
        source->histogram = TData{{1, 2}, {50, 50}};
        auto *extra = new ProfileTrace;
        QVector<double> point{1, 2};
        extra->addPoint(point);
        source->addAdditionalTrace(extra);

        // clone returns an AbstractTrace pointer; the static_cast relies on source being a
        // ProfileTrace.
        std::unique_ptr<ProfileTrace> copy(static_cast<ProfileTrace *>(source->clone()));
        QCOMPARE(copy->additionalTraces.size(), 1);
        ProfileTrace *copied = copy->additionalTraces.first();
        QVERIFY(copied != extra);
        // The copy is a new object that keeps the original id and points at the new main trace.
        QCOMPARE(copied->id, extra->id);
        QCOMPARE(copied->mainTrace, copy.get());
        QCOMPARE(copy->level, 1.5);
        QCOMPARE(copy->filter, 800.0);
        QCOMPARE(copy->paramValues.value("Ra"), QString("0.5 мкм"));
        QCOMPARE(copy->histogram, source->histogram);

        // The copy's data and its link to its main trace stay valid after the source and its
        // additional trace are deleted.
        source.reset();
        // The point {1, 2} was stored as an x column and a height column.
        QCOMPARE(*copied->rawData, (TData{{1}, {2}}));
        QCOMPARE(copied->mainTrace, copy.get());
    }

    void miniTraceClonesAsMiniTrace()
    {
        ProfileMiniTrace mini;
        QCOMPARE(mini.type, int(PROFILE_MINI));
        std::unique_ptr<AbstractTrace> copy(mini.clone());
        // The clone keeps the dynamic type, not just the PROFILE_MINI type value.
        QVERIFY(dynamic_cast<ProfileMiniTrace *>(copy.get()));
        QCOMPARE(copy->type, int(PROFILE_MINI));
    }

    void consolesGiveTheirProbeValues()
    {
        Console console;
        console.tool_head_radius_down = 3;
        console.tool_head_radius_up = 4;
        console.double_sided_probe_high = 5;
        console.needle_bias = 6;
        console.roughness_ratio = 7;
        console.displacement_coefficient = 8;

        ProfileTrace profile;
        profile.setConsole(console);
        // A profile trace takes only the down radius from the console.
        QCOMPARE(profile.tool_head_radius, 3.0);

        ContourTrace contour(CONTOUR);
        contour.rack_perpendicular = 1;
        contour.setConsole(console);
        QCOMPARE(contour.tool_head_radius_down, 3.0);
        QCOMPARE(contour.tool_head_radius_up, 4.0);
        QCOMPARE(contour.double_sided_probe_high, 5.0);
        QCOMPARE(contour.needle_bias, 6.0);
        QCOMPARE(contour.roughness_ratio, 7.0);
        QCOMPARE(contour.displacement_coefficient, 8.0);
        // rack_perpendicular is not among the console's values, so it keeps its own 1.
        QCOMPARE(contour.rack_perpendicular, 1.0);

        ContourTrace other(CONTOURPROF);
        other.x_axis_compression_ratio = 2;
        other.measurement_mode = 3;
        other.needle_pressing = UP;
        QVector<double> point{1, 2, 3};
        other.addPoint(point);
        // Copies the probe parameters of the CONTOURPROF trace, but the target keeps its CONTOUR
        // type and gets none of the other trace's points.
        contour.copyProbeParameters(other);
        QCOMPARE(contour.x_axis_compression_ratio, 2.0);
        QCOMPARE(contour.measurement_mode, 3);
        QCOMPARE(contour.needle_pressing, int(UP));
        QCOMPARE(contour.tool_head_radius_down, other.tool_head_radius_down);
        QCOMPARE(contour.type, int(CONTOUR));
        QVERIFY(contour.rawData->first().isEmpty());
    }
};

ARDENTIX_TEST_MAIN(TestTraceTypes)
#include "tst_tracetypes.moc"
