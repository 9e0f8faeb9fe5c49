#include "engine/output_naming.h"
