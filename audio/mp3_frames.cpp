/*
 * Reads an MPEG Layer III frame header straight from its four bytes to get the frame's byte size
 * and the main_data_begin that opens its side information. Both public functions go through
 * layer3Header, which turns down bytes without the sync bits, with the reserved version or with
 * another layer.
 */
#include "audio/mp3_frames.h"

#include <array>
#include <optional>

namespace tesmoro::audio {

namespace {

// What the checks below read of an MPEG-1/2/2.5 Layer III frame header, the four bytes
// at `bytes`; nothing when they are no such header.
struct Layer3Header {
    int version;  // 3: MPEG-1; 2: MPEG-2; 0: MPEG-2.5
    bool crc;     // a 16-bit CRC follows the header
    int rateIndex;
    int sampleIndex;
    int padding;
};

std::optional<Layer3Header> layer3Header(const std::uint8_t* bytes) {
    // The sync word is eleven set bits: all of byte 0 and the top three of byte 1.
    if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (bytes[1] >> 3) & 0x3;
    const int layer = (bytes[1] >> 1) & 0x3;  // 1: Layer III
    // Version value 1 is reserved; layer value 1 stands for Layer III.
    if (version == 1 || layer != 1)
        return std::nullopt;
    return Layer3Header{.version = version,
                        .crc = (bytes[1] & 0x1) == 0,
                        .rateIndex = bytes[2] >> 4,
                        .sampleIndex = (bytes[2] >> 2) & 0x3,
                        .padding = (bytes[2] >> 1) & 0x1};
}

}  // namespace

bool refersToEarlierFrames(const AVPacket& packet) {
    if (packet.size < 7)
        return false;
    const std::optional<Layer3Header> header = layer3Header(packet.data);
    if (!header)
        return false;
    // The side information follows the 4-byte header and the CRC, when there is one.
    const std::size_t sideInfo = header->crc ? 6 : 4;
    // With a CRC, the side information starts at byte 6, so its first two bytes need a packet of 8
    // bytes.
    if (static_cast<std::size_t>(packet.size) < sideInfo + 2)
        return false;
    const unsigned first = packet.data[sideInfo];
    const unsigned second = packet.data[sideInfo + 1];
    // MPEG-1 keeps main_data_begin in 9 bits, the first byte and the top bit of the next; MPEG-2
    // and 2.5 keep it in the first byte alone.
    const unsigned mainDataBegin = header->version == 3 ? (first << 1) | (second >> 7) : first;
    return mainDataBegin > 0;
}

std::size_t layer3FrameSize(const std::uint8_t* bytes) {
    constexpr std::array<int, 15> kMpeg1Rates = {0,   32,  40,  48,  56,  64,  80, 96,
                                                 112, 128, 160, 192, 224, 256, 320};
    constexpr std::array<int, 15> kMpeg2Rates = {0,  8,  16, 24,  32,  40,  48, 56,
                                                 64, 80, 96, 112, 128, 144, 160};
    constexpr std::array<int, 3> kSampleRates = {44100, 48000, 32000};
    const std::optional<Layer3Header> header = layer3Header(bytes);
    // Bit-rate indexes 0 and 15 and sample-rate index 3 give no size from these tables.
    if (!header || header->rateIndex == 0 || header->rateIndex == 15 || header->sampleIndex == 3)
        return 0;
    const bool mpeg1 = header->version == 3;
    // MPEG-2 halves and MPEG-2.5 quarters the rate: 44100 becomes 22050 or 11025.
    const int sampleRate =
        kSampleRates[static_cast<std::size_t>(header->sampleIndex)] >> (mpeg1                  ? 0
                                                                        : header->version == 2 ? 1
                                                                                               : 2);
    const int kbits =
        (mpeg1 ? kMpeg1Rates : kMpeg2Rates)[static_cast<std::size_t>(header->rateIndex)];
    // The division truncates: 128 kbit/s MPEG-1 at 44100 Hz gives 144000 x 128 / 44100 = 417
    // bytes, or 418 with padding.
    return static_cast<std::size_t>((mpeg1 ? 144000 : 72000) * kbits / sampleRate +
                                    header->padding);
}

}  // namespace tesmoro::audio
