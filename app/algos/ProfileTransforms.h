#pragma once

#include "Types.h"

// Functions that reshape a whole profile (column 0 x, column 1 height). They return a new
// table and leave their argument alone, except medianFilter, which works in place.
namespace Algos {

// At least two columns, columns 0 and 1 of one length, and that length at least 2.
bool isValidProfile(const TData &table);

// Every column reordered by ascending x (order among equal x undefined); empty when invalid.
TData sortByX(const TData &table);

// Runs of equal x spread evenly towards the next x; a run at the end keeps only its first
// point, in every column. A copy when invalid.
TData splitDuplicateX(const TData &table);

// Running median of the heights over `window` points; the length never changes.
void medianFilter(int window, TData *table);

// {x, z minus the mean of the heights with x - halfWidth <= x' < x + halfWidth}.
// x ascending and halfWidth > 0 expected; empty for a table without equal columns 0 and 1.
TData subtractMovingAverage(const TData &table, double halfWidth);

// Reflected about the middle of its x extent, x ascending again. A copy when invalid.
TData mirrorProfile(const TData &table);

// `copies` alternately mirrored copies of a two-column profile on each side, joined
// without a jump. A copy when copies <= 0; empty for any other table than two columns of
// one length above 1.
TData extendByMirroring(const TData &table, int copies);

// The order-th derivative dz/dx of columns 0 and 1, low-passed at 100 µm after each
// differentiation (which trims 50 µm at each end): two columns {x, derivative}. A copy
// when invalid or order <= 0; two empty columns when the trimming leaves fewer than two
// points for a further pass.
TData smoothedDerivative(const TData &table, int order);

} // namespace Algos
