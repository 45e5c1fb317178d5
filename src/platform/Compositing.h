#pragma once

#include <QObject>

// Whether a compositing manager draws the screen. Only then do translucent windows blend with
// what lies behind them; without one their pixels reach the screen as they stand, so a window
// that means to be seen-through must paint itself opaque instead.
//
// `changed` is emitted when a compositor starts or ends while the program runs. A backend that
// cannot be told of that reads the state again on `recheck()` (the panel calls it as it opens).
class Compositing : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool active() const = 0;
    virtual void recheck() {}

signals:
    void changed(bool active);
};

// A fixed answer: where no display can be asked (offscreen, tests).
class FixedCompositing : public Compositing {
    Q_OBJECT
public:
    explicit FixedCompositing(bool active, QObject* parent = nullptr)
        : Compositing(parent), active_(active) {}
    bool active() const override { return active_; }
    void set(bool active) {
        if (active == active_)
            return;
        active_ = active;
        emit changed(active);
    }

private:
    bool active_;
};
