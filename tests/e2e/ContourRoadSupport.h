#pragma once

// The contour instrument's road: a known outline recorded by the simulated instrument, the
// contour tab it is measured in, and the mouse on that tab's plot.

#include "ContourAnalysisWidget.h"
#include "ContourParser.h"
#include "ModalAnswer.h"
#include "Plot.h"
#include "RoadSupport.h"

#include <QComboBox>
#include <QMessageBox>
#include <QTimer>
#include <QAbstractItemView>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

namespace ContourOutline {

// The outline in millimetres: a land at 0 to x = 2, a step up to a land at 1, a 30° flank
// from x = 4 up to a land at 2, and on that land a crown: an arc of radius 2 about
// (9, 0.5). Sampled every 10 µm from 0 to 12 mm.
constexpr double stepX = 2;
constexpr double stepHeight = 1;
constexpr double flankStart = 4;
constexpr double flankDegrees = 30;
constexpr double arcCentreX = 9;
constexpr double arcCentreZ = 0.5;
constexpr double arcRadius = 2;
constexpr double length = 12;
constexpr int samples = 1201;

inline double flankEnd()
{
    return flankStart + 1 / std::tan(flankDegrees * M_PI / 180);
}

inline double arcHalfWidth()
{
    return std::sqrt(arcRadius * arcRadius - (2 - arcCentreZ) * (2 - arcCentreZ));
}

inline double z(double x)
{
    if (x < stepX)
        return 0;
    if (x < flankStart)
        return stepHeight;
    if (x < flankEnd())
        return 1 + (x - flankStart) * std::tan(flankDegrees * M_PI / 180);
    if (std::abs(x - arcCentreX) < arcHalfWidth())
        return arcCentreZ + std::sqrt(arcRadius * arcRadius - (x - arcCentreX) * (x - arcCentreX));
    return 2;
}

inline double x(int i)
{
    return i * 0.01;
}

// The instrument's packets: x (word 3) in µm, the console (word 1) held at 1 mm in µm, the
// probe (word 2) in nm. Mode 0 reads console + probe, mode 2 the probe alone.
inline SimulatedInstrument::ContourTraceScript script()
{
    SimulatedInstrument::ContourTraceScript script;
    script.intervalMs = 2;
    script.packetsPerFrame = 40;
    for (int i = 0; i < samples; ++i) {
        InstrumentMessages::ContourSample s;
        s.word1 = 1000;
        s.word2 = quint32(std::llround(z(x(i)) * 1e6));
        s.word3 = quint32(std::llround(x(i) * 1000));
        script.samples << s;
    }
    return script;
}

// Idle reports on the first land, so one that slips into a recording lies on the outline.
inline InstrumentMessages::ContourSample idleAt(double xMm)
{
    InstrumentMessages::ContourSample s;
    s.word1 = 1000;
    s.word2 = 0;
    s.word3 = quint32(std::llround(xMm * 1000));
    return s;
}

} // namespace ContourOutline

// Closes every message box with buttons that shows while it lives and keeps its text, so that one no
// step expected is reported by the test instead of blocking it.
struct MessageCatcher
{
    MessageCatcher()
    {
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // A box without buttons is a notice of work in progress; it closes itself.
            if (!box || box->buttons().isEmpty())
                return;
            texts << box->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        timer.start();
    }
    QStringList texts;
    QTimer timer;
};

struct ContourRoad : Road
{
    ContourRoad()
        : Road(SimulatedInstrument::ContourInstrument)
    {
        Settings &s = Settings::instance();
        s.axis_unit = 0;
        // A sharp tip: the recorded path is the outline itself.
        s.is_disabled_gauss_filter = false;
        s.is_disabled_radius_elimination = false;
        sim.setIdleSample(ContourOutline::idleAt(0.5));
        sim.setXDriveStep(25);
        sim.setContourTrace(ContourOutline::script());
    }

    // Clicks the check box of the trace list's row.
    void toggleTraceRow(int row)
    {
        auto *tree = profile()->findChild<QTreeWidget *>(QStringLiteral("tracesListTreeWidget"));
        const QRect rect = tree->visualItemRect(tree->topLevelItem(row));
        const QPoint box(rect.left() + 10, rect.center().y());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    }

    // Identified, and the set-up reply after the identification parsed: data packets count.
    bool startContour()
    {
        return start(CONTOUR) && QTest::qWaitFor([&] {
            auto *parser = qobject_cast<ContourParser *>(panel()->device.currentParser());
            return parser && parser->state() == 2;
        }, 8000);
    }

    // Start on the panel; true once a new trace has been read whole, the instrument has
    // been stopped and the panel is free.
    bool recordContour()
    {
        const int before = profile()->traces().size();
        const int commandsBefore = sim.commandTexts().size();
        QSignalSpy unlocked(profile(), &ProfileAnalysisWidget::unlockButtons);
        QTest::mouseClick(button("startTraceButton"), Qt::LeftButton);
        return QTest::qWaitFor([&] {
            return profile()->traces().size() > before && unlocked.count() > 0 && !profile()->reading
                && !panel()->isTracing() && button("startTraceButton")->isEnabled()
                && stopSequenceEnded(commandsBefore);
        }, 20000);
    }

    QTabWidget *tabs() const { return window->findChild<QTabWidget *>(QStringLiteral("tabWidget")); }

    // Clicks the tool-bar button of the profile window's action with this text.
    bool clickProfileAction(const QString &text)
    {
        for (QToolBar *bar : profile()->findChildren<QToolBar *>()) {
            for (QAction *action : bar->actions()) {
                if (action->text() != text)
                    continue;
                QWidget *button = bar->widgetForAction(action);
                if (!button || !button->isVisible() || !button->isEnabled())
                    return false;
                QTest::mouseClick(button, Qt::LeftButton);
                return true;
            }
        }
        return false;
    }

    // Picks an item of a combo box with the mouse: the popup opens, the row is clicked.
    static bool pickComboItem(QComboBox *combo, int index)
    {
        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView *view = combo->view();
        if (!QTest::qWaitFor([&] { return view->isVisible(); }, 2000))
            return false;
        const QRect row = view->visualRect(view->model()->index(index, 0));
        // The row under the mouse becomes the view's current one; the release picks it.
        QTest::mouseMove(view->viewport(), row.center());
        view->setCurrentIndex(view->indexAt(row.center()));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        const bool closed = QTest::qWaitFor([&] { return !view->isVisible(); }, 2000);
        if (!closed || combo->currentIndex() != index)
            qWarning() << "combo pick" << closed << combo->currentIndex() << row << combo->count();
        return closed && combo->currentIndex() == index;
    }
};

// The mouse on a contour tab's plot, at plot coordinates.
struct ContourTabMouse
{
    explicit ContourTabMouse(ContourAnalysisWidget *tab)
        : tab(tab)
        , plot(tab->findChild<Plot *>())
    {
    }

    QPoint pixel(QPointF p) const
    {
        return QPoint(qRound(plot->xAxis->coordToPixel(p.x())), qRound(plot->yAxis->coordToPixel(p.y())));
    }
    // The drawn point of the first curve nearest x (plot units).
    QPointF curvePoint(double x) const
    {
        const auto data = plot->curve(0)->data();
        QPointF best;
        double distance = 1e300;
        for (auto it = data->constBegin(); it != data->constEnd(); ++it) {
            if (std::abs(it->key - x) < distance) {
                distance = std::abs(it->key - x);
                best = QPointF(it->key, it->value);
            }
        }
        return best;
    }
    void send(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, pos, plot->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &event);
    }
    void click(QPointF at)
    {
        const QPoint pos = pixel(at);
        send(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
    }
    void drag(QPointF from, QPointF to, int steps = 8)
    {
        const QPoint a = pixel(from), b = pixel(to);
        send(QEvent::MouseMove, a, Qt::NoButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= steps; ++i)
            send(QEvent::MouseMove, a + (b - a) * i / steps, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
    }

    ContourAnalysisWidget *tab;
    Plot *plot;
};
