/*
 * Tests the scratch record format end to end. RecordWriter puts each record down as three time
 * lines and one text line, each ended by CR LF. RecordReader reads them back with readTimes, and
 * in these tests each readTimes is followed by one readText or skipText. The writer goes through a
 * real file in a temporary folder, while the reader reads those same bytes from memory through
 * StringSource. A file that ends inside a record must raise JobFailure of kind ReadScratch, naming
 * the path that was given to the reader.
 */
#include "engine/scratch_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/byte_files.h"
#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

using testing::readFile;
using testing::TempFolder;

// One record as the writer takes it. The time fields are raw text, so padded or non-digit values
// such as " 65 " or "0a" are written as they are, and the text may come in several parts.
struct Record {
    std::string minutes;
    std::string seconds;
    std::string hundredths;
    std::vector<std::string> textParts;
};

// Writes `records` into a real scratch file and gives its bytes.
std::string writtenBytes(const std::vector<Record>& records) {
    TempFolder folder;
    {
        // The file and writer live in an inner scope that closes the file and ends before readFile
        // runs, so the returned bytes are the whole written file.
        TextFileWriter file(folder / "lrccon.tmp");
        RecordWriter writer(file);
        for (const Record& record : records) {
            writer.writeTimes(record.minutes, record.seconds, record.hundredths);
            // Parts are written with nothing between them, so the two parts of the first test
            // record make the single text line "ab" followed by the remaining bytes.
            for (const std::string& part : record.textParts)
                writer.writeText(part);
            writer.endRecord();
        }
        file.close();
    }
    return readFile(folder / "lrccon.tmp");
}

TEST(ScratchRecord, WritesFourLinesPerRecord) {
    EXPECT_EQ(writtenBytes({{"00", "01", "00", {"a", "b\xC4\xE3"}}, {" 65 ", "30", "0", {" "}}}),
              "00\r\n01\r\n00\r\nab\xC4\xE3\r\n"
              " 65 \r\n30\r\n0\r\n \r\n");
    // Even a record with empty fields and no text parts gives four lines, each just CR LF.
    EXPECT_EQ(writtenBytes({{"", "", "", {}}}), "\r\n\r\n\r\n\r\n");
}

TEST(ScratchRecord, ReadsBackWhatWasWrittenAndPassesOverTexts) {
    const std::vector<Record> records = {
        {"01", "02", "03", {"one ", "text"}},
        {" 65 ", "30", "0", {"skipped"}},
        {"0a", "", "5", {}},
    };
    const std::string bytes = writtenBytes(records);
    StringSource source(bytes);
    // The reader reads from memory. The path given here is what a failure reports, as the last
    // test checks.
    RecordReader reader(source, "/p/lrccon.tmp");

    const RecordTimes* times = &reader.readTimes();
    EXPECT_EQ(times->minutes, "01");
    EXPECT_EQ(times->seconds, "02");
    EXPECT_EQ(times->hundredths, "03");
    // The string starts with other content to show that readText replaces it rather than
    // appending; the parts "one " and "text" come back joined as "one text".
    std::string text = "left over";
    reader.readText(text);
    EXPECT_EQ(text, "one text");

    times = &reader.readTimes();
    EXPECT_EQ(times->minutes, " 65 ");
    EXPECT_EQ(times->hundredths, "0");
    // skipText passes over the second record's text, so the next readTimes starts at the third
    // record.
    reader.skipText();

    times = &reader.readTimes();
    EXPECT_EQ(times->minutes, "0a");
    EXPECT_EQ(times->seconds, "");
    EXPECT_EQ(times->hundredths, "5");
    reader.readText(text);
    EXPECT_EQ(text, "");
}

TEST(ScratchRecord, FailsWhereTheFileEndsInsideARecord) {
    struct Case {
        const char* name;
        std::string bytes;
        bool timesRead;  // the file ends at the text, after the three times
    };
    const Case cases[] = {
        {"nothing", "", false},
        {"minutes only", "00\r\n", false},
        {"no hundredths", "00\r\n01\r\n", false},
        {"no text", "00\r\n01\r\n02\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs twice, once reading the text and once skipping it, so both calls must
        // notice the early end.
        for (const bool keepText : {true, false}) {
            StringSource source(c.bytes);
            RecordReader reader(source, "/p/lrccon.tmp");
            try {
                reader.readTimes();
                // Getting here when timesRead is false means readTimes accepted a file that ends
                // inside the three time lines.
                EXPECT_TRUE(c.timesRead) << "times read past the end";
                std::string text;
                if (keepText)
                    reader.readText(text);
                else
                    reader.skipText();
                // Reached only when reading or skipping the text did not throw, although every
                // case ends before a text line.
                ADD_FAILURE() << "text read past the end";
            } catch (const JobFailure& failure) {
                EXPECT_EQ(failure.facts().kind, FailureKind::ReadScratch);
                EXPECT_EQ(failure.facts().path, "/p/lrccon.tmp");
            }
        }
    }
}

}  // namespace
}  // namespace tesmoro
