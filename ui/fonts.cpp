#include "ui/fonts.h"

#include <QStringList>

namespace tesmoro::ui {

namespace {

const QString kSong = QStringLiteral("宋体");
const QString kXihei = QStringLiteral("华文细黑");

// Faces of the same kind, best match first: the Windows name in Latin letters, then
// the serif or sans Chinese faces Debian and other Linux systems ship. Micro Hei comes
// last for both because it is the one face our setup script installs.
QStringList fallbacks(FontFace face) {
    if (face == FontFace::Song) {
        return {QStringLiteral("SimSun"),
                QStringLiteral("NSimSun"),
                QStringLiteral("Noto Serif CJK SC"),
                QStringLiteral("Source Han Serif SC"),
                QStringLiteral("AR PL UMing CN"),
                QStringLiteral("AR PL SungtiL GB"),
                QStringLiteral("WenQuanYi Zen Hei"),
                QStringLiteral("WenQuanYi Micro Hei")};
    }
    return {QStringLiteral("STXihei"),
            QStringLiteral("Noto Sans CJK SC Light"),
            QStringLiteral("Source Han Sans SC Light"),
            QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Source Han Sans SC"),
            QStringLiteral("WenQuanYi Micro Hei Light"),
            QStringLiteral("WenQuanYi Micro Hei")};
}

const QString& faceName(FontFace face) {
    return face == FontFace::Song ? kSong : kXihei;
}

}  // namespace

QFont windowFont(FontFace face, qreal points, bool bold) {
    QFont font;
    font.setFamilies(QStringList{faceName(face)} + fallbacks(face));
    font.setPointSizeF(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

QFont defaultWindowFont() {
    return windowFont(FontFace::Song, 9);
}

void registerFontSubstitutions() {
    for (FontFace face : {FontFace::Song, FontFace::Xihei}) {
        QFont::insertSubstitutions(faceName(face), fallbacks(face));
    }
}

}  // namespace tesmoro::ui
