// Puts the entry table in time order, with exactly the tie order of three exchange
// passes (by minutes, then seconds within equal minutes, then hundredths within
// equal minutes and seconds), computed in O(n log n).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/entry_table.h"

namespace tesmoro {

/// Orders rows 1..count of `table` ascending by (minutes, seconds, hundredths). Rows
/// with equal times end up in the order that the exchange passes give (not stable).
void orderEntries(EntryTable& table);

/// The order in which the exchange scheme "for i < j: exchange rows i and j when
/// key[j] < key[i]" leaves the positions 0..n-1 of `keys`: result[k] is the original
/// position of the element that ends at k.
std::vector<std::size_t> exchangeOrder(const std::vector<std::int16_t>& keys);

}  // namespace tesmoro
