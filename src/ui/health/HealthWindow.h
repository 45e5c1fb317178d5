#pragma once

#include "ui/kit/Ink.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class HealthCheck;
class HealthView;
class QScreen;
class QScrollArea;
class QWidget;

// The system-health window: an ordinary top-level window around HealthView, made at the first
// show() and kept for the run. Closing only hides it, so its rows stay as they were and it
// reopens where it was. Every show() brings it to the front and starts a deep check.
class HealthWindow : public QObject {
    Q_OBJECT
public:
    // What the window shows of updates: the version, whether a check can start, and how.
    struct Updates {
        QString version;
        bool canCheck = false;
        std::function<void()> check;
    };

    explicit HealthWindow(QObject* parent = nullptr);
    ~HealthWindow() override;

    // Makes the window on the first call (centred on `screen`, else the primary screen), raises
    // and activates it as far as the window manager allows, and starts a deep check.
    void show(HealthCheck& health, const Updates& updates, QScreen* screen = nullptr);

    // Nothing before the first show().
    QWidget* window() const { return window_; }
    HealthView* view() const { return view_; }
    // Draws the window in a scheme other than the desktop's (pictures, tests); nothing: the desktop's.
    void setScheme(std::optional<Scheme> scheme);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void create(HealthCheck& health, QScreen* screen);
    void applyScheme();
    // The window takes the view's height, up to what the screen offers; beyond that the form scrolls.
    void fit();
    void keepOnScreen();

    QPointer<QWidget> window_;
    QScrollArea* scroll_ = nullptr;
    HealthView* view_ = nullptr;
    Updates updates_;
    std::optional<Scheme> scheme_;
    bool fitting_ = false;
    // A deep check waits for the quick one running.
    bool deepAfter_ = false;
};
