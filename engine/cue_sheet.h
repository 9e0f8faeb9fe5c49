// The cut times of a CUE sheet: where each track after the first starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/heeded_source.h"

namespace tesmoro {

struct CueSheetReading {
    std::vector<std::int64_t> cuts;  // hundredths, strictly rising, above 0
    std::string error;               // empty when the sheet reads; else what is wrong
    std::size_t line = 0;            // the sheet's line at fault (from 1), or 0
};

/// Reads the INDEX 01 of every TRACK after the first; mm:ss:ff counts frames of 1/75 s,
/// rounded half up to hundredths. The keywords are ASCII, so the sheet may be UTF-8 with
/// or without its mark, or GBK. Refuses a sheet that names more than one FILE, has fewer
/// than two tracks, a track without INDEX 01 or with two, a time that does not read, or
/// tracks that do not start later and later (each INDEX 01 after the one before).
CueSheetReading readCueSheetText(std::string_view content);

/// The cuts of the sheet at `path`, named `shownPath` in failures. The sheet is opened as
/// the input is: anything but a regular file (a FIFO, a device, a folder) is refused at
/// once, and opening never waits. `goOn` is asked as the sheet is read. Throws
/// JobFailure: OpenInput or ReadInput with the system's reason, InputNotAFile,
/// BadCutSource with the line and the reason for a sheet that gives no cuts or is larger
/// than any sheet (1 MiB), Cancelled when `goOn` says stop.
std::vector<std::int64_t> readCueSheet(const std::filesystem::path& path,
                                       const std::string& shownPath, const GoOn& goOn = {});

}  // namespace tesmoro
