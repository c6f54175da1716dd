// Must not build: the calculate command is below the NEC rules.
#include "nec/deck.h"
