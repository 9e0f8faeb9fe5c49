#include "audio/piece_sound.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "audio/play_start.h"

namespace tesmoro::audio {

namespace {

// Enough of each end for paddingBefore(): the delay and a little of the sound after it,
// and a frame and a half of padding.
constexpr std::size_t kOpeningSamples = static_cast<std::size_t>(kMp3EncoderDelay) + 256;
constexpr std::size_t kClosingSamples = 1152 + 576;

// The loudest channel of sample `i`, 0 to 1, in the sample formats decoders put out.
float loudness(const AVFrame& frame, int i) {
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    const int channels = frame.ch_layout.nb_channels;
    float loudest = 0;
    for (int c = 0; c < channels; ++c) {
        const std::size_t plane = planar ? static_cast<std::size_t>(c) : 0;
        const auto at = static_cast<std::size_t>(planar ? i : i * channels + c);
        const std::uint8_t* data = frame.extended_data[plane];
        double value = 0;
        switch (av_get_packed_sample_fmt(format)) {
            case AV_SAMPLE_FMT_FLT:
                value = reinterpret_cast<const float*>(data)[at];
                break;
            case AV_SAMPLE_FMT_DBL:
                value = reinterpret_cast<const double*>(data)[at];
                break;
            case AV_SAMPLE_FMT_S16:
                value = reinterpret_cast<const std::int16_t*>(data)[at] / 32768.0;
                break;
            case AV_SAMPLE_FMT_S32:
                value = reinterpret_cast<const std::int32_t*>(data)[at] / 2147483648.0;
                break;
            default:
                return 0;
        }
        loudest = std::max(loudest, static_cast<float>(std::abs(value)));
    }
    return loudest;
}

// MP4 and its kin state a track's exact length (the edit list's, without the encoder's
// padding), but FFmpeg's reader leaves the padding for the decoder to put out.
bool statesExactLength(const OpenPiece& piece) {
    const std::string_view names = piece.input->iformat->name;
    return names.find("mp4") != std::string_view::npos && piece.audio()->duration > 0;
}

}  // namespace

PlayedSound readPlayedSound(const OpenedFile& file, const ProgressCallback& progress) {
    const OpenPiece piece(file, progress);
    PlayingDecoder decoder(piece);
    PlayedSound sound;
    ExactTime length;
    std::int64_t samples = 0;
    int rate = 0;
    bool rateChanged = false;
    std::vector<float> ring;  // the last samples' loudness, oldest at `oldest`
    std::size_t oldest = 0;
    const auto count = [&](const AVFrame& frame) {
        if (frame.sample_rate != rate) {
            if (rate > 0) {
                length = length + sampleTime(samples, rate);
                rateChanged = true;
            }
            samples = 0;
            rate = frame.sample_rate;
        }
        for (int i = 0; i < frame.nb_samples; ++i) {
            const float loud = loudness(frame, i);
            if (sound.opening.size() < kOpeningSamples)
                sound.opening.push_back(loud);
            if (ring.size() < kClosingSamples) {
                ring.push_back(loud);
            } else {
                ring[oldest] = loud;
                oldest = (oldest + 1) % ring.size();
            }
        }
        samples += frame.nb_samples;
        return true;
    };
    Packet packet;
    while (piece.readPacket(packet))
        decoder.decode(packet.get(), count);
    decoder.decode(nullptr, count);
    if (rate > 0)
        length = length + sampleTime(samples, rate);
    sound.closing.reserve(ring.size());
    for (std::size_t i = 0; i < ring.size(); ++i)
        sound.closing.push_back(ring[(oldest + i) % ring.size()]);
    if (!rateChanged) {
        sound.sampleRate = rate;
        sound.samples = samples;
    }
    sound.length = length;
    if (statesExactLength(piece)) {
        const ExactTime stated = piece.stamp(piece.audio()->duration);
        if (earlier(stated, length))
            sound.length = stated;
    }
    return sound;
}

std::int64_t paddingBefore(const PlayedSound& before, const PlayedSound& next) {
    constexpr std::size_t kBlock = 8;   // samples a step, far below a millisecond
    constexpr std::size_t kBlocks = 2;  // the stretch whose loudness is compared
    constexpr double kQuiet = 1e-3;     // -60 dB: what an encoder's padding decodes to
    constexpr std::size_t kFrame = 1152;
    const auto delay = static_cast<std::size_t>(kMp3EncoderDelay);
    if (next.opening.size() < kOpeningSamples || before.closing.size() < kClosingSamples)
        return 0;
    double opens = 0;
    for (std::size_t i = delay; i < next.opening.size(); ++i)
        opens += next.opening[i];
    opens /= static_cast<double>(next.opening.size() - delay);
    const std::vector<float>& closing = before.closing;
    if (opens >= kQuiet) {
        // The sound ends after the last stretch loud enough, looking back from the end.
        for (std::size_t end = closing.size(); end >= kBlock * kBlocks; end -= kBlock) {
            double stretch = 0;
            for (std::size_t i = end - kBlock * kBlocks; i < end; ++i)
                stretch += closing[i];
            stretch /= static_cast<double>(kBlock * kBlocks);
            if (stretch >= opens / 2)
                return static_cast<std::int64_t>(closing.size() - end);
        }
    }
    // Silence on both sides sounds the same under every reading: the padding lies
    // somewhere in the quiet end, and less than a frame long; take the middle.
    std::size_t quiet = 0;
    while (quiet < closing.size() && closing[closing.size() - 1 - quiet] < kQuiet)
        ++quiet;
    return static_cast<std::int64_t>(std::min(quiet, kFrame - 1) / 2);
}

}  // namespace tesmoro::audio
