#include "ComparePlaneDXF.h"

#include "CompositeShape.h"
#include "DrawingFit.h"
#include "DrawingShapes.h"
#include "DxfReader.h"
#include "Logger.h"
#include "Plot.h"
#include "Settings.h"
#include "ShapeManipulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureInterface>
#include <QFutureWatcher>
#include <QMessageBox>
#include <QThreadPool>
#include <QTimer>

#include <memory>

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

// The searches' own threads: the global pool may be taken by a recording's reader for as
// long as the recording lasts.
QThreadPool &searchPool()
{
    static QThreadPool pool;
    return pool;
}

// Where the search has the drawing: its shape's origin and angle.
struct Placement
{
    QPointF origin;
    double angle = 0;
};

} // namespace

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
    QString text = QStringLiteral("Чертёж загружен: ") + QFileInfo(path).fileName();
    const QString unread = unreadText(reader);
    if (!unread.isEmpty())
        text += QStringLiteral(" (не прочитано: %1)").arg(unread);
    QTimer::singleShot(0, this, [this, text] { emit statusText(text); });
}

ComparePlaneDXF::~ComparePlaneDXF()
{
    // A search still running stops at its next look (a few points away) and is waited
    // for: no worker outlives its tool, nor the application.
    if (stopSearch)
        stopSearch();
    if (searchLoop)
        searchLoop->quit();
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

namespace {

// What stands on a broken line, as the user is told it.
QString foundText(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("пустая строка") : QStringLiteral("«%1»").arg(text);
}

} // namespace

QString ComparePlaneDXF::loadDrawing(DxfReader &reader, const QString &path, double scale)
{
    const bool loaded = reader.load(path, scale);
    const QString unread = unreadText(reader);
    if (!unread.isEmpty())
        logger.log(WARNING, QStringLiteral("DXF drawing %1: entities not read: %2")
                                .arg(QDir::toNativeSeparators(path), unread)
                                .toUtf8()
                                .toStdString());
    if (!loaded) {
        switch (reader.error()) {
        case DxfReader::Error::TooLarge:
            return QStringLiteral("файл больше 64 МБ");
        case DxfReader::Error::TooManyItems:
            return QStringLiteral("больше 100000 элементов");
        case DxfReader::Error::Binary:
            return QStringLiteral("двоичный DXF не поддерживается: сохраните чертёж как текстовый DXF");
        case DxfReader::Error::BlockCycle:
            return QStringLiteral("блок «%1» вставлен сам в себя").arg(reader.errorBlock());
        case DxfReader::Error::TooDeep:
            return QStringLiteral("блоки вложены друг в друга глубже %1 уровней").arg(DxfReader::maxNesting);
        case DxfReader::Error::TooManyCopies:
            return QStringLiteral("блоки вставлены больше %1 раз").arg(DxfReader::maxCopies);
        case DxfReader::Error::NotDxf:
            return QStringLiteral("файл не является текстовым чертежом DXF");
        case DxfReader::Error::Dwg:
            return QStringLiteral("это чертёж DWG, а не DXF: сохраните его в CAD-программе как DXF");
        case DxfReader::Error::BadCode:
            return QStringLiteral("файл повреждён: в строке %1 %2 вместо кода группы")
                .arg(reader.errorLine())
                .arg(foundText(reader.errorText()));
        case DxfReader::Error::BadNumber:
            return QStringLiteral("файл повреждён: в строке %1 %2 вместо числа")
                .arg(reader.errorLine())
                .arg(foundText(reader.errorText()));
        case DxfReader::Error::Truncated:
            return QStringLiteral("файл обрывается на строке %1, раздел %2 не закончен")
                .arg(reader.errorLine())
                .arg(reader.errorText());
        default:
            return QStringLiteral("файл не открывается");
        }
    }
    if (!reader.items().isEmpty())
        return QString();
    // Nothing to compare with: say what the file held instead.
    QStringList held;
    if (!unread.isEmpty())
        held << QStringLiteral("не прочитано: %1").arg(unread);
    if (reader.annotationCount() > 0)
        held << QStringLiteral("надписи, размеры и другие обозначения: %1").arg(reader.annotationCount());
    if (reader.hiddenCount() > 0)
        held << QStringLiteral("на выключенных и замороженных слоях: %1").arg(reader.hiddenCount());
    if (reader.paperSpaceCount() > 0)
        held << QStringLiteral("в пространстве листа: %1").arg(reader.paperSpaceCount());
    if (held.isEmpty())
        return QStringLiteral("нет элементов");
    return QStringLiteral("нет элементов для сравнения (%1)").arg(held.join(QStringLiteral("; ")));
}

QString ComparePlaneDXF::unreadText(const DxfReader &reader)
{
    // The first few kinds: the status line has room for a few; the rest are counted.
    constexpr int shownKinds = 4;
    QStringList kinds;
    const QVector<DxfReader::Omission> &unread = reader.unread();
    qint64 others = reader.otherUnreadCount();
    for (int i = 0; i < unread.size(); ++i) {
        if (i < shownKinds)
            kinds << QStringLiteral("%1 × %2").arg(unread[i].count).arg(unread[i].kind);
        else
            others += unread[i].count;
    }
    if (others > 0)
        kinds << QStringLiteral("других элементов: %1").arg(others);
    return kinds.join(QStringLiteral(", "));
}

void ComparePlaneDXF::onShapeAccepted()
{
    if (!shape || searchLoop)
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
    // The pieces are gathered here, where the items live, and weighed on a worker: however
    // long the trace and large the drawing, the window keeps painting under the message.
    DrawingGeometry drawing;
    drawing.addItems(shape->items().toVector());
    DrawingGeometry fixed;
    for (CompositeShape *other : drawingShapes(plot()))
        if (other != shape)
            fixed.addItems(other->items().toVector());
    auto target = std::make_shared<PlacedDrawing>(std::move(drawing), shape->origin(), shape->angle(),
                                                  std::move(fixed), profile);

    QFutureInterface<Placement> promise;
    promise.reportStarted();
    QFuture<Placement> future = promise.future();
    QFutureWatcher<Placement> watcher;
    QEventLoop loop;
    // Each pass's place shown as it comes; only the latest counts.
    connect(&watcher, &QFutureWatcherBase::resultReadyAt, this, [this, &watcher] {
        const Placement p = watcher.future().resultAt(watcher.future().resultCount() - 1);
        place(p.origin, p.angle);
        // The last place is drawn as the tool finishes.
        if (!watcher.future().isFinished())
            plot()->replot(QCustomPlot::rpQueuedReplot);
    });
    connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    connect(shape, &QObject::destroyed, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    stopSearch = [future]() mutable {
        future.cancel();
        future.waitForFinished();
    };
    searchLoop = &loop;

    const double k = unitFactor();
    searchPool().start([promise, target, k]() mutable {
        target->stopRequested = [&promise] { return promise.isCanceled(); };
        DrawingFit fit(*target, k);
        int pass = 0;
        fit.afterPass = [&] {
            promise.reportResult(Placement{target->origin(), target->angle()}, pass++);
            return !promise.isCanceled();
        };
        fit.fitDrawing();
        promise.reportResult(Placement{target->origin(), target->angle()}, pass);
        promise.reportFinished();
    });
    loop.exec();

    // The tool went meanwhile: whatever it held is gone, and the search is stopped.
    if (!self)
        return false;
    searchLoop.clear();
    // The drawing went, or the application is quitting.
    if (!shape || !future.isFinished() || future.isCanceled()) {
        stopSearch();
        stopSearch = nullptr;
        return false;
    }
    stopSearch = nullptr;
    const Placement last = future.resultAt(future.resultCount() - 1);
    place(last.origin, last.angle);
    return true;
}

void ComparePlaneDXF::place(QPointF origin, double angle)
{
    if (!shape)
        return;
    if (shape->origin().x() != origin.x() || shape->origin().y() != origin.y())
        shape->moveTo(origin);
    if (shape->angle() != angle)
        shape->rotateTo(angle);
}
