#pragma once

#include "ui/kit/FrameBeat.h"

#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QUrl>
#include <QWidget>

#include <array>
#include <optional>

class Artwork;
class KeyCap;
class ScaleEffect;
class VolumeSlider;

// A miniature, self-running picture of the volume display for the settings footer: a small
// screen with a menu bar, on which a mini card appears (fading in and growing from 0.96 of its
// size), the volume rises by three taps of the volume-up key and falls by three of
// volume-down, and the card fades and shrinks away; below it the two keys, drawn pressed
// (shrunk to 0.92 and one point lower) while tapped. One loop lasts 4.8 s, stepped on the
// panel's frame beat. With reduced motion it stands still after the three up taps.
//
// Takes: art (or none), base (the volume to start from; clamped to 0…88 so that three steps
// stay within 100), reduce motion. Emits nothing; hidden from assistive technology.
class HUDPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr double loop = 4.8;
    static constexpr std::array<double, 3> upTaps{0.5, 0.8, 1.1};
    static constexpr std::array<double, 3> downTaps{2.3, 2.6, 2.9};
    static constexpr double stillTime = 1.4;
    // A pressed key is drawn at this scale.
    static constexpr double pressedKeyScale = 0.92;

    explicit HUDPreview(QWidget* parent = nullptr);
    ~HUDPreview() override;

    void setArt(const std::optional<QUrl>& art);
    void setBase(int base);
    void setReduceMotion(bool on);
    bool reduceMotion() const { return reduceMotion_; }

    // The drawing as pure functions of the time t within the loop.
    static double loopTime(double seconds, bool reduceMotion);
    // The mini menu bar's clock: weekday, day and month, hours and minutes, in the order and
    // the forms of the locale.
    static QString clockText(const QDateTime& when, const QLocale& locale);
    static int volumeAt(double t, int base);
    static double visibilityAt(double t);
    // The mini card grows with its visibility: 0.96 hidden, 1 fully shown.
    static double cardScaleAt(double t);
    static bool downPressedAt(double t);
    static bool upPressedAt(double t);

    // The time shown now, and sets the frame for it (tests step it by hand).
    double time() const { return t_; }
    void showTime(double t);
    int shownVolume() const;
    double cardVisibility() const { return visibilityAt(t_); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void tick();
    void updateBeat();
    QRectF screenRect() const;
    QRectF cardRect() const;
    const QImage& shadow(double ratio);

    int base_ = 0;
    bool reduceMotion_ = false;
    double t_ = 0;
    QWidget* card_;
    Artwork* artwork_;
    VolumeSlider* slider_;
    ScaleEffect* cardEffect_;
    KeyCap* downKey_;
    KeyCap* upKey_;
    FrameBeat::Id beat_ = 0;
    QImage shadow_;
};
