// Must not build: the solver library is Qt-free, below its plots.
#include "plots/plots.h"
