#pragma once

// The reports and the plot labels name Windows fonts ("Arial", "Helvetica",
// "MS Shell Dlg 2"). Where those are not installed, Qt would pick any family, possibly
// one without Cyrillic glyphs. This maps them onto installed families of the same
// metrics (Liberation Sans for Arial and Helvetica), with DejaVu Sans as the last
// resort. Families that are installed are still used themselves. Safe to call more
// than once; needs a QGuiApplication.
void installFontFallbacks();
