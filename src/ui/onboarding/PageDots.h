#pragma once

#include "ui/kit/LayerCache.h"

#include <QWidget>

class QVariantAnimation;

// Where the user is in a short run of pages: a row of dots on a faint capsule, the current one
// stretched to a bar. A change of page slides the bar over (0.4 s, panel curve). A page outside
// 0 … count − 1 stretches no dot.
//
// Takes: count, current page. Emits nothing. Reads as "Page n of count" to assistive tools.
class PageDots : public QWidget {
    Q_OBJECT
public:
    static constexpr double dot = 5;
    static constexpr double currentWidth = 14;
    static constexpr double spacing = 5;
    static constexpr double padding = 12;
    static constexpr double height = 30;

    explicit PageDots(int count, QWidget* parent = nullptr);

    void setCurrent(int page, bool animated = true);
    int current() const { return current_; }
    // How far dot i is the current one (0 … 1), as drawn now.
    double emphasis(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateName();

    int count_;
    int current_ = 0;
    double position_ = 0; // the drawn page, between two pages while sliding
    QVariantAnimation* slide_ = nullptr;
    // Drawn once per position and scheme: the dots lie over the onboarding's moving backdrop,
    // which repaints them on every frame.
    LayerCache layer_;
};
