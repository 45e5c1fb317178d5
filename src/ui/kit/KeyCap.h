#pragma once

#include "ui/kit/Ink.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;
class QVariantAnimation;

// How lit a key cap is drawn: its fill moves between 0.10 and 0.18 over 0.15 s on the panel
// curve; its face's opacity (1.0 lit, 0.8 not) switches at once. KeyCap draws with one; a view
// that draws caps by hand keeps one per cap, so its caps light up as KeyCap's do.
class KeyCapLight {
public:
    static constexpr double restFill = 0.10;
    static constexpr double litFill = 0.18;

    // `owner` runs the animation; `changed` is called with every new fill.
    KeyCapLight(QObject* owner, std::function<void()> changed);
    KeyCapLight(const KeyCapLight&) = delete;
    KeyCapLight& operator=(const KeyCapLight&) = delete;
    ~KeyCapLight();

    bool on() const { return on_; }
    void setOn(bool on);
    double fill() const { return fill_; }
    double face() const { return on_ ? 1.0 : 0.8; }

private:
    QObject* owner_;
    std::function<void()> changed_;
    bool on_ = false;
    double fill_ = restFill;
    QVariantAnimation* animation_ = nullptr;
};

// A drawn key cap: a text ("A", "esc", "1–9") or a row of symbols ("command" and
// "arrow.left.arrow.right", 2 points apart) in the 10-point semibold face, on a 5-point rounded
// fill. Padding 5 left and right, 3 above and below; the face is at least 12 × 12, or exactly
// `width` wide when given (a footer cap with width 30 is 40 wide).
//
// Takes: text or symbols, width (optional), highlighted (fill 0.18 instead of 0.10, animated
// over 0.15 s with the panel curve; the face's opacity 1.0 instead of 0.8 switches at once).
// Emits nothing.
class KeyCap : public QWidget {
    Q_OBJECT
public:
    explicit KeyCap(QWidget* parent = nullptr);

    void setText(const QString& text);
    void setSymbols(const QStringList& symbols);
    // A text followed by symbols on one cap (the modifier and the keys it goes with).
    void setTextAndSymbols(const QString& text, const QStringList& symbols);
    void setFaceWidth(std::optional<double> width);
    // How wide the face is drawn without a fixed width.
    double naturalFaceWidth() const { return faceSize().width(); }
    bool highlighted() const { return light_.on(); }
    void setHighlighted(bool highlighted);
    double fillOpacity() const { return light_.fill(); }
    double faceOpacity() const { return light_.face(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The face's type: the system font at 10 points, semibold.
    static QFont faceFont();
    // A text cap drawn by hand (by a view that scales or presses caps itself) in another face
    // `font`: its size, and the cap filling `box` with the fill and face at these opacities.
    static QSizeF sizeFor(const QString& text, const QFont& font, std::optional<double> width);
    static void paintText(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
                          double fill, double face, Scheme scheme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF faceSize() const;
    double textWidth() const;

    QString text_;
    QStringList symbols_;
    std::optional<double> width_;
    KeyCapLight light_;
};
