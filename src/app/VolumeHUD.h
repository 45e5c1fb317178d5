#pragma once

#include "core/Clock.h"

#include <QRect>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class Compositing;
class HUDView;
class QVariantAnimation;
class WindowShape;

// The on-screen volume display: a small card with the group's artwork and volume bar near the
// bottom of the primary screen, shown for 1.2 s after the last volume key and then faded out
// over 0.25 s. It never takes focus or input and stays above other windows; each show also
// announces the new volume to assistive technology ("Lautstärke 40", or "Stumm").
//
// Created once and reused: a show only changes the card's values, moves the window and
// restarts the hide timer. A show during the fade stops the fade and brings the card back at
// full opacity; the earlier timer then hides nothing.
//
// The card's margin is transparent. Where no compositor draws the screen, the window is cut to
// the card's rounded shape and the card painted opaque, as the panel does; there the window
// cannot fade and goes at the end of its time.
class VolumeHUD : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds visibleFor{1200};
    static constexpr std::chrono::milliseconds fadeFor{250};
    // The card's lower edge lies this far above the bottom of the screen's free area.
    static constexpr int cardLift = 80;

    explicit VolumeHUD(QWidget* parent = nullptr);
    ~VolumeHUD() override;

    void show(const std::optional<QUrl>& art, int volume, bool muted);

    // Follows `compositing`, which outlives the window.
    void setCompositing(Compositing* compositing);
    bool composited() const;

    // Where the window goes for a screen's free area (the area without panels and docks).
    static QPoint placement(const QRect& available, QSize window);
    // The announcement for the values shown.
    static QString announcement(int volume, bool muted);

    HUDView& view() { return *view_; }
    // Opacity as the fade leaves it (1 while fully shown).
    double opacity() const { return opacity_; }
    bool fading() const;

    // How urgently assistive technology should speak an announcement.
    enum class Priority { Normal, High };
    // How the announcement reaches assistive technology; replaceable for tests. The volume is
    // announced at high priority: it interrupts, as the key press that caused it is the news.
    std::function<void(const QString&, Priority)> announce;
    // The screen's free area; none = no screen (the window keeps its place).
    std::function<std::optional<QRect>()> screenArea;

private:
    void startFade();
    void setOpacity(double opacity);
    void postAlert(const QString& text, Priority priority);

    HUDView* view_;
    WindowShape* shape_;
    QVariantAnimation* fade_;
    Clock::Id hideTask_ = 0;
    double opacity_ = 1;
};
