#include "ui/pictures.h"

#include <QString>

// The resources live in a static library, whose unreferenced registration the linker
// would drop; registering them by hand before the first look-up keeps them.
static void registerPictures() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)registered;
}

namespace tesmoro::ui {

QPixmap backgroundPicture() {
    registerPictures();
    return QPixmap(QStringLiteral(":/background.png"));
}

QPixmap iconPicture() {
    registerPictures();
    return QPixmap(QStringLiteral(":/tesmoro-32.png"));
}

QIcon programIcon() {
    return QIcon(iconPicture());
}

}  // namespace tesmoro::ui
