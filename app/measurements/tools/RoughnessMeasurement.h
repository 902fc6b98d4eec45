#pragma once

#include "Types.h"
#include "ValueMeasurement.h"

#include <QVector>

class AbstractTrace;

// A surface-texture parameter of one selected range at the cut-off the selected standard
// proposes for the result itself: the range is filtered and evaluated at 800 µm, then at
// each cut-off the result proposes, until a proposal repeats. Every pass starts from the
// range's own (primary) profile. Drawn as a dimension line over the range with the value.
class RoughnessMeasurement : public ValueMeasurement
{
    Q_OBJECT
public:
    RoughnessMeasurement(int type, Plot *plot, const QString &name, int rangesRequired);
    ~RoughnessMeasurement() override;

    QString valueText() const override;
    void recalculate() override;
    QString groupName() const override { return QStringLiteral("Параметры профиля"); }

    // The parameter of a filtered profile (µm) at a sampling length.
    virtual double valueForCutoff(const TData &profile, double cutoff) = 0;
    virtual TData filterProfile(const TData &profile, double lc, double ls);
    virtual QString cutoffCaption() const { return QStringLiteral("Отсечка шага"); }
    virtual double cutoffForValue(double value) = 0;
    virtual QString unitText() const { return QStringLiteral("мкм"); }

    // The cut-off of the last computation and the profile its last pass evaluated.
    double proposedCutoff() const { return mCutoff; }
    int passCount() const { return mPasses; }
    const TData &lastFilteredProfile() const { return mLastFiltered; }
    QString resultText() const { return mResultText; }

protected:
    QString finishLogLine() const override { return QStringLiteral("Finished"); }
    // The trace drawn by the curve of segment 0: curve i of the plot draws trace i.
    AbstractTrace *traceOfRange(const QVector<AbstractTrace *> &traces) const;

private:
    QCPItemLine *mExtension1;
    QCPItemLine *mExtension2;
    QCPItemLine *mDimension;
    double mCutoff = 800;
    int mPasses = 0;
    TData mLastFiltered;
    QString mResultText;
};
