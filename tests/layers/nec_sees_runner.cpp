// Must not build: the NEC rules run no process, so that they build where
// there is none (WebAssembly); running nec2c is a room above them.
#include "runner/program.h"
