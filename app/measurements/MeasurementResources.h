#pragma once

// Registers the icons of this library; a static library's resources are only linked
// in when something calls this.
void initMeasurementResources();
