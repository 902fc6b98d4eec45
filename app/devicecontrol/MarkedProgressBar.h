#pragma once

#include <QProgressBar>

// The instrument panel's probe-level bar: a progress bar with a red line across its
// middle, the middle of the probe's range.
class MarkedProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit MarkedProgressBar(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
