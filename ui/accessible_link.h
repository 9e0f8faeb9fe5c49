// How assistive tools see the link labels: as links with a press action, their
// targets in the description (the desktop's accessibility bridge has no hyperlink
// interface to carry them).
#pragma once

namespace tesmoro::ui {

/// Registers the link labels' accessible interface with Qt; safe to call more than once.
void installAccessibleLinks();

}  // namespace tesmoro::ui
