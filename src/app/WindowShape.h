#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRegion>

class Compositing;
class QWidget;

// Keeps a translucent window right whether or not a compositing manager draws the screen. With
// one, the window's transparent pixels let what lies behind it through. Without one they would
// reach the screen black: the window is then cut to its surface's rounded shape, and
// `compositedChanged(false)` tells the owner to paint the surface opaque. It follows a
// compositor that starts or ends while the program runs, and asks again each time the window
// is shown (for a backend that cannot be told of the change).
//
// Serves every window that draws its own rounded surface: the panel and the volume display.
class WindowShape : public QObject {
    Q_OBJECT
public:
    // Watches `window` (a top-level widget), which owns it.
    explicit WindowShape(QWidget* window);

    // Follows `compositing` (which outlives the window). The surface is a rounded rectangle of
    // `radius`, `inset` inside the window's edges.
    void follow(Compositing* compositing, double radius, QMargins inset = {});
    bool composited() const { return composited_; }

    // The region a window of `size` is cut to without a compositor.
    static QRegion cut(QSize size, double radius, QMargins inset);

signals:
    void compositedChanged(bool composited);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    void updateMask();

    QWidget* window_;
    QPointer<Compositing> compositing_;
    double radius_ = 0;
    QMargins inset_;
    bool composited_ = true;
};
