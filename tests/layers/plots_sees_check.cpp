// Must not build: the plots are drawn for the check window, below it.
#include "check/check_window.h"
