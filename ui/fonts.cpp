#include "ui/fonts.h"

namespace tesmoro::ui {

namespace {

const QString kSong = QStringLiteral("宋体");
const QString kXihei = QStringLiteral("华文细黑");

// Faces of the same kind, best match first: the Windows name in Latin letters, then
// the Chinese faces Debian and other Linux systems ship. The setup script installs
// AR PL UMing (a song face) and WenQuanYi Micro Hei (a sans), which end the lists.
QStringList fallbacks(FontFace face) {
    switch (face) {
        case FontFace::Song:
            return {QStringLiteral("SimSun"),
                    QStringLiteral("NSimSun"),
                    QStringLiteral("Noto Serif CJK SC"),
                    QStringLiteral("Source Han Serif SC"),
                    QStringLiteral("AR PL UMing CN"),
                    QStringLiteral("AR PL SungtiL GB"),
                    QStringLiteral("WenQuanYi Zen Hei"),
                    QStringLiteral("WenQuanYi Micro Hei")};
        case FontFace::Xihei:
            return {QStringLiteral("STXihei"),
                    QStringLiteral("Noto Sans CJK SC Light"),
                    QStringLiteral("Source Han Sans SC Light"),
                    QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("Source Han Sans SC"),
                    QStringLiteral("WenQuanYi Micro Hei Light"),
                    QStringLiteral("WenQuanYi Micro Hei")};
        case FontFace::Plain:
            break;
    }
    // Micro Hei first: its Latin letters are proportional and narrow, so the mail
    // link's address fits its box; Noto's and Source Han's are wider.
    return {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei"),
            QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
            QStringLiteral("AR PL UMing CN")};
}

QStringList requestedFamilies(FontFace face) {
    switch (face) {
        case FontFace::Song:
            return QStringList{kSong} + fallbacks(face);
        case FontFace::Xihei:
            return QStringList{kXihei} + fallbacks(face);
        case FontFace::Plain:
            break;
    }
    return fallbacks(face);
}

}  // namespace

QFont windowFont(FontFace face, qreal points, bool bold) {
    QFont font;
    font.setFamilies(requestedFamilies(face));
    font.setPointSizeF(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

QFont defaultWindowFont() {
    return windowFont(FontFace::Plain, 9);
}

QStringList standInFaces(FontFace face) {
    return fallbacks(face);
}

void registerFontSubstitutions() {
    QFont::insertSubstitutions(kSong, fallbacks(FontFace::Song));
    QFont::insertSubstitutions(kXihei, fallbacks(FontFace::Xihei));
}

}  // namespace tesmoro::ui
