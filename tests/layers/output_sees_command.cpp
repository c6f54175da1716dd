// Must not build: output/ is below the calculate command.
#include "command/command.h"
