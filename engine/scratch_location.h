// Kept for the window program's main(), which still includes it; the scratch files
// and the program's folder live in scratch_files.h.
#pragma once

#include "engine/scratch_files.h"
