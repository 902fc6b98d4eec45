/*
 * Profilometer trace. The constructor takes speed, filter cut-off, median filter and tip radius
 * from the settings. The chain gets an optional roughness or waviness filter, a height-zeroing
 * step and an optional tip-radius step. filteredProfile builds cached profiles straight from the
 * raw table. The copy constructor deep-copies the caches and the additional traces, and points
 * each clone at the new main trace.
 */
#include "ProfileTrace.h"

#include "Console.h"
#include "Constants.h"
#include "FilterRoughnessProfileProcessor.h"
#include "FilterWaveProfileProcessor.h"
#include "GaussFilter.h"
#include "ProfileTransforms.h"
#include "RadiusTipEliminationProcessor.h"
#include "Settings.h"
#include "TraceFileFormat.h"
#include "TipRadius.h"
#include "YZeronator.h"

#include <cfloat>

namespace {

// Profile kinds as the parameter table numbers them.
constexpr int roughnessKind = 0;
constexpr int wavinessKind = 1;

// Table entries a hand-edited settings file may point past fall back to the defaults.
constexpr int defaultFilterIndex = 1;
constexpr int defaultSpeedIndex = 0;

// An index outside the table falls back to defaultIndex, and if that is also outside,
// QVector::value gives 0. For example, filter index 9 in a 3-entry table picks entry 1.
double tableValue(const QVector<double> &table, int index, int defaultIndex)
{
    return table.value(index >= 0 && index < table.size() ? index : defaultIndex);
}

// A copy that shares no map node with the source, so that neither trace detaches its
// maps later and moves the profiles that filteredProfile handed out by reference.
template <typename Key, typename Value>
QMap<Key, Value> unsharedCopy(const QMap<Key, Value> &source)
{
    // Inserting the entries one by one builds fresh nodes instead of sharing the source's data.
    QMap<Key, Value> copy;
    for (auto it = source.cbegin(); it != source.cend(); ++it)
        copy.insert(it.key(), it.value());
    return copy;
}

QMap<int, QMap<double, TData>> unsharedCopy(const QMap<int, QMap<double, TData>> &source)
{
    QMap<int, QMap<double, TData>> copy;
    for (auto it = source.cbegin(); it != source.cend(); ++it)
        copy.insert(it.key(), unsharedCopy(it.value()));
    return copy;
}

QString number(double value)
{
    // Header values read back exactly, like the rows.
    return TraceFileFormat::number(value);
}

} // namespace

ProfileTrace::ProfileTrace()
    : AbstractTrace(2)
{
    setType(PROFILE);
    const Settings &s = Settings::instance();
    medianFilterEnabled = s.preferences.meadian_filter;
    medianFilterValue = s.preferences.median_filter_value;
    filter = tableValue(filterCutoffs, s.spinbox_filter_length_index, defaultFilterIndex);
    speed = tableValue(traceSpeeds, s.current_speed, defaultSpeedIndex);
    tool_head_radius = s.tool_head_radius_down;
    // Runs last, after the fields that addSpecificPostProcessors passes to its steps have been
    // set.
    initPostProcessors();
}

ProfileTrace::ProfileTrace(const ProfileTrace &other)
    : AbstractTrace(other)
    , paramValues(other.paramValues)
    , mainTrace(other.mainTrace)
    , speed(other.speed)
    , filter(other.filter)
    , level(other.level)
    , medianFilterValue(other.medianFilterValue)
    , medianFilterEnabled(other.medianFilterEnabled)
    , tool_head_radius(other.tool_head_radius)
    , roughnessCache(unsharedCopy(other.roughnessCache))
    , wavinessCache(unsharedCopy(other.wavinessCache))
    , primaryCache(unsharedCopy(other.primaryCache))
    , histogram(other.histogram)
{
    // Each additional trace is cloned, and the clone is pointed at this copy rather than at the
    // original's main trace.
    for (const ProfileTrace *additional : other.additionalTraces) {
        auto *copy = static_cast<ProfileTrace *>(additional->clone());
        copy->mainTrace = this;
        additionalTraces.append(copy);
    }
}

ProfileTrace::~ProfileTrace()
{
    // The additional traces are owned here; one taken out by removeAdditionalTrace is not deleted.
    qDeleteAll(additionalTraces);
}

AbstractTrace *ProfileTrace::clone() const
{
    return new ProfileTrace(*this);
}

void ProfileTrace::setConsole(const Console &console)
{
    tool_head_radius = console.tool_head_radius_down;
}

QString ProfileTrace::specificHeader() const
{
    // One key:value line per field, each ended by a newline.
    return QStringLiteral("speed:") + number(speed) + QStringLiteral("\nfilter:") + number(filter)
         + QStringLiteral("\ntool_head_radius:") + number(tool_head_radius) + QLatin1Char('\n');
}

void ProfileTrace::addSpecificPostProcessors()
{
    const Settings &s = Settings::instance();
    const int mode = s.preferences.profile_filter_mode;
    // Mode 1 adds the roughness filter, mode 2 the waviness filter, and any other value neither.
    if (mode == 1)
        addPostProcessor(new FilterRoughnessProfileProcessor(filter));
    else if (mode == 2)
        addPostProcessor(new FilterWaveProfileProcessor(filter));
    addPostProcessor(new YZeronator);
    // The setting switches the step on when true, whatever its name says.
    if (s.is_disabled_radius_elimination)
        addPostProcessor(new RadiusTipEliminationProcessor(tool_head_radius, 1));
}

void ProfileTrace::addAdditionalTrace(ProfileTrace *additional)
{
    if (!additional)
        return;
    additional->mainTrace = this;
    additional->setFilePath(filePath());
    additionalTraces.append(additional);
}

void ProfileTrace::removeAdditionalTrace(int id)
{
    for (int i = 0; i < additionalTraces.size(); ++i) {
        if (additionalTraces[i]->id == id) {
            // Only the first trace with that id is removed, and the caller takes over its
            // ownership.
            additionalTraces.remove(i);
            return;
        }
    }
}

void ProfileTrace::clearProfileCache()
{
    // Drops every cached profile: the next filteredProfile call builds afresh, and references
    // handed out before become invalid.
    roughnessCache.clear();
    wavinessCache.clear();
    primaryCache.clear();
}

const TData &ProfileTrace::filteredProfile(double cutoff, int kind, int periods)
{
    TData *entry = nullptr;
    if (kind == roughnessKind || kind == wavinessKind) {
        // Roughness and waviness are keyed by periods and then by cut-off; the primary profile is
        // keyed by periods only, so its cut-off is ignored.
        QMap<double, TData> &byCutoff = (kind == roughnessKind ? roughnessCache : wavinessCache)[periods];
        const auto it = byCutoff.find(cutoff);
        if (it != byCutoff.end())
            return *it;
        // The empty entry is inserted before building; QMap nodes do not move on later inserts, so
        // the pointer stays valid.
        entry = &byCutoff[cutoff];
    } else {
        const auto it = primaryCache.find(periods);
        if (it != primaryCache.end())
            return *it;
        entry = &primaryCache[periods];
    }

    // Built from the raw table: the trace's own chain plays no part here.
    TData t = Algos::splitDuplicateX(rawDataSnapshot());
    t = Algos::extendByMirroring(t, periods);
    if (medianFilterEnabled)
        Algos::medianFilter(medianFilterValue, &t);
    if (kind == roughnessKind)
        t = Algos::gaussFilter(t, filter, FilterRoughnessProfileProcessor::shortCutoffFor(cutoff));
    else if (kind == wavinessKind)
        t = Algos::gaussFilter(t, DBL_MAX, cutoff); // the Gaussian mean line at the cut-off
    // Mode 1, the lower envelope, applies to every kind, including primary.
    Algos::eliminateTipRadius(t, tool_head_radius, 1);
    *entry = std::move(t);
    return *entry;
}

double ProfileTrace::filteredProfileLength(double cutoff, int kind, int periods)
{
    const TData &profile = filteredProfile(cutoff, kind, periods);
    // For example, a profile whose x runs from 100 to 4100 gives 4000.
    if (profile.size() < 2 || profile[0].isEmpty() || profile[0].size() != profile[1].size())
        return 0;
    return profile[0].last() - profile[0].first();
}
