/*
 * Opens or closes a section with an animation. setShown runs progress_ towards 1 or 0 on the panel
 * curve, and apply handles each step. Between the ends, apply fades the section through a BlurFade
 * effect and caps its maximum height at progress times its natural height. At either end it
 * removes the effect, restores the saved minimum and maximum size, and shows or hides the section.
 * stepped is emitted on every step.
 */
#include "ui/kit/SectionReveal.h"

#include "ui/kit/BlurFade.h"
#include "ui/kit/Motion.h"

#include <QLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

SectionReveal::SectionReveal(QWidget* section, double blur)
    : QObject(section), section_(section), blur_(blur), shown_(!section->isHidden()),
      progress_(shown_ ? 1 : 0) {}

double SectionReveal::opacity() const {
    // At rest, with no effect, the section is fully opaque once progress is above zero.
    return effect_ ? BlurFade::opacityAt(effect_->progress()) : (progress_ > 0 ? 1 : 0);
}

void SectionReveal::setShown(bool shown, std::chrono::milliseconds duration) {
    // Skips only a repeat that is already running or already finished. A reversal mid-animation
    // goes ahead from the present progress.
    if (shown == shown_ && (running() || progress_ == (shown ? 1 : 0)))
        return;
    shown_ = shown;
    Motion::animate(this, animation_, progress_, shown ? 1 : 0, duration, Motion::panelCurve(),
                    [this](double p) { apply(p); });
}

int SectionReveal::naturalHeight(const QWidget* widget) {
    const int width = widget->width();
    // Uses the height at the present width when the widget or its layout offers it, so wrapping
    // content opens to its real height.
    if (width > 0 && widget->hasHeightForWidth())
        return widget->heightForWidth(width);
    const QLayout* layout = widget->layout();
    if (width > 0 && layout && layout->hasHeightForWidth())
        return layout->totalHeightForWidth(width);
    return widget->sizeHint().height();
}

void SectionReveal::apply(double progress) {
    progress_ = progress;
    if (!section_)
        return;
    // At either end everything is undone, and visibility alone decides whether the section shows.
    if (progress <= 0 || progress >= 1) {
        release();
        section_->setVisible(progress >= 1);
        emit stepped();
        return;
    }
    if (!effect_) {
        // Created on the first in-between step only.
        effect_ = new BlurFade(0, nullptr, blur_);
        section_->setGraphicsEffect(effect_); // the section owns it
    }
    effect_->setProgress(progress);
    if (!constrained_) {
        // A fixed-size section keeps its minimum; it is lifted while the height opens.
        minimum_ = section_->minimumSize();
        maximum_ = section_->maximumSize();
        constrained_ = true;
    }
    // A section without a layout may have no size hint: its own minimum stands in for it.
    const int natural = std::min(std::max(naturalHeight(section_), minimum_.height()), maximum_.height());
    // Lifted so that the cap can go below a fixed minimum.
    section_->setMinimumHeight(0);
    section_->setMaximumHeight(static_cast<int>(std::lround(natural * progress)));
    section_->show();
    emit stepped();
}

void SectionReveal::release() {
    // Removed only while it is still this effect. Setting another effect on the widget deletes
    // this one.
    if (effect_ && section_ && section_->graphicsEffect() == effect_)
        section_->setGraphicsEffect(nullptr);
    effect_ = nullptr;
    if (constrained_ && section_) {
        section_->setMinimumSize(minimum_);
        section_->setMaximumSize(maximum_);
    }
    constrained_ = false;
}
