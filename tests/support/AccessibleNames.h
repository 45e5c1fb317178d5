#pragma once

#include <QAccessible>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace test {

// The names that assistive tools read at and below `widget`: every element of the
// accessibility tree that is not marked invisible, depth first.
inline QStringList accessibleNames(QWidget* widget) {
    QStringList names;
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* element) {
        if (!element || element->state().invisible)
            return;
        const QString name = element->text(QAccessible::Name);
        if (!name.isEmpty())
            names << name;
        for (int i = 0; i < element->childCount(); ++i)
            walk(element->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(widget));
    return names;
}

} // namespace test
