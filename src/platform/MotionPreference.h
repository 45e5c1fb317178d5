#pragma once

#include <QObject>

// The desktop's wish for less motion: while it is on, backdrops and scrolling texts stand still
// and looping previews show one still frame. Views read `reduced()` and follow `changed()`.
class MotionPreference : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool reduced() const = 0;

signals:
    void changed();
};

// A preference that only changes when told to: render mode, the views' tests, and a desktop
// that states none.
class FixedMotionPreference : public MotionPreference {
    Q_OBJECT
public:
    explicit FixedMotionPreference(bool reduced = false, QObject* parent = nullptr)
        : MotionPreference(parent), reduced_(reduced) {}

    bool reduced() const override { return reduced_; }
    void setReduced(bool reduced) {
        if (reduced == reduced_)
            return;
        reduced_ = reduced;
        emit changed();
    }

private:
    bool reduced_;
};
