#pragma once

#include "ExtraArgs.h"

#include <QString>
#include <QStringList>
#include <QVector>

class ProfileTrace;

// Computes the surface-texture parameters of a profile trace on its filtered profiles and
// stores their texts in ProfileTrace::paramValues. With additional traces a text is the
// mean over the main and every additional trace with its spread.
//
// Threads: a calculator and the traces it is given belong to one thread at a time; a
// worker uses a calculator of its own on copies of the traces, with the names of the
// parameters passed in (the settings are the GUI thread's).
//
// The bearing-ratio curve of the main trace is kept from the last updateBearingCurve (or
// calculateAllParams); the additional traces' curves and histograms are their own.
class TraceParamsCalculator
{
public:
    // The bearing-ratio curve of the trace's roughness profile, used by Rk, Rpk, Rvk, Mr1
    // and Mr2 from now on.
    void updateBearingCurve(ProfileTrace *trace);
    // The histogram of the trace's roughness profile at the density of the settings; the
    // next calculateParam replaces it with the trace's own histogram.
    void updateHistogram(ProfileTrace *trace);

    // Text of one parameter, also stored in the trace. "Недостаточная длина измерения" (not
    // stored) when the filtered profile stays no longer than the cut-off with two mirrored
    // copies on each side. Empty (nothing stored) for a null trace or a name the parameter
    // table does not know.
    QString calculateParam(ProfileTrace *trace, const QString &name);
    // Rebuilds the bearing-ratio curve and replaces the trace's values by the texts of the
    // enabled parameters of the settings.
    void calculateAllParams(ProfileTrace *trace);
    // The same with these parameter names in place of the settings' enabled ones.
    void calculateAllParams(ProfileTrace *trace, const QStringList &names);
    // The enabled parameters of the settings, in their order.
    static QStringList enabledParamNames();
    // Refreshes Dp, which follows the section level, when the trace shows it.
    void calculateAllVisibleParams(ProfileTrace *trace);

    const ExtraArgs &extraArgs() const { return args; }

    // "0.512" for one value; "mean±deviation(relative%)" for several, the deviation over
    // the number of values and without the relative part when the mean is 0.
    static QString valueText(const QVector<double> &values);

    static const QString tooShortText;

private:
    ExtraArgs args;
};
