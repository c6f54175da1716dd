// Must not build: the runner starts programs and knows nothing of NEC.
#include "nec/deck.h"
