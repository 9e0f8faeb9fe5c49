// Puts the entry table in time order, with exactly the tie order of three exchange
// passes (by minutes, then seconds within equal minutes, then hundredths within
// equal minutes and seconds), computed in O(n log n).
#pragma once

#include "engine/entry_table.h"

namespace tesmoro {

/// Orders rows 1..count of `table` ascending by (minutes, seconds, hundredths). Rows
/// with equal times end up in the order that the exchange passes give (not stable).
void orderEntries(EntryTable& table);

}  // namespace tesmoro
