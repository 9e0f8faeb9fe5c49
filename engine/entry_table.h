// The table of time-tagged entries that a split works on: four parallel columns
// with slots 1 to 5000 in use (slot 0 is never used). Each run of the job makes its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tesmoro {

/// A lyric text that several rows may hold at once: the tags of one input line all
/// carry the same text, and one copy of it serves them all (5,000 tags in front of a
/// long text would otherwise keep 5,000 copies). Rows move by moving the handle.
class SharedText {
public:
    SharedText() = default;
    // A plain text converts, so a row's text is given as a string wherever one is set.
    SharedText(std::string text) : m_text(std::make_shared<const std::string>(std::move(text))) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}

    const std::string& str() const { return m_text ? *m_text : noText(); }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    bool empty() const { return str().empty(); }
    std::size_t size() const { return str().size(); }
    void clear() { m_text.reset(); }
    /// True when both rows hold the very same stored text (not merely equal bytes).
    bool sharesWith(const SharedText& other) const {
        return m_text != nullptr && m_text == other.m_text;
    }

    friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }

private:
    static const std::string& noText() {
        static const std::string kEmpty;
        return kEmpty;
    }

    std::shared_ptr<const std::string> m_text;
};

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
    std::vector<SharedText> texts;  // the input's bytes (UTF-16 input already as UTF-8)
    std::size_t count = 0;          // entries in slots 1..count
};

}  // namespace tesmoro
