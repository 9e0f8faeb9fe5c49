// Places and sizes of both windows and their controls, in twips of the client area,
// and the one conversion to Qt's logical pixels (15 twips to a pixel).
#pragma once

#include <QRect>

namespace tesmoro::ui {

struct Twips {
    int left;
    int top;
    int width;
    int height;
};

/// Nearest logical pixel: 2830 twips are 188.7 pixels and land on 189.
constexpr int toPixels(int twips) {
    return (twips * 2 + 15) / 30;
}

inline QRect toPixels(const Twips& place) {
    return QRect(toPixels(place.left), toPixels(place.top), toPixels(place.width),
                 toPixels(place.height));
}

namespace main_layout {
inline constexpr int kClientWidth = 5985;
inline constexpr int kClientHeight = 6045;

inline constexpr Twips kLblTitle{240, 315, 5415, 375};
inline constexpr Twips kLabel1{240, 840, 1695, 255};
inline constexpr Twips kText1{480, 1200, 4215, 375};
inline constexpr Twips kCmdFile1{4800, 1200, 975, 375};
inline constexpr Twips kLabel2{240, 1800, 1575, 255};
inline constexpr Twips kTxtSavePath{480, 2160, 4215, 375};
inline constexpr Twips kCmdSavePath{4800, 2160, 975, 375};
inline constexpr Twips kLabel3{240, 2830, 1575, 255};
inline constexpr Twips kTxtNamePrefix{1440, 2740, 4335, 375};
inline constexpr Twips kLblOpt{240, 3360, 3975, 255};
inline constexpr Twips kTxtHour{840, 3780, 735, 375};
inline constexpr Twips kLblHour{1800, 3840, 615, 255};
inline constexpr Twips kTxtMin{2520, 3780, 735, 375};
inline constexpr Twips kLabel4{3480, 3840, 495, 255};
inline constexpr Twips kTxtSec{3960, 3780, 735, 375};
inline constexpr Twips kLabel5{4920, 3840, 495, 255};
inline constexpr Twips kCmdStart{840, 4350, 1215, 495};
inline constexpr Twips kCommand1{2400, 4350, 1215, 495};
inline constexpr Twips kCmdExit{3960, 4350, 1215, 495};
inline constexpr Twips kLblEmail{2280, 5040, 3495, 255};
// The copyright link sits between the mail and download links, sharing their right edge.
inline constexpr Twips kLblCopyright{2280, 5400, 3495, 255};
inline constexpr Twips kLblAD{2040, 5760, 3735, 255};
// The options button and, while a choice differs from the default, its summary: in the
// free corner left of the links, so that no control of the window moves.
inline constexpr Twips kCmdOptions{240, 5040, 1095, 375};
inline constexpr Twips kCmdOptionsSummary{240, 5520, 1740, 375};
// A link whose text is too long grows left no further than the labels' left margin.
inline constexpr int kLinkLeftLimit = 240;
}  // namespace main_layout

namespace about_layout {
inline constexpr int kClientWidth = 5070;
inline constexpr int kClientHeight = 2940;

inline constexpr Twips kPicIcon{240, 240, 540, 540};
inline constexpr Twips kLblTitle{1049, 240, 3885, 240};
inline constexpr Twips kLblAuthor{1049, 600, 3885, 225};
inline constexpr Twips kLblThanks{1049, 960, 3885, 1170};
inline constexpr Twips kCmdReg{2982, 2463, 900, 345};
inline constexpr Twips kCmdOK{3993, 2463, 900, 345};

// The engraved separator: a grey line over a two-pixel white one.
inline constexpr int kLineTop = 2280;
inline constexpr int kGreyLineLeft = 90;
inline constexpr int kWhiteLineLeft = 105;
inline constexpr int kLineRight = 4920;
}  // namespace about_layout

}  // namespace tesmoro::ui
