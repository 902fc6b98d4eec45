#pragma once

#include <QBrush>
#include <QFont>
#include <QPen>
#include <QVector>

// Constants shared by the whole program (one copy each: C++17 inline variables).

inline const QFont monospaceFont(QStringLiteral("Monospace"));

inline const QPen blackPen(QBrush(Qt::black, Qt::SolidPattern), 0, Qt::SolidLine, Qt::SquareCap,
                           Qt::BevelJoin);
inline const QPen greenPen(QBrush(Qt::green, Qt::SolidPattern), 0, Qt::SolidLine, Qt::SquareCap,
                           Qt::BevelJoin);
inline const QPen magentaDashPen(QBrush(Qt::magenta, Qt::SolidPattern), 1, Qt::DashLine,
                                 Qt::SquareCap, Qt::BevelJoin);

// Filter cut-off wavelengths in µm, indexed by "device/spinbox_filter_length_index".
inline const QVector<double> filterCutoffs{8000, 2500, 800, 250, 80};
// Traverse speeds in mm/s, indexed by "movement/current_speed".
inline const QVector<double> traceSpeeds{0.25, 0.5, 1, 2};
// Multisample counts of OpenGL plot painting, indexed by "performance/sampling_index_spin_box".
inline const QVector<double> openGlSamples{16, 8, 4, 2, 0};
