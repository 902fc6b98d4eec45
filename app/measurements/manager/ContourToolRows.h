#pragma once

class MeasurementFactory;

// Rows of the length, angle, extreme-point, text, levelling and construction tools.
void addContourToolRows(MeasurementFactory &factory);
