// The cut times of a CUE sheet: where each track after the first starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tesmoro {

struct CueSheetReading {
    std::vector<std::int64_t> cuts;  // hundredths, strictly rising, above 0
    std::string error;               // empty when the sheet reads; else what is wrong
    std::size_t line = 0;            // the sheet's line at fault (from 1), or 0
};

/// Reads the INDEX 01 of every TRACK after the first; mm:ss:ff counts frames of 1/75 s,
/// rounded half up to hundredths. The keywords are ASCII, so the sheet may be UTF-8 with
/// or without its mark, or GBK. Refuses a sheet that names more than one FILE, has fewer
/// than two tracks, a track without INDEX 01, a time that does not read, or tracks that
/// do not start later and later.
CueSheetReading readCueSheetText(std::string_view content);

/// readCueSheetText() of the file at `path`; a sheet that cannot be read, or is larger
/// than any sheet (1 MiB), is refused with the system's reason.
CueSheetReading readCueSheet(const std::filesystem::path& path);

}  // namespace tesmoro
