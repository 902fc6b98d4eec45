#pragma once

#include "Types.h"

namespace Algos {

// Removes the probe tip's ball from a profile (x ascending, µm): every height becomes the
// envelope, at its x, of the circles of the given radius around the points within ±radius.
// Mode 1 takes the lower envelope (the surface under the ball's path), any other mode the
// upper one. Column 1 is replaced in place; x and further columns stay as they are.
// An invalid table, a negative or a NaN radius leave the table unchanged.
void eliminateTipRadius(TData &table, double radius, int mode);

} // namespace Algos
