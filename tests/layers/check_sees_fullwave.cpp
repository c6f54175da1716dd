// Must not build: the check window runs nec2c only; the full wave, and
// the HDF5 library with it, are kvarnis-nec's.
#include "fullwave/fdtd.h"
