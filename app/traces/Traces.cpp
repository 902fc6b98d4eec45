#include "Traces.h"
