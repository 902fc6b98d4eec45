#include "ComparePlaneDXF.h"

#include "CompositeShape.h"
#include "DrawingFit.h"
#include "DrawingShapes.h"
#include "DxfReader.h"
#include "Plot.h"
#include "Settings.h"
#include "ShapeManipulator.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

namespace {

// One millimetre in the display unit: drawings are in millimetres.
double unitFactor()
{
    switch (Settings::instance().axis_unit) {
    case 1:
        return 1000;
    case 2:
        return 1000000;
    default:
        return 1;
    }
}

} // namespace

// The shape as the search moves it, weighed against the first trace.
class ShapeTarget : public DrawingFit::Target
{
public:
    explicit ShapeTarget(ComparePlaneDXF *tool) : m_tool(tool) {}
    void moveBy(double dx, double dy) override { m_tool->shape->moveBy(dx, dy); }
    void rotateBy(double angle) override { m_tool->shape->rotateBy(angle); }
    double cost() override { return m_tool->totalDistance(); }

private:
    ComparePlaneDXF *m_tool;
};

ComparePlaneDXF::ComparePlaneDXF(QWidget *parentWidget, Plot *plot)
    : ComparePlaneMeasurement(34, plot, QStringLiteral("Чертёж DXF"))
    , parentWidget(parentWidget)
{
    const QString path = QFileDialog::getOpenFileName(parentWidget, QStringLiteral("Импортировать чертёж"),
                                                      QString(), QStringLiteral("Чертёж (*.dxf)"));
    if (path.isEmpty())
        return;
    DxfReader reader(plot);
    const QString problem = loadDrawing(reader, path, unitFactor());
    if (!problem.isEmpty()) {
        // The manager connects the tool's signals after constructing it.
        const QString text = QStringLiteral("Чертёж не загружен: ") + problem;
        QTimer::singleShot(0, this, [this, text] { emit statusText(text); });
        return;
    }
    manipulator = new ShapeManipulator(plot);
    shape = new CompositeShape(plot);
    shape->addItems(reader.takeItems());
    addDrawingShape(plot, shape);
    manipulator->addShape(shape);
    plot->replot(QCustomPlot::rpRefreshHint);
    connect(manipulator, &ShapeManipulator::shapeAccepted, this, &ComparePlaneDXF::onShapeAccepted);
    // Replaces what a refused file before it said.
    const QString text = QStringLiteral("Чертёж загружен: ") + QFileInfo(path).fileName();
    QTimer::singleShot(0, this, [this, text] { emit statusText(text); });
}

ComparePlaneDXF::~ComparePlaneDXF()
{
    delete searchBox;
    if (shape)
        removeDrawingShape(plot(), shape);
    delete manipulator;
    delete shape;
}

QString ComparePlaneDXF::groupName() const
{
    return QStringLiteral("Сравнение с чертежём");
}

QString ComparePlaneDXF::loadDrawing(DxfReader &reader, const QString &path, double scale)
{
    if (!reader.load(path, scale)) {
        switch (reader.error()) {
        case DxfReader::Error::TooLarge:
            return QStringLiteral("файл больше 64 МБ");
        case DxfReader::Error::TooManyItems:
            return QStringLiteral("больше 100000 элементов");
        default:
            return QStringLiteral("файл не открывается");
        }
    }
    if (reader.items().isEmpty())
        return QStringLiteral("нет элементов");
    return QString();
}

void ComparePlaneDXF::onShapeAccepted()
{
    if (!shape)
        return;
    QPointer<ComparePlaneDXF> self(this);
    showSearchMessage();
    // Events ran: the tool may be gone, and with it everything it holds.
    if (!self)
        return;
    profile.clear();
    if (QCPCurve *curve = plot()->curve(0)) {
        profile.reserve(curve->data()->size());
        for (const QCPCurveData &point : *curve->data())
            profile.append(QPointF(point.key, point.value));
    }
    if (!fitDrawing())
        return;
    delete searchBox;
    finish();
    emit measurementFinished();
}

QMessageBox *ComparePlaneDXF::showSearchMessage()
{
    if (!parentWidget)
        return nullptr;
    // Modal to the window, so no other tool, Escape or closing reaches it meanwhile.
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Поиск позиции"),
                                QStringLiteral("Подборка наилучшей позиции..."), QMessageBox::NoButton,
                                parentWidget->window());
    // Without this a box of no buttons gets an OK button when shown.
    box->setStandardButtons(QMessageBox::NoButton);
    box->setWindowModality(Qt::WindowModal);
    box->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Kept before any event runs, so a tool that goes meanwhile takes its box along.
    searchBox = box;
    box->show();
    QPointer<QMessageBox> guard(box);
    QCoreApplication::processEvents();
    return guard;
}

bool ComparePlaneDXF::fitDrawing()
{
    QPointer<ComparePlaneDXF> self(this);
    ShapeTarget target(this);
    DrawingFit fit(target, unitFactor());
    fit.afterPass = [this, self] {
        plot()->replot(QCustomPlot::rpRefreshHint);
        QCoreApplication::processEvents();
        // Whatever went meanwhile, the search must not touch it.
        return !self.isNull() && !shape.isNull();
    };
    fit.fitDrawing();
    return !self.isNull() && !shape.isNull();
}

double ComparePlaneDXF::totalDistance() const
{
    return drawingGeometry(plot()).totalDistance(profile);
}
