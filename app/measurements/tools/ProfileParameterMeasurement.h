#pragma once

#include "RoughnessMeasurement.h"

// Any parameter of the parameter table by its name, on the profile of the row's kind; the
// cut-off follows the Ra of the same profile.
class ProfileParameterMeasurement : public RoughnessMeasurement
{
    Q_OBJECT
public:
    ProfileParameterMeasurement(Plot *plot, const QString &parameterName);
    double valueForCutoff(const TData &profile, double cutoff) override;
    TData filterProfile(const TData &profile, double lc, double ls) override;
    QString cutoffCaption() const override;
    double cutoffForValue(double) override { return mCutoff; }
    QString unitText() const override;

private:
    QString mParameterName;
    int mProfileKind = 0;
    double mCutoff = 800;
};
