/*
 * Drives the two-point alignment wizard. Each Next press asks the mediator to search for the
 * extreme position and waits for the search to end. It then keeps the first contour sample that
 * arrives: the far point on the first press, the near point on the second. The rotation hint is
 * computed from the two points and shown. Both signal connections are held in members and broken
 * before being remade and again in the destructor, so at most one of each is live.
 */
#include "DetailCorrection.h"

#include "DetailCorrectionDialog.h"
#include "DeviceSignalMediator.h"

#include <cmath>
#include <cstdlib>

DetailCorrection::DetailCorrection(DeviceSignalMediator *mediator, QWidget *parent)
    : m_mediator(mediator)
    , m_dialog(new DetailCorrectionDialog(parent))
{
    connect(m_dialog, &DetailCorrectionDialog::nextButtonReleased, this, &DetailCorrection::onNextButtonReleased);
    // The dialog runs modally here, so the constructor returns only once the wizard is closed; all
    // the steps happen inside exec().
    m_dialog->exec();
}

DetailCorrection::~DetailCorrection()
{
    disconnectIfConnected(m_finishedConnection);
    disconnectIfConnected(m_dataConnection);
}

void DetailCorrection::disconnectIfConnected(QMetaObject::Connection &connection)
{
    if (connection)
        QObject::disconnect(connection);
}

void DetailCorrection::onNextButtonReleased()
{
    // Capped at 2, so a press after the second point measures the near point again against the
    // same far point.
    m_step = qMin(m_step + 1, 2);
    if (m_dialog)
        m_dialog->setNextEnabled(false);
    if (!m_mediator)
        return;
    m_mediator->autoMaxCalib();
    disconnectIfConnected(m_finishedConnection);
    m_finishedConnection = connect(m_mediator, &DeviceSignalMediator::findingMinMaxFinished, this,
                                   &DetailCorrection::onFindingMinMaxFinished);
}

void DetailCorrection::onFindingMinMaxFinished()
{
    disconnectIfConnected(m_finishedConnection);
    // The packet that reports the end of the search is still being handled: listening
    // starts once it is done, so the point taken is one measured after the search.
    QMetaObject::invokeMethod(
        this,
        [this] {
            disconnectIfConnected(m_dataConnection);
            m_dataConnection = connect(m_mediator, &DeviceSignalMediator::contourDataReceived, this,
                                       &DetailCorrection::capturePoint);
        },
        Qt::QueuedConnection);
}

void DetailCorrection::capturePoint(const ContourData &data)
{
    // Only one sample is taken per search: the connection is dropped before the sample is used.
    disconnectIfConnected(m_dataConnection);
    if (m_step == 1) {
        m_farPoint = data;
        if (m_dialog) {
            m_dialog->setText(QStringLiteral("Установите щуп на ближней точке цилиндра  и нажмите \"Далее\""));
            m_dialog->setNextEnabled(true);
        }
    } else if (m_step == 2) {
        m_nearPoint = data;
        if (m_dialog)
            m_dialog->setText(rotationHint(m_farPoint, m_nearPoint));
    }
}

QString DetailCorrection::rotationHint(const ContourData &farPoint, const ContourData &nearPoint)
{
    const double dx = std::abs(double(nearPoint.x) - double(farPoint.x));
    if (dx == 0)
        return QStringLiteral("Дальняя и ближняя точки не разнесены по оси x: повторите измерение");
    // Worked example: far (0, 10) and near (20, 12) give dx = 20 and |dy| = 2, so amount = 136.1 ×
    // 2 / 20 = 13.61 mm, counterclockwise because the near y is the larger.
    const double amount = 136.1 * std::abs(double(nearPoint.y) - double(farPoint.y)) / dx;
    // Equal y values give 0 mm, clockwise.
    const QString direction = nearPoint.y <= farPoint.y ? QStringLiteral(" по часовой стрелки")
                                                        : QStringLiteral(" против часовой стрелки");
    return QStringLiteral("Поверните на ") + QString::number(amount, 'g', 6) + QStringLiteral(" мм") + direction;
}
