// Must not build: the table is fitted with nec2c alone; the full wave is
// the tool's own.
#include "fullwave/fdtd.h"
