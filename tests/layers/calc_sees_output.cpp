// Must not build: calc/ is below output/.
#include "output/model_text.h"
