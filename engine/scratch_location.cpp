#include "engine/scratch_location.h"
