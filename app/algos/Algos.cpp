#include "Algos.h"
