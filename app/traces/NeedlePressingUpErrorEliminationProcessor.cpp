/*
 * Chain step that adds two fixed offsets to every point of a valid profile: the needle bias to x
 * and the probe height to the heights.
 */
#include "NeedlePressingUpErrorEliminationProcessor.h"

#include "ProfileTransforms.h"

NeedlePressingUpErrorEliminationProcessor::NeedlePressingUpErrorEliminationProcessor(
        double needleBias, double doubleSidedProbeHigh)
    : IDataPostProcessor(QStringLiteral("NeedlePressingUpErrorEliminationProcessor: "))
    , m_needleBias(needleBias)
    , m_doubleSidedProbeHigh(doubleSidedProbeHigh)
{
}

void NeedlePressingUpErrorEliminationProcessor::process(TData &data)
{
    if (!Algos::isValidProfile(data))
        return;
    QVector<double> &x = data[0];
    QVector<double> &z = data[1];
    for (int i = 0; i < x.size(); ++i) {
        // The offsets are given in mm, and ×1000 turns them into µm, so a bias of 0.05 shifts each
        // x by 50.
        x[i] += m_needleBias * 1000;
        z[i] += m_doubleSidedProbeHigh * 1000;
    }
}

IDataPostProcessor *NeedlePressingUpErrorEliminationProcessor::clone() const
{
    return new NeedlePressingUpErrorEliminationProcessor(m_needleBias, m_doubleSidedProbeHigh);
}
