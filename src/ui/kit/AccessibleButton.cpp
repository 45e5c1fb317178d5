/*
 * mark() attaches a PressAction child with a fixed object name to the widget. The first call
 * installs an accessibility factory that returns a button interface for any widget that has such a
 * direct child. That interface's single press action looks the child up again and runs its
 * function. Marking again deletes the earlier child first, so a widget holds at most one.
 */
#include "ui/kit/AccessibleButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace {

// Holds a marked widget's press action as its child.
class PressAction : public QObject {
public:
    PressAction(std::function<void()> press, QObject* parent) : QObject(parent), press_(std::move(press)) {
        setObjectName(QStringLiteral("accessiblePress"));
    }
    void press() const {
        if (press_)
            press_();
    }

private:
    std::function<void()> press_;
};

PressAction* actionOf(const QObject* object) {
    // Only direct children count, so marking a widget does not make the widgets inside it buttons.
    return object->findChild<PressAction*>(QStringLiteral("accessiblePress"), Qt::FindDirectChildrenOnly);
}

class Interface : public QAccessibleWidget {
public:
    explicit Interface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {}

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name != pressAction())
            return;
        if (const PressAction* action = actionOf(widget()))
            action->press();
    }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (object && object->isWidgetType() && actionOf(object))
        return new Interface(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void AccessibleButton::mark(QWidget* widget, std::function<void()> press) {
    // The local static runs the install on the first mark() only.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
    delete actionOf(widget);
    new PressAction(std::move(press), widget);
}
