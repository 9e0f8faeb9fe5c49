/*
 * Gives each ClickableLabel that has a link target an accessible interface with the Link role. Qt
 * asks linkFactory about each object it needs an interface for; the factory answers only for such
 * labels and leaves every other object to Qt's defaults. The interface takes its name from the
 * accessible name or else the label's text, its description from the target, and has one press
 * action that calls the label's click.
 */
#include "ui/accessible_link.h"

#include <QAccessibleWidget>

#include "ui/clickable_label.h"

namespace tesmoro::ui {

namespace {

class AccessibleLink : public QAccessibleWidget {
public:
    explicit AccessibleLink(ClickableLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name: {
                const QString name = widget()->accessibleName();
                return name.isEmpty() ? label()->text() : name;
            }
            case QAccessible::Description:
                return label()->linkTarget().toString();
            default:
                return QAccessibleWidget::text(t);
        }
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& actionName) override {
        if (actionName == pressAction())
            label()->click();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    ClickableLabel* label() const { return static_cast<ClickableLabel*>(widget()); }
};

QAccessibleInterface* linkFactory(const QString&, QObject* object) {
    auto* label = qobject_cast<ClickableLabel*>(object);
    if (label == nullptr || label->linkTarget().isEmpty())
        return nullptr;
    return new AccessibleLink(label);
}

}  // namespace

void installAccessibleLinks() {
    // The function-local static is initialised once per process, so a second call does not
    // register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(linkFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace tesmoro::ui
