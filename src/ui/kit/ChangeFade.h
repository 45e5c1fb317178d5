#pragma once

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QPixmap>
#include <QSize>

#include <chrono>

class QVariantAnimation;

// A widget whose content changed, moving from its old look to its new one: the picture of how it
// looked gives way to how it looks now, and its height moves from the old one to the new one, on
// one progress value. The two looks are blended additively, so whatever both show alike stays as
// it is the whole way.
//
// Takes: picture() of the widget before the change; run() after it installs the effect, eases
// the progress from 0 to 1, and removes the effect and the height it held at the end. A widget
// that carries another effect (it is arriving or leaving) changes at once.
class ChangeFade : public QGraphicsEffect {
    Q_OBJECT
public:
    // The widget as it is drawn now, without its window's background, at its pixel ratio.
    static QPixmap picture(QWidget* widget);
    // Starts the change of `widget`, which looked like `before`; a change still running on it
    // gives way to this one. Null where the widget changes at once.
    static ChangeFade* run(QWidget* widget, const QPixmap& before, std::chrono::milliseconds duration,
                           const QEasingCurve& curve);

    // 0 the old look … 1 the new one.
    double progress() const { return progress_; }

protected:
    void draw(QPainter* painter) override;

private:
    ChangeFade(QWidget* widget, const QPixmap& before);
    void step(double progress);
    // Gives the widget its own height limits back.
    void release();
    // `look` at `opacity` on a clear layer of `size` (points) at pixel ratio `ratio`.
    static QPixmap faded(const QPixmap& look, const QSizeF& size, double ratio, double opacity);

    QWidget* widget_;
    QPixmap before_;
    int beforeHeight_;
    double progress_ = 0;
    bool held_ = false;
    QSize minimum_;
    QSize maximum_;
    QVariantAnimation* animation_ = nullptr;
};
