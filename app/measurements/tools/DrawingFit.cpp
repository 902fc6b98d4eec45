#include "DrawingFit.h"

#include <QDebug>

#include <cmath>

DrawingFit::DrawingFit(Target &target, double unitFactor)
    : m_target(target)
    , m_firstStep(unitFactor)
    , m_smallestStep(0.001 * unitFactor)
    , m_settledCost(0.1 * unitFactor * unitFactor)
{
}

void DrawingFit::fitAlong(double ux, double uy)
{
    double step = m_firstStep;
    double current = m_target.cost();
    // Equal costs halve the step; a non-finite cost compares false and halves it too.
    for (int moves = 0; moves < maxMovesPerSearch; ++moves) {
        m_target.moveBy(ux * step, uy * step);
        const double forward = m_target.cost();
        m_target.moveBy(-2 * ux * step, -2 * uy * step);
        const double backward = m_target.cost();
        m_target.moveBy(ux * step, uy * step);
        if (current > forward && forward < backward) {
            m_target.moveBy(ux * step, uy * step);
            current = forward;
        } else if (forward > backward && current > backward) {
            m_target.moveBy(-ux * step, -uy * step);
            current = backward;
        } else {
            step /= 2;
            if (step <= m_smallestStep)
                break;
        }
    }
    qDebug() << (uy != 0 ? "Error after vertical guess" : "Error after horizontal guess") << current;
}

void DrawingFit::fitTranslation()
{
    qDebug() << "Before calculating" << m_target.cost();
    fitAlong(0, 1);
    fitAlong(1, 0);
}

void DrawingFit::fitRotation()
{
    double step = firstRotationStep;
    double current = m_target.cost();
    for (int moves = 0; moves < maxMovesPerSearch && step >= smallestRotationStep; ++moves) {
        m_target.rotateBy(step);
        const double plus = m_target.cost();
        m_target.rotateBy(-2 * step);
        const double minus = m_target.cost();
        m_target.rotateBy(step);
        if (current > plus && plus < minus) {
            m_target.rotateBy(step);
            current = plus;
        } else if (plus > minus && current > minus) {
            m_target.rotateBy(-step);
            current = minus;
        } else {
            step /= 2;
        }
    }
    qDebug() << "Error after rotation guess" << current;
}

void DrawingFit::fitDrawing()
{
    double old = m_target.cost();
    for (m_passes = 1; m_passes <= maxPasses; ++m_passes) {
        fitTranslation();
        fitRotation();
        const double now = m_target.cost();
        qDebug() << "New distance: " << now << " old distance: " << old;
        if (afterPass && !afterPass())
            return;
        if (!std::isfinite(now) || std::abs(now - old) < m_settledCost)
            return;
        old = now;
    }
    m_passes = maxPasses;
}
