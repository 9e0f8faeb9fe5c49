#include "engine/tag_reader.h"
