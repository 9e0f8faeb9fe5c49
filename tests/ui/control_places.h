// Where every control of both windows stands, in twips of the client area, as the
// windows were designed; shared by the layout tests at both scale factors.
#pragma once

#include <QRect>
#include <QString>
#include <array>
#include <span>

class QWidget;

namespace tesmoro::ui::test {

struct ControlPlace {
    const char* name;
    int left;
    int top;
    int width;
    int height;
};

/// Nearest logical pixel at 15 twips a pixel.
inline QRect pixelRect(const ControlPlace& c) {
    const auto px = [](int twips) { return static_cast<int>(twips / 15.0 + 0.5); };
    return QRect(px(c.left), px(c.top), px(c.width), px(c.height));
}

inline constexpr QSize kMainClientSize{399, 403};
inline constexpr QSize kAboutClientSize{338, 196};

inline constexpr std::array<ControlPlace, 23> kMainPlaces{{
    {"LblTitle", 240, 315, 5415, 375},        {"Label1", 240, 840, 1695, 255},
    {"Text1", 480, 1200, 4215, 375},          {"CmdFile1", 4800, 1200, 975, 375},
    {"Label2", 240, 1800, 1575, 255},         {"TxtSavePath", 480, 2160, 4215, 375},
    {"CmdSavePath", 4800, 2160, 975, 375},    {"Label3", 240, 2830, 1575, 255},
    {"TxtNamePrefix", 1440, 2740, 4335, 375}, {"LblOpt", 240, 3360, 3975, 255},
    {"TxtHour", 840, 3780, 735, 375},         {"LblHour", 1800, 3840, 615, 255},
    {"TxtMin", 2520, 3780, 735, 375},         {"Label4", 3480, 3840, 495, 255},
    {"TxtSec", 3960, 3780, 735, 375},         {"Label5", 4920, 3840, 495, 255},
    {"CmdStart", 840, 4350, 1215, 495},       {"Command1", 2400, 4350, 1215, 495},
    {"CmdExit", 3960, 4350, 1215, 495},       {"LblEmail", 2280, 5040, 3495, 255},
    {"LblCopyright", 2280, 5400, 3495, 255},  {"LblAD", 2040, 5760, 3735, 255},
    {"CmdOptions", 240, 5040, 1095, 375},
}};

inline constexpr std::array<ControlPlace, 6> kAboutPlaces{{
    {"picIcon", 240, 240, 540, 540},
    {"LblTitle", 1049, 240, 3885, 240},
    {"LblAuthor", 1049, 600, 3885, 225},
    {"LblThanks", 1049, 960, 3885, 1170},
    {"CmdReg", 2982, 2463, 900, 345},
    {"CmdOK", 3993, 2463, 900, 345},
}};

/// In a data function: the columns "name" and "place", and a row for each control.
void addPlaceRows(std::span<const ControlPlace> places);
/// Checks that `window` has a child `name` at `place`; a failure is recorded for the
/// running test function, which should return when QTest::currentTestFailed().
void checkPlace(const QWidget& window, const QString& name, const QRect& place);
/// checkPlace() for each control of `places`, stopping at the first failure.
void checkPlaces(const QWidget& window, std::span<const ControlPlace> places);

}  // namespace tesmoro::ui::test
