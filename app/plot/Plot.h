#pragma once

#include <qcustomplot.h>

#include <QPointer>

class SelectionRect;

// Every plot of the program. On top of QCustomPlot it keeps a registry of its
// curves, shows a selection marker from the cursor to the nearest curve point,
// selects contiguous data ranges of one curve by dragging, and has the layer
// "overlay2" (buffered, above "overlay") that holds only the marker.
//
// Two interaction flags are the plot's own and never reach the library, whose
// 0x100 already means iSelectPlottablesBeyondAxisRect: build flag sets with
// them through these constants and read them back with interactions().
class Plot : public QCustomPlot
{
    Q_OBJECT
public:
    // A rectangle drag keeps the selections of other plottables.
    static constexpr QCP::Interactions iKeepSelections{QFlag(0x100)};
    // Selection marker on; rectangle drags select a data range of one curve.
    static constexpr QCP::Interactions iRangeSelection{QFlag(0x200)};
    // Rectangle selection also processed on every move of the drag. The
    // library's own custom mode (same value) is not available on this plot.
    static constexpr QCP::SelectionRectMode srmSelectRealtime = QCP::srmCustom;

    explicit Plot(QWidget *parent = nullptr);
    ~Plot() override;

    // Library flags together with the plot's own.
    QCP::Interactions interactions() const;
    // Both bring the selection marker in line with iRangeSelection.
    void setInteractions(const QCP::Interactions &interactions);
    void setInteraction(const QCP::Interactions &interaction, bool enabled = true);

    void setSelectionRectMode(QCP::SelectionRectMode mode);
    // Takes ownership; deletes the previous rectangle.
    void setSelectionRect(QCPSelectionRect *selectionRect);

    // The library prints a complaint on every OpenGL request when it was built
    // without OpenGL: such requests are dropped here.
    static bool openGlAvailable();
    void setOpenGl(bool enabled, int multisampling = 16);

    // Curve registry: the plot's curves (QCPCurve and subclasses) in the order
    // they were created; a curve leaves it when the plot removes it.
    // Curves register themselves on construction: registerCurve only reports.
    bool registerCurve(QCPCurve *curve);
    QCPCurve *curve(int index) const;
    QCPCurve *curve() const;
    int curveCount() const;

    void createSelectionMarker();
    void deleteSelectionMarker();
    // No replot; a hidden marker still follows the cursor.
    void setSelectionMarkerVisible(bool visible);
    QCPItemLine *selectionMarker() const { return mSelectionMarker; }

    // The curve point the marker last pointed at; -1 and null before the first
    // hit, and after that curve was removed.
    qint64 markedDataIndex() const;
    QCPCurve *markedCurve() const { return mMarkedCurve; }

    // While a wheel event looks for the layerable under the cursor. Curves take no
    // wheel, so long ones skip that hit test: in part out of view it maps every point.
    bool isInWheelEvent() const { return mInWheelEvent; }

protected:
    void updateLayout() override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void processRectSelection(QRect rect, QMouseEvent *event) override;

private:
    // The registered curve nearest to pos, with the index of its nearest data
    // point (-1 when there is none).
    QCPCurve *nearestCurve(const QPoint &pos, qint64 *dataIndex) const;
    void updateSelectionMarker();
    void connectRealtime(bool on);

    bool mInWheelEvent = false;

    qint64 mMarkedDataIndex = -1;
    QPointer<QCPCurve> mMarkedCurve;
    QCP::Interactions mOwnInteractions;
    QPointer<QCPItemLine> mSelectionMarker;
};
