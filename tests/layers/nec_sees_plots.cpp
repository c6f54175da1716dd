// Must not build: the NEC rules are Qt-free, below their plots.
#include "plots/plots.h"
