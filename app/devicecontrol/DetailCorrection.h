#pragma once

#include "ContourData.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

class DetailCorrectionDialog;
class DeviceSignalMediator;
class QWidget;

// Guides the alignment of a cylinder along the traverse: the instrument finds the top of
// the cylinder at its far and at its near end, and the sideways offset between the two
// tells how far to turn the part's adjustment. The wizard runs modally inside the
// constructor and ends when the user closes it.
class DetailCorrection : public QObject
{
    Q_OBJECT
public:
    DetailCorrection(DeviceSignalMediator *mediator, QWidget *parent);
    ~DetailCorrection() override;

    // "Поверните на <mm> мм" and the direction; a message asking to measure again when the
    // two points are not apart along x.
    static QString rotationHint(const ContourData &farPoint, const ContourData &nearPoint);

public slots:
    void onNextButtonReleased();

private:
    void onFindingMinMaxFinished();
    void capturePoint(const ContourData &data);
    static void disconnectIfConnected(QMetaObject::Connection &connection);

    int m_step = 0;
    DeviceSignalMediator *m_mediator;
    ContourData m_farPoint;
    ContourData m_nearPoint;
    QPointer<DetailCorrectionDialog> m_dialog;
    QMetaObject::Connection m_finishedConnection;
    QMetaObject::Connection m_dataConnection;
};
