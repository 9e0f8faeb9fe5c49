// A CUE sheet read for a split: where each track after the first starts, and the
// titles and performers it gives the tracks and the whole recording.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/heeded_source.h"
#include "engine/job_failure.h"

namespace tesmoro {

/// A TITLE and a PERFORMER of the sheet, in UTF-8; empty where the sheet gives none.
struct CueTexts {
    std::string title;
    std::string performer;
};

struct CueSheet {
    std::vector<std::int64_t> cuts;  // hundredths, strictly rising, above 0
    CueTexts album;                  // the sheet's own, given before its first TRACK
    std::vector<CueTexts> tracks;    // each track's, the first included
};

struct CueSheetReading : CueSheet {
    SourceFault fault = SourceFault::None;  // None when the sheet reads
    std::size_t line = 0;                   // the sheet's line at fault (from 1), or 0
    std::size_t track = 0;                  // the track at fault (from 1), or 0
    std::string value = {};                 // IndexTimeUnread: the time as written
};

/// Reads the sheet `content`, as stored: the INDEX 01 of every TRACK after the first,
/// mm:ss:ff counting frames of 1/75 s, rounded half up to hundredths; and each TITLE and
/// PERFORMER, quoted or not. A sheet with a UTF-8 or UTF-16 mark is read in that
/// encoding; one without a mark as UTF-8 when all of it is well-formed UTF-8, else as
/// GBK, its texts turned into UTF-8 (a text that is not GBK either is left empty).
/// Refuses a sheet that names more than one FILE, has fewer than two tracks, a track
/// without INDEX 01 or with two, a time that does not read, tracks that do not start
/// later and later (each INDEX 01 after the one before), or ill-formed UTF-16.
CueSheetReading readCueSheetText(std::string_view content);

/// The sheet at `path`, named `shownPath` in failures. The sheet is opened as
/// the input is: anything but a regular file (a FIFO, a device, a folder) is refused at
/// once, and opening never waits. `goOn` is asked as the sheet is read. Throws
/// JobFailure: OpenInput or ReadInput with the system's reason, InputNotAFile,
/// BadCutSource with the fault, its line, track (`count`) and time (`value`) for a sheet
/// that gives no cuts or is larger than any sheet (1 MiB), Cancelled when `goOn` says stop.
CueSheet readCueSheet(const std::filesystem::path& path, const std::string& shownPath,
                      const GoOn& goOn = {});

}  // namespace tesmoro
