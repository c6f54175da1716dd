// Must not build: the full-wave check runs openEMS through the runner and
// needs no nec2c run.
#include "nec2c/evaluate.h"
