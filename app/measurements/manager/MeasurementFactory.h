#pragma once

#include "MeasurementType.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <functional>

class AbstractTrace;
class Measurement;
class Plot;
class QWidget;

// What a tool may be built from: the plot, the contour window (parent of the text
// and drawing tools' dialogs), the parameter text of the chosen type and the traces.
struct ToolArguments
{
    Plot *plot = nullptr;
    QWidget *window = nullptr;
    QString parameter;
    QVector<AbstractTrace *> traces;

    // The parameter as a number; a text that is not one gives 0.
    double number() const { return parameter.toDouble(); }
    int count() const { return parameter.toInt(); }
};

// The tool classes by code. A code without a class creates nothing.
class MeasurementFactory
{
public:
    using Creator = std::function<Measurement *(const ToolArguments &)>;
    // An equidistant line: finished on construction from its coefficients.
    using LineCreator = std::function<Measurement *(Plot *, const QVector<double> &)>;

    void add(E_MEASUREMENTS code, Creator creator);
    void addLine(E_MEASUREMENTS code, LineCreator creator);

    // Null for NONE and for a code without a class (with a debug line).
    Measurement *create(E_MEASUREMENTS code, const ToolArguments &arguments) const;
    Measurement *createLine(E_MEASUREMENTS code, Plot *plot, const QVector<double> &coefficients) const;

    // The program's tools.
    static MeasurementFactory standard();

private:
    QHash<int, Creator> mCreators;
    QHash<int, LineCreator> mLineCreators;
};
