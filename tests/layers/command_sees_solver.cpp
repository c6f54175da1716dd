// Must not build: the calculate command is below the solver's side.
#include "solver/deck.h"
