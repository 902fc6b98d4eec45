/*
 * Maps tool codes to creator functions in two tables, one for press-built tools and one for
 * coefficient-built lines, and calls the matching creator on request; the caller owns the returned
 * tool.
 */
#include "MeasurementFactory.h"

#include "ComparePlaneDXF.h"
#include "Measurement.h"

#include <QDebug>

void MeasurementFactory::add(E_MEASUREMENTS code, Creator creator)
{
    // insert replaces any earlier creator for the same code, so the last registration wins.
    mCreators.insert(int(code), std::move(creator));
}

void MeasurementFactory::addLine(E_MEASUREMENTS code, LineCreator creator)
{
    mLineCreators.insert(int(code), std::move(creator));
}

Measurement *MeasurementFactory::create(E_MEASUREMENTS code, const ToolArguments &arguments) const
{
    // NONE gives null quietly, before any lookup, even if a creator was registered under it.
    if (code == E_MEASUREMENTS::NONE)
        return nullptr;
    const auto it = mCreators.constFind(int(code));
    if (it == mCreators.constEnd()) {
        qDebug() << "no measurement tool for code" << int(code);
        return nullptr;
    }
    return (*it)(arguments);
}

Measurement *MeasurementFactory::createLine(E_MEASUREMENTS code, Plot *plot,
                                            const QVector<double> &coefficients) const
{
    // There is no NONE check here, so NONE is found only if a line creator was registered under
    // it.
    const auto it = mLineCreators.constFind(int(code));
    if (it == mLineCreators.constEnd()) {
        qDebug() << "no line tool for code" << int(code);
        return nullptr;
    }
    return (*it)(plot, coefficients);
}

MeasurementFactory MeasurementFactory::standard()
{
    // Each tool class adds its row here as it is written.
    MeasurementFactory factory;
    // The returned factory holds only this row; any other code creates nothing until rows are
    // added to it.
    factory.add(E_MEASUREMENTS::COMPARE_PLANE_DXF,
                [](const ToolArguments &a) { return new ComparePlaneDXF(a.window, a.plot); });
    return factory;
}
