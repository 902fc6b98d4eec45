#pragma once

#include <functional>

// The search for the place of a drawing on a profile: steps of translation, then of
// rotation, each halved when neither direction lowers the cost, in passes until the cost
// settles. Lengths are in the display unit; unitFactor is one millimetre in it, so the
// search lands at the same place in every unit.
class DrawingFit
{
public:
    // What the search moves and weighs.
    class Target
    {
    public:
        virtual ~Target() = default;
        virtual void moveBy(double dx, double dy) = 0;
        // Counter-clockwise, radians, about the drawing's own origin.
        virtual void rotateBy(double angle) = 0;
        virtual double cost() = 0;
    };

    static constexpr int maxPasses = 100;
    static constexpr int maxMovesPerSearch = 10000;
    static constexpr double firstRotationStep = 0.08726646259971647; // 5 degrees
    static constexpr double smallestRotationStep = 0.001;

    DrawingFit(Target &target, double unitFactor);

    // Called after each pass; returning false ends the search at once, without touching
    // the target again (it may be gone).
    std::function<bool()> afterPass;

    void fitDrawing();
    void fitTranslation();
    void fitRotation();

    int passes() const { return m_passes; }

private:
    // One coordinate direction: moves by +step or -step while that lowers the cost.
    void fitAlong(double ux, double uy);

    Target &m_target;
    double m_firstStep;
    double m_smallestStep;
    double m_settledCost;
    int m_passes = 0;
};
