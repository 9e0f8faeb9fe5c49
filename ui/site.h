// The maker's addresses that the link labels and the donate button open, and the
// version text the windows show.
#pragma once

#include <QString>
#include <QUrl>

namespace tesmoro::ui {

/// Version text in the captions ("Tesmoro 0.1"); the program's own version is
/// TESMORO_VERSION in tesmoro_config.h.
inline constexpr const char* kShownVersion = "0.1";

QUrl homePageUrl();
/// download.htm at the root of the home page's site.
QUrl downloadPageUrl();
/// reg.htm at the root of the home page's site.
QUrl donationPageUrl();
QString supportMailAddress();
/// mailto: followed by the support address.
QUrl supportMailUrl();

}  // namespace tesmoro::ui
