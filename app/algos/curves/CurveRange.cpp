#include "CurveRange.h"
