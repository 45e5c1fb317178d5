/*
 * Draws the page dots inside a capsule: the current page's dot is wider and darker, and a
 * fractional position is animated between pages so that emphasis slides from one dot to the next.
 * Its accessible name gives the current page number and the count.
 */
#include "ui/onboarding/PageDots.h"

#include "core/Texts.h"
#include "ui/kit/Ink.h"
#include "ui/kit/Motion.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Assistive technology reads the dots as one line of text, "Page n of count", rather than as
// an unnamed container it would pass over.
QAccessibleInterface* readAsText(const QString&, QObject* object) {
    if (auto* dots = qobject_cast<PageDots*>(object))
        return new QAccessibleWidget(dots, QAccessible::StaticText);
    return nullptr;
}

} // namespace

// The count is kept at least 1, so the size hint and the paint loop always have one dot.
PageDots::PageDots(int count, QWidget* parent) : QWidget(parent), count_(std::max(count, 1)) {
    // The accessibility factory is installed once per process, when the first PageDots is built.
    static const bool installed = [] {
        QAccessible::installFactory(readAsText);
        return true;
    }();
    Q_UNUSED(installed);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateName();
}

void PageDots::setCurrent(int page, bool animated) {
    // An equal page returns early, so a running slide is not restarted.
    if (page == current_)
        return;
    current_ = page;
    updateName();
    // Without animation the duration is 0 and position_ jumps to the page; each step repaints.
    Motion::animate(this, slide_, position_, page,
                    animated ? Motion::onboardingShort : std::chrono::milliseconds(0), Motion::panelCurve(),
                    [this](double value) {
                        position_ = value;
                        update();
                    });
}

double PageDots::emphasis(int index) const {
    // Emphasis falls linearly from 1 at the position to 0 one page away, e.g. at position 1.25 dot
    // 1 gets 0.75, dot 2 gets 0.25 and the rest 0.
    return std::clamp(1 - std::abs(position_ - index), 0.0, 1.0);
}

QSize PageDots::sizeHint() const {
    // Between adjacent pages the emphases add up to 1, so the widened parts add up to one current
    // dot and this width also holds mid-slide.
    const double width = 2 * padding + currentWidth + (count_ - 1) * dot + (count_ - 1) * spacing;
    return {int(std::ceil(width)), int(height)};
}

void PageDots::updateName() {
    // A page outside 0 … count-1 leaves the name empty.
    const bool inRange = current_ >= 0 && current_ < count_;
    setAccessibleName(inRange ? Texts::fill(L(QStringLiteral("Seite %@ von %@")),
                                            {QString::number(current_ + 1), QString::number(count_)})
                              : QString());
}

void PageDots::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Scheme scheme = Ink::scheme(this);
    const QRectF box(rect());
    LayerKey key;
    // The cached layer is redrawn only when the position or the colour scheme changes.
    key << position_ << scheme;
    layer_.draw(painter, box.size(), key, [&](QPainter& p) {
        QPainterPath capsule;
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        p.fillPath(capsule, Ink::primary(scheme, 0.06));
        double x = padding;
        const double y = (box.height() - dot) / 2;
        for (int i = 0; i < count_; ++i) {
            const double e = emphasis(i);
            const double width = dot + (currentWidth - dot) * e;
            QPainterPath shape;
            shape.addRoundedRect(QRectF(x, y, width, dot), dot / 2, dot / 2);
            p.fillPath(shape, Ink::primary(scheme, 0.2 + 0.6 * e));
            x += width + spacing;
        }
    });
}
