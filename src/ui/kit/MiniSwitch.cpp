#include "ui/kit/MiniSwitch.h"

#include "ui/kit/DrawnSwitch.h"
#include "ui/kit/Ink.h"
#include "ui/kit/Motion.h"

#include <QPainter>

MiniSwitch::MiniSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFixedSize(26, 15);
    setCursor(Qt::PointingHandCursor);
}

// Follows every change of state, also one made with the signals blocked (a view showing the
// speaker's value without sending it back): what is drawn is always what is checked.
void MiniSwitch::checkStateSet() {
    QAbstractButton::checkStateSet();
    // A switch not on screen yet shows its state at once.
    const std::chrono::milliseconds duration = isVisible() ? Motion::tooltip : std::chrono::milliseconds(0);
    Motion::animate(this, animation_, amount_, isChecked() ? 1.0 : 0.0, duration, Motion::panelCurve(),
                    [this](double amount) {
                        amount_ = amount;
                        update();
                    });
}

void MiniSwitch::nextCheckState() {
    QAbstractButton::nextCheckState();
    checkStateSet();
}

void MiniSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A switch that cannot be changed here still shows its value, greyed.
    if (!isEnabled())
        painter.setOpacity(disabledOpacity);
    DrawnSwitch::paintAmount(painter, QRectF(0, 0, 26, 15), Ink::scheme(this), amount_);
}
