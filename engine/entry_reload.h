// Reading the scratch file's entry records back into the entry table, record by
// record, so that the file is never held whole.
#pragma once

#include <string>
#include <vector>

#include "engine/byte_source.h"
#include "engine/entry_table.h"
#include "engine/scratch_record.h"

namespace tesmoro {

/// Fills rows 1..origins.size() of `table` from the records in `scratch`: minutes read
/// leniently (a number item " 65 " or digits), seconds and hundredths strictly, then
/// the text. Records of one input line share one stored text. Throws JobFailure:
/// NotANumber or OutOfRange with the field, its text and the input line the record
/// came from (failures name `inputPath`); ReadScratch (naming `scratchPath`) when the
/// file ends early or cannot be read.
void reloadEntries(ByteSource& scratch, const std::vector<RecordOrigin>& origins, EntryTable& table,
                   const std::string& inputPath, const std::string& scratchPath);

}  // namespace tesmoro
