#pragma once

namespace Algos {

// Cut-off (µm: 80, 250, 800, 2500 or 8000) that the chosen standard recommends for a
// measured Ra (µm). The standard code is the one the settings store: 0 "ГОСТ 2789-73",
// 1 "ISO 4288"; any other code gives 0.
int cutoffByRa(double ra, int standard);
// The same for a measured Rz (µm).
int cutoffByRz(double rz, int standard);

} // namespace Algos
