#pragma once

#include <functional>

class QWidget;

// Makes a widget that is not a QAbstractButton read as a button to assistive technology: the
// button role and one press action, which runs `press` (what a click on the widget does). The
// widget keeps its name and description. Mark it before setting those: setting them may already
// build the plain description assistive technology keeps.
namespace AccessibleButton {
void mark(QWidget* widget, std::function<void()> press);
}
