#include "engine/segment_writer.h"
