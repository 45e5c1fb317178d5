#pragma once

#include <QPainterPath>
#include <QWidget>

// A pop-up bubble for one content view, opened below the control it belongs to with an arrow
// on its top edge pointing at the control's centre; where the screen has no room below, above
// the control with the arrow on its lower edge, so that it never covers the control. Drawn in
// the scheme of that control, kept on screen (the arrow still points at the control), its
// outside cut away so that it looks the same with and without a compositor. Clicking elsewhere
// or Esc closes it, as for any pop-up.
class PopoverWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int arrowHeight = 8;
    static constexpr int arrowWidth = 18;
    static constexpr int radius = 12;

    explicit PopoverWindow(QWidget* parent = nullptr);

    // The content, owned by the bubble from now on.
    void setContent(QWidget* content);
    // Sizes the bubble to its content and shows it beside `anchor`: below, or above it when the
    // screen has no room below.
    void open(const QWidget* anchor);
    // Where the arrow's tip lies, in the bubble's own coordinates, and whether the bubble opened
    // above its control (the arrow on its lower edge).
    double arrowX() const { return arrowX_; }
    bool above() const { return above_; }
    // The bubble's outline for a size and an arrow tip at `arrowX`, on the top edge or the lower.
    static QPainterPath outline(QSizeF size, double arrowX, bool arrowBelow);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateMask();
    double arrowX_ = 0;
    bool above_ = false;
    int tipY_ = 0; // on screen, where the arrow's tip touches the control
};
