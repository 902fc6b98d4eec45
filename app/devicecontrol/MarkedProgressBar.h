#pragma once

#include <QProgressBar>

// The instrument panel's probe-level bar: a progress bar with a red line across its
// middle, the middle of the probe's range.
class MarkedProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit MarkedProgressBar(QWidget *parent = nullptr);

    // Sets the maximum and the value, drawn at the next paint. QProgressBar's own setters
    // repaint at once whenever the value reaches the maximum, which a probe level rising
    // past every level shown so far does with each packet.
    void setLevel(int value, int maximum);

protected:
    void paintEvent(QPaintEvent *event) override;
};
