// Input that the window tests send as the window system would.
#pragma once

class QWidget;

namespace tesmoro::ui::test {

/// A double click as the window system delivers it: press, release, then a second
/// press that arrives as a double click, and its release.
void doubleClick(QWidget* widget);

}  // namespace tesmoro::ui::test
