#include "engine/entry_order.h"
