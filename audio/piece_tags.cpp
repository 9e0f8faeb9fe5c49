#include "audio/piece_tags.h"

#include <string_view>
#include <utility>

#include "engine/characters.h"

namespace tesmoro::audio {

namespace {

// Tags left out of the pieces: those that describe the whole recording's length, its
// gapless trimming or its number of tracks, which would make players time, trim or
// number a piece wrongly ("3/10" beside a TRACKTOTAL of 12), and Ogg's cover comment.
bool leftOut(std::string_view key) {
    for (std::string_view name : {"duration", "tlen", "itunsmpb", "length",
                                  "metadata_block_picture", "tracktotal", "totaltracks"}) {
        if (sameAsciiLetters(key, name))
            return true;
    }
    return false;
}

// Sets `key` to `value` as its only entry: a recording may hold a key twice (two
// Vorbis TITLE comments), and a piece's own value replaces them all.
void replace(AVDictionary** tags, const char* key, const std::string& value) {
    while (av_dict_get(*tags, key, nullptr, 0) != nullptr)
        av_dict_set(tags, key, nullptr, 0);
    av_dict_set(tags, key, value.c_str(), 0);
}

}  // namespace

void copyRecordingTags(AVDictionary** to, const AVDictionary* from) {
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(from, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
        if (!leftOut(entry->key))
            av_dict_set(to, entry->key, entry->value, AV_DICT_MULTIKEY);
    }
}

void setPieceTags(AVDictionary** file, AVDictionary** stream, bool streamTags,
                  const std::string& track, const PieceTags& planned) {
    // FFmpeg's own names, which each muxer turns into its container's: "album_artist"
    // is ID3's TPE2, MP4's aART and Vorbis's ALBUMARTIST.
    const std::pair<const char*, const std::string&> tags[] = {
        {"track", track},
        {"title", planned.title},
        {"artist", planned.artist},
        {"album", planned.album},
        {"album_artist", planned.albumArtist},
    };
    for (const auto& [key, value] : tags) {
        if (value.empty())
            continue;
        replace(file, key, value);
        if (streamTags || av_dict_get(*stream, key, nullptr, 0) != nullptr)
            replace(stream, key, value);
    }
}

}  // namespace tesmoro::audio
