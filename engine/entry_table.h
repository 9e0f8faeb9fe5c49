// The table of time-tagged entries that a split works on: four parallel columns
// with slots 1 to 5000 in use (slot 0 is never used), owned by the main window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tesmoro {

struct EntryTable {
    static constexpr std::size_t kCapacity = 5000;

    EntryTable()
        : minutes(kCapacity + 1),
          seconds(kCapacity + 1),
          centis(kCapacity + 1),
          texts(kCapacity + 1) {}

    std::vector<std::int16_t> minutes;
    std::vector<std::int16_t> seconds;
    std::vector<std::int16_t> centis;
    std::vector<std::string> texts;  // bytes as they stood in the input file
    std::size_t count = 0;           // entries in slots 1..count
};

}  // namespace tesmoro
