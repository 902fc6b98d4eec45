/*
 * Chain step that scales x by the cosine of a fixed angle and leaves the heights alone.
 */
#include "ThreadAngleCompensationProcessor.h"

#include "ProfileTransforms.h"

#include <cmath>

ThreadAngleCompensationProcessor::ThreadAngleCompensationProcessor(double angle)
    : IDataPostProcessor(QStringLiteral("Angle ") + QString::number(angle, 'g', 6))
    , m_angle(angle)
{
}

void ThreadAngleCompensationProcessor::process(TData &data)
{
    if (!Algos::isValidProfile(data))
        return;
    // 0.017453292519943295 is π/180 and turns degrees into radians; at 30° every x shrinks by a
    // factor of about 0.866.
    const double c = std::cos(m_angle * 0.017453292519943295);
    for (double &x : data[0])
        x *= c;
}

IDataPostProcessor *ThreadAngleCompensationProcessor::clone() const
{
    return new ThreadAngleCompensationProcessor(m_angle);
}
