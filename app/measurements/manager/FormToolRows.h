#pragma once

class MeasurementFactory;

// Rows of the circle, roughness, deviation and roundness tools and the average diameter.
void addFormToolRows(MeasurementFactory &factory);
