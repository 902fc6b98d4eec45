#pragma once

#include "AbstractTrace.h"

#include <QMap>

// A profilometer trace (type PROFILE, or ADDITIONAL_TRACE for the repeated measurements
// attached to a main trace): two columns, x and height. It owns its additional traces
// and builds on demand the filtered profiles the surface parameters are computed on.
// The profiles and the additional traces are used on the GUI thread only (a trace file
// reader attaches additional traces on its worker before the read is announced done).
class ProfileTrace : public AbstractTrace
{
public:
    ProfileTrace();
    // Deep copy; the copy owns clones of the additional traces, attached to the copy.
    ProfileTrace(const ProfileTrace &other);
    ~ProfileTrace() override;

    AbstractTrace *clone() const override;
    void setConsole(const Console &console) override;
    QString specificHeader() const override;
    void addSpecificPostProcessors() override;

    // Takes ownership, sets its mainTrace and gives it this trace's file path.
    void addAdditionalTrace(ProfileTrace *additional);
    // Detaches (does not delete) the additional trace with that id.
    void removeAdditionalTrace(int id);
    void clearProfileCache();

    // The roughness (kind 0), waviness (1) or primary (2) profile built from the raw
    // table, extended by `periods` mirrored copies on each side; cached per kind,
    // periods and cut-off until clearProfileCache. The reference stays valid until then.
    const TData &filteredProfile(double cutoff, int kind, int periods);
    // Last x minus first x of that profile; 0 when it is not a usable profile.
    double filteredProfileLength(double cutoff, int kind, int periods);

    QMap<QString, QString> paramValues;
    QVector<ProfileTrace *> additionalTraces;
    ProfileTrace *mainTrace = nullptr;
    double speed = 0;
    double filter = 0;
    double level = 0;
    int medianFilterValue = 0;
    bool medianFilterEnabled = false;
    double tool_head_radius = 0;
    QMap<int, QMap<double, TData>> roughnessCache;
    QMap<int, QMap<double, TData>> wavinessCache;
    QMap<int, TData> primaryCache;
    TData histogram;
};
