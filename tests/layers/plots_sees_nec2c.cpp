// Must not build: the plots draw what the NEC rules hold and run nothing.
#include "nec2c/evaluate.h"
