#include "engine/text_conventions.h"
