#include "ui/site.h"

#include "tesmoro_config.h"

namespace tesmoro::ui {

QUrl homePageUrl() {
    return QUrl(QStringLiteral(TESMORO_HOME_URL));
}

// Resolved against "/" so a home page below the root (".../cn/index.htm") still finds
// the pages that live at the root.
QUrl downloadPageUrl() {
    return homePageUrl().resolved(QUrl(QStringLiteral("/download.htm")));
}

QUrl donationPageUrl() {
    return homePageUrl().resolved(QUrl(QStringLiteral("/reg.htm")));
}

QString supportMailAddress() {
    return QStringLiteral(TESMORO_SUPPORT_MAIL);
}

QUrl supportMailUrl() {
    return QUrl(QStringLiteral("mailto:") + supportMailAddress());
}

}  // namespace tesmoro::ui
