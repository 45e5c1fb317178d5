#pragma once

#include <QWidget>

class Compositing;
class WindowShape;

// The panel's window: frameless, above other windows, without a taskbar entry, with a
// transparent background so that the root view draws its own rounded surface. It holds one
// root view, filling the window; the window's size is set only by its owner.
//
// Where no compositor draws the screen, transparent pixels would come out black: the window is
// then cut to the surface's rounded shape, and `compositedChanged(false)` tells the root view
// to paint its surface opaque. Whether a compositor runs is read again each time it opens.
class Panel : public QWidget {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr);

    void setContent(QWidget* root);
    QWidget* content() const { return content_; }

    // Follows `compositing` (which outlives the window); `radius` is the surface's corner radius.
    void setCompositing(Compositing* compositing, double radius);
    bool composited() const;

signals:
    // The window lost the keyboard focus to another window: a click elsewhere.
    void deactivated();
    void compositedChanged(bool composited);

protected:
    bool event(QEvent* event) override;

private:
    QWidget* content_ = nullptr;
    WindowShape* shape_;
};
