#pragma once

#include "ComparePlaneMeasurement.h"
#include "CompositeShape.h"

#include <QPointer>
#include <QPointF>
#include <QVector>
#include <QWidget>

#include <functional>

class DxfReader;
class QEventLoop;
class QMessageBox;
class ShapeManipulator;

// Lays a DXF drawing over the contour: the user picks the file, moves and turns the
// drawing roughly onto the profile and accepts it; the tool then searches the place where
// the drawing fits the first trace best. No label, no value.
class ComparePlaneDXF : public ComparePlaneMeasurement
{
    Q_OBJECT
public:
    ComparePlaneDXF(QWidget *parentWidget, Plot *plot);
    ~ComparePlaneDXF() override;

    QString valueText() const override { return QString(); }
    double value() const override { return 0.0; }
    void recalculate() override {}
    QString groupName() const override;
    void setLargeFont(bool) override {}
    void updateLabelText() override {}
    void setHighlighted(bool) override {}

    // Null until a drawing was loaded.
    CompositeShape *drawing() const { return shape; }

    // Reads the drawing; the reason it gives nothing to place, or an empty text. Geometry
    // the file holds but the reader does not read goes to the log.
    static QString loadDrawing(DxfReader &reader, const QString &path, double scale);
    // The geometry the reader left out, by kind: "2 × REGION, 1 × XLINE"; empty for none.
    static QString unreadText(const DxfReader &reader);

public slots:
    void onShapeAccepted();

private:
    QMessageBox *showSearchMessage();
    // False when the tool or its drawing went during the search, or the search was cut
    // short.
    bool fitDrawing();
    // Moves and turns the drawing to where the search has it.
    void place(QPointF origin, double angle);

    QPointer<QWidget> parentWidget;
    ShapeManipulator *manipulator = nullptr;
    // The plot owns the shape's items; the shape may go with the plot first.
    QPointer<CompositeShape> shape;
    QPointer<QMessageBox> searchBox;
    QVector<QPointF> profile;
    // While the search runs on its worker: the loop that waits for it, and its stop, which
    // returns once the worker has ended.
    QPointer<QEventLoop> searchLoop;
    std::function<void()> stopSearch;
};
