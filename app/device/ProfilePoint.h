#pragma once

#include <QMetaType>
#include <QVector>

// One profilometer sample.
struct ProfilePoint
{
    double x = 0;
    double y = 0;
};
Q_DECLARE_METATYPE(ProfilePoint)
// QVector<ProfilePoint> is a meta-type through Qt's container support.
