#pragma once

#include "core/Clock.h"

#include <QWidget>

#include <chrono>

// The small busy indicator: a ring of eight short spokes in the panel's primary ink, the
// brightest one stepping round once a second, the others trailing off behind it. It moves only
// while it is on screen: hidden (also with its window) it stands still and sets no timer.
class Spinner : public QWidget {
    Q_OBJECT
public:
    static constexpr int spokes = 8;
    static constexpr std::chrono::milliseconds stepEvery{125}; // one turn a second

    explicit Spinner(int diameter = 16, QWidget* parent = nullptr);
    ~Spinner() override;

    // Which spoke is brightest now (0 = the one at twelve o'clock, then clockwise).
    int head() const { return head_; }
    bool turning() const { return step_ != 0; }
    // The opacity of spoke `k` when `head` is brightest: 1 at the head, falling to 0.25.
    static double spokeOpacity(int k, int head);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void schedule();

    int diameter_;
    int head_ = 0;
    Clock::Id step_ = 0;
};
