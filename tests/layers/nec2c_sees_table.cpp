// Must not build: nec2c's runs are below the table's calibration and test.
#include "table/verify.h"
