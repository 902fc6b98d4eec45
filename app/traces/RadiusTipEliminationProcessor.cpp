/*
 * Chain step that hands a valid profile to eliminateTipRadius with the radius and mode fixed at
 * construction; other tables stay as they are.
 */
#include "RadiusTipEliminationProcessor.h"

#include "ProfileTransforms.h"
#include "TipRadius.h"

RadiusTipEliminationProcessor::RadiusTipEliminationProcessor(double radius, int mode)
    : IDataPostProcessor(QStringLiteral("RadiusTipEliminationProcessor: "))
    , radius(radius)
    , mode(mode)
{
}

void RadiusTipEliminationProcessor::process(TData &data)
{
    if (!Algos::isValidProfile(data))
        return;
    Algos::eliminateTipRadius(data, radius, mode);
}

IDataPostProcessor *RadiusTipEliminationProcessor::clone() const
{
    return new RadiusTipEliminationProcessor(radius, mode);
}
