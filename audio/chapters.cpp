#include "audio/chapters.h"

#include <algorithm>

#include "audio/exact_time.h"
#include "audio/ffmpeg_objects.h"

namespace tesmoro::audio {

std::vector<ExactTime> readChapterStarts(const OpenedFile& file, const ProgressCallback& progress) {
    // The chapters are read with the file's header, within the opening's allowance.
    const MediaInput input(file, progress);
    std::vector<ExactTime> starts;
    starts.reserve(input->nb_chapters);
    for (unsigned int i = 0; i < input->nb_chapters; ++i) {
        const AVChapter* chapter = input->chapters[i];
        starts.push_back(withinHundredths(exactTime(chapter->start, chapter->time_base)));
    }
    // ID3 chapter frames, for one, may come in any order.
    std::stable_sort(starts.begin(), starts.end(), earlier);
    return starts;
}

}  // namespace tesmoro::audio
