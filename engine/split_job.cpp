#include "engine/split_job.h"

#include <cerrno>
#include <cmath>
#include <exception>
#include <system_error>

#include "engine/entry_order.h"
#include "engine/messages.h"
#include "engine/scratch_files.h"
#include "engine/segment_writer.h"
#include "engine/tag_reader.h"
#include "engine/text_conventions.h"
#include "engine/text_file.h"

namespace tesmoro {

namespace {

bool endsInLrc(const std::string& path) {
    // Only the last three characters count, in any letter case: "songlrc" and ".LRC" pass.
    if (path.size() < 3)
        return false;
    const std::string_view last = std::string_view(path).substr(path.size() - 3);
    const char* expected = "lrc";
    for (std::size_t i = 0; i < 3; ++i) {
        const char c =
            last[i] >= 'A' && last[i] <= 'Z' ? static_cast<char>(last[i] - 'A' + 'a') : last[i];
        if (c != expected[i])
            return false;
    }
    return true;
}

// Everything `source` holds, in place of what `into` held.
void readAll(ByteSource& source, std::string& into) {
    constexpr std::size_t kBlock = 64 * 1024;
    into.clear();
    for (;;) {
        const std::size_t used = into.size();
        into.resize(used + kBlock);
        const std::size_t got = source.read(into.data() + used, kBlock);
        into.resize(used + got);
        if (got == 0)
            return;
    }
}

std::int16_t strictField(std::optional<std::int16_t> value) {
    if (!value)
        throw JobFailure({.kind = FailureKind::NotANumber});
    return *value;
}

}  // namespace

std::optional<std::string> checkSettings(const SplitSettings& settings) {
    if (settings.inputPath.empty() || !endsInLrc(settings.inputPath)) {
        return messages::kBadInputFile;
    }
    if (settings.namePrefix.empty())
        return messages::kBadPrefix;
    if (settings.outputFolder.empty())
        return messages::kBadOutputFolder;

    const double hours = lenientNumber(settings.hours);
    const double minutes = lenientNumber(settings.minutes);
    const double seconds = lenientNumber(settings.seconds);
    // A length must be finite too: 1e999 reads as infinite, and 1e306 hours overflow
    // once turned into seconds.
    const double total = segmentSeconds(settings.hours, settings.minutes, settings.seconds);
    if (hours < 0 || minutes < 0 || seconds < 0 || !std::isfinite(total))
        return messages::kBadInterval;
    // The seconds take no part: 0 h 1 min 59 s is too short, 0 h 2 min 0 s is not. A
    // length that rounds to no hundredth at all (0.000001 h) is too short as well.
    if ((hours == 0 && minutes < 2) || segmentHundredths(total) == 0)
        return messages::kIntervalTooShort;
    return std::nullopt;
}

JobOutcome SplitJob::run(const SplitSettings& settings, EntryTable& table,
                         std::int16_t& segmentNumber) {
    if (const auto refusal = checkSettings(settings)) {
        m_host.showMessage(MessageKind::Warning, *refusal);
        return JobOutcome::Refused;
    }
    try {
        split(settings, table, segmentNumber);
    } catch (const JobFailure& failure) {
        // Every failure of a running split ends here; nothing is cleaned up, so the
        // scratch files and the files already written stay for a look.
        m_host.showFailure(messages::kJobFailed, failure.facts());
        endProgram();
        return JobOutcome::Failed;
    }
    finish(MessageKind::Information, messages::kJobCompleted);
    return JobOutcome::Completed;
}

void SplitJob::split(const SplitSettings& settings, EntryTable& table,
                     std::int16_t& segmentNumber) {
    const std::filesystem::path input = pathFromUtf8(settings.inputPath);

    // One buffer holds the input, and later the scratch file: a split touches less memory.
    std::string content;
    readWholeFile(input, content);
    ScratchFiles scratch(m_host.programDirectory(), input);

    // A file that starts with the UTF-8 byte-order mark is UTF-8; any other is GBK.
    std::string_view text = content;
    TextEncoding encoding = TextEncoding::Gbk;
    if (text.starts_with(kUtf8ByteOrderMark)) {
        encoding = TextEncoding::Utf8;
        text.remove_prefix(kUtf8ByteOrderMark.size());
    }
    TagReader reader(scratch.records(), encoding);
    for (LineReader lines(text); !lines.atEnd();)
        reader.readLine(lines.next());
    scratch.finishWriting();

    // Reload the records: minutes leniently (a number item " 65 " or digits), seconds
    // and hundredths strictly.
    readAll(scratch.recordsForReading(), content);
    LineReader lines(content);
    table.count = 0;
    for (std::size_t k = 1; k <= reader.entryCount(); ++k) {
        if (k > EntryTable::kCapacity)
            throw JobFailure({.kind = FailureKind::TooManyEntries});
        table.minutes[k] = strictField(strictInteger(lenientNumber(lines.next())));
        table.seconds[k] = strictField(strictInteger(lines.next()));
        table.centis[k] = strictField(strictInteger(lines.next()));
        table.texts[k] = lines.next();
        table.count = k;
    }

    orderEntries(table);
    const SegmentTarget target{settings.outputFolder, settings.namePrefix, encoding, input};
    writeSegments(table, segmentLength(settings.hours, settings.minutes, settings.seconds), target,
                  segmentNumber);

    scratch.remove();
}

void SplitJob::finish(MessageKind kind, const char* message) {
    m_host.showMessage(kind, message);
    endProgram();
}

void SplitJob::endProgram() {
    m_host.closeMainWindow();
    m_host.endProgram();
}

}  // namespace tesmoro
