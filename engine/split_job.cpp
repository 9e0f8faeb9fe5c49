#include "engine/split_job.h"
