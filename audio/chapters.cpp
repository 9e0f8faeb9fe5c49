#include "audio/chapters.h"

#include <algorithm>

extern "C" {
#include <libavutil/dict.h>
}

#include "audio/exact_time.h"
#include "audio/ffmpeg_objects.h"

namespace tesmoro::audio {

std::vector<Chapter> readChapters(const OpenedFile& file, const ProgressCallback& progress) {
    // The chapters are read with the file's header, within the opening's allowance.
    const MediaInput input(file, progress);
    std::vector<Chapter> chapters;
    chapters.reserve(input->nb_chapters);
    for (unsigned int i = 0; i < input->nb_chapters; ++i) {
        const AVChapter* chapter = input->chapters[i];
        const AVDictionaryEntry* title = av_dict_get(chapter->metadata, "title", nullptr, 0);
        chapters.push_back({withinHundredths(exactTime(chapter->start, chapter->time_base)),
                            title != nullptr ? title->value : ""});
    }
    // ID3 chapter frames, for one, may come in any order.
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const Chapter& a, const Chapter& b) { return earlier(a.start, b.start); });
    return chapters;
}

}  // namespace tesmoro::audio
