// Must not build: the calculate command is below the windows.
#include "app/dialogs.h"
