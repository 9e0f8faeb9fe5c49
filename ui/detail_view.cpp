#include "ui/detail_view.h"

#include <QEvent>
#include <QScreen>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <memory>

namespace tesmoro::ui {

namespace {

// The gap above and below the detail, as Qt's message box leaves around its own.
constexpr int kGap = 7;

}  // namespace

DetailView::DetailView(const QString& text, QWidget* parent) : QTextEdit(parent) {
    setObjectName(QStringLiteral("Detail"));
    setAcceptRichText(false);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A break is taken where the text allows one (after "/", at a space, between two
    // Chinese characters); only a word longer than the line is broken inside.
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(0, kGap, 0, kGap);
    document()->setDocumentMargin(0);
    // It reads as the message's second line, on the box's own colour.
    viewport()->setAutoFillBackground(false);
    followWindowColours();
    setPlainText(text);
    setAccessibleName(QStringLiteral("详细信息"));

    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int DetailView::frameHeight() const {
    return 2 * frameWidth() + 2 * kGap;
}

int DetailView::heightForWidth(int width) const {
    const std::unique_ptr<QTextDocument> laidOut(document()->clone());
    laidOut->setTextWidth(std::max(1, width - 2 * frameWidth()));
    const int textHeight = static_cast<int>(std::ceil(laidOut->size().height()));
    const QScreen* shownOn = screen();
    const int most = shownOn == nullptr ? 10 * fontMetrics().lineSpacing()
                                        : shownOn->availableGeometry().height() / 2;
    return std::min(textHeight, most) + frameHeight();
}

QSize DetailView::sizeHint() const {
    const int width = QTextEdit::sizeHint().width();
    return {width, heightForWidth(width)};
}

// Narrow enough never to widen the box by itself: the box sets the width.
QSize DetailView::minimumSizeHint() const {
    return {10 * fontMetrics().averageCharWidth(), fontMetrics().lineSpacing() + frameHeight()};
}

// A text view draws on the colours of a text box; this one takes the window's, and
// follows them when the desktop changes its colours.
void DetailView::followWindowColours() {
    QPalette colours = palette();
    colours.setColor(QPalette::Base, colours.color(QPalette::Window));
    colours.setColor(QPalette::Text, colours.color(QPalette::WindowText));
    setPalette(colours);
}

void DetailView::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        followWindowColours();
}

}  // namespace tesmoro::ui
