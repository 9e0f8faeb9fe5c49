#include "audio/piece_chapters.h"

#include <algorithm>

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
        if (start < from || (to && start >= *to))
            continue;
        // A chapter without a sound end of its own lasts to the piece's end; one
        // that goes on past the piece ends with it.
        std::int64_t end = chapter.end > chapter.start
                               ? av_rescale_q(chapter.end, chapter.time_base, base)
                               : to.value_or(start);
        if (to)
            end = std::min(end, *to);
        chapters.push_back({start - from, std::max(end, start) - from, base, chapter.metadata});
    }
    std::stable_sort(
        chapters.begin(), chapters.end(),
        [](const PieceChapter& a, const PieceChapter& b) { return a.start < b.start; });
    return chapters;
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
