#include "audio/piece_chapters.h"

#include <algorithm>
#include <cstdio>
#include <string>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
}

#include "audio/ffmpeg_objects.h"

namespace tesmoro::audio {

std::vector<PieceChapter> chaptersWithin(const AVFormatContext& recording, std::int64_t from,
                                         std::optional<std::int64_t> to, AVRational base) {
    std::vector<PieceChapter> chapters;
    for (unsigned i = 0; i < recording.nb_chapters; ++i) {
        const AVChapter& chapter = *recording.chapters[i];
        const std::int64_t start = av_rescale_q(chapter.start, chapter.time_base, base);
        // A chapter without an end of its own lasts to the piece's end.
        std::int64_t end = chapter.end > chapter.start
                               ? av_rescale_q(chapter.end, chapter.time_base, base)
                               : to.value_or(start);
        if (to)
            end = std::min(end, *to);
        // The part of a chapter that lies within the piece: the one under way at the
        // piece's start begins it (MP4 would start its first chapter at 0 anyway), one
        // that ends where the piece starts is not in it.
        const bool startsInside = start >= from && (!to || start < *to);
        if (!startsInside && (start >= from || end <= from))
            continue;
        const std::int64_t clipped = std::max(start, from);
        chapters.push_back({clipped - from, std::max(end, clipped) - from, base, chapter.metadata});
    }
    std::stable_sort(
        chapters.begin(), chapters.end(),
        [](const PieceChapter& a, const PieceChapter& b) { return a.start < b.start; });
    return chapters;
}

void addChapterComments(AVDictionary** tags, const std::vector<PieceChapter>& chapters) {
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        const PieceChapter& chapter = chapters[i];
        const std::int64_t ms = av_rescale_q(chapter.start, chapter.base, AVRational{1, 1000});
        char number[24];
        std::snprintf(number, sizeof number, "%03zu", i);
        char time[40];
        std::snprintf(time, sizeof time, "%02lld:%02lld:%02lld.%03lld",
                      static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                      static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
        const std::string key = std::string("CHAPTER") + number;
        av_dict_set(tags, key.c_str(), time, 0);
        const AVDictionaryEntry* title = av_dict_get(chapter.tags, "title", nullptr, 0);
        if (title != nullptr)
            av_dict_set(tags, (key + "NAME").c_str(), title->value, 0);
    }
}

void addChapters(AVFormatContext* piece, const std::vector<PieceChapter>& chapters) {
    if (chapters.empty())
        return;
    piece->chapters =
        static_cast<AVChapter**>(allocated(av_calloc(chapters.size(), sizeof(AVChapter*))));
    for (const PieceChapter& from : chapters) {
        auto* chapter = static_cast<AVChapter*>(allocated(av_mallocz(sizeof(AVChapter))));
        // Counted now, so that freeing the piece frees it whatever fails next.
        piece->chapters[piece->nb_chapters++] = chapter;
        chapter->id = piece->nb_chapters;
        chapter->time_base = from.base;
        chapter->start = from.start;
        chapter->end = from.end;
        // Copying tags fails only for want of memory.
        if (av_dict_copy(&chapter->metadata, from.tags, 0) < 0)
            throw JobFailure({.kind = FailureKind::OutOfMemory});
    }
}

}  // namespace tesmoro::audio
