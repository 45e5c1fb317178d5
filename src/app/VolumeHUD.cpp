/*
 * Builds the volume card window once and reuses it. show() fills the HUDView, moves the window to
 * the bottom centre of the screen area, resets its opacity and restarts a Clock timer; when the
 * timer expires, a QVariantAnimation fades the opacity from 1 to 0 through setOpacity. The
 * animation's finished signal hides the window. The WindowShape reports compositing to the view,
 * and announce and screenArea default to an accessibility alert and the primary screen's available
 * area but can be replaced.
 */
#include "app/VolumeHUD.h"

#include "app/WindowShape.h"
#include "core/Texts.h"
#include "ui/kit/HUDView.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QVariantAnimation>

VolumeHUD::VolumeHUD(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Tamber volume"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    view_ = new HUDView(this);
    column->addWidget(view_);
    setFixedSize(view_->sizeHint());
    shape_ = new WindowShape(this);
    connect(shape_, &WindowShape::compositedChanged, view_, &HUDView::setComposited);

    fade_ = new QVariantAnimation(this);
    fade_->setDuration(int(fadeFor.count()));
    fade_->setStartValue(1.0);
    fade_->setEndValue(0.0);
    connect(fade_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setOpacity(value.toDouble()); });
    // Only a fade that ran to its end hides the window; a show stops it first.
    connect(fade_, &QVariantAnimation::finished, this, [this] { hide(); });

    announce = [this](const QString& text, Priority priority) { postAlert(text, priority); };
    screenArea = []() -> std::optional<QRect> {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return screen->availableGeometry();
        return std::nullopt;
    };
}

VolumeHUD::~VolumeHUD() {
    // Cancelling the pending hide timer keeps its callback, which captures this, from running
    // after the window is gone.
    Clock::cancel(hideTask_);
}

void VolumeHUD::setCompositing(Compositing* compositing) {
    const int m = HUDView::margin();
    shape_->follow(compositing, HUDView::cardRadius, QMargins(m, m, m, m));
}

bool VolumeHUD::composited() const {
    return shape_->composited();
}

QPoint VolumeHUD::placement(const QRect& available, QSize window) {
    // The card lies `margin` inside the window; its lower edge is `cardLift` above the area's bottom.
    const int margin = (window.height() - HUDView::cardHeight) / 2;
    const int x = available.x() + available.width() / 2 - window.width() / 2;
    const int y = available.y() + available.height() - (cardLift - margin) - window.height();
    return {x, y};
}

QString VolumeHUD::announcement(int volume, bool muted) {
    if (muted)
        return L(QStringLiteral("Stumm"));
    return L(QStringLiteral("Lautstärke")) + QLatin1Char(' ') + QString::number(volume);
}

bool VolumeHUD::fading() const {
    return fade_->state() == QAbstractAnimation::Running;
}

void VolumeHUD::show(const std::optional<QUrl>& art, int volume, bool muted) {
    view_->setArt(art);
    view_->setVolume(volume);
    view_->setMuted(muted);
    if (const auto area = screenArea ? screenArea() : std::nullopt)
        move(placement(*area, size()));
    fade_->stop();
    // Opacity returns to 1 before the window shows, so a card caught mid-fade comes back fully
    // visible.
    setOpacity(1.0);
    QWidget::show();
    raise();
    if (announce)
        announce(announcement(volume, muted), Priority::High);
    // The earlier timer is replaced rather than kept, so the card stays for visibleFor after the
    // last show, not after the first.
    Clock::cancel(hideTask_);
    hideTask_ = Clock::schedule(visibleFor, this, [this] {
        hideTask_ = 0;
        startFade();
    });
}

void VolumeHUD::startFade() {
    // Stopping before starting makes the fade begin again from 1 even when one is already running.
    fade_->stop();
    fade_->start();
}

void VolumeHUD::setOpacity(double opacity) {
    opacity_ = opacity;
    setWindowOpacity(opacity);
}

void VolumeHUD::postAlert(const QString& text, Priority priority) {
    // Assistive technology reads the alert's object: its name carries the text. An alert
    // interrupts; a plain name change waits its turn.
    view_->setAccessibleName(text);
    QAccessibleEvent event(view_, priority == Priority::High ? QAccessible::Alert : QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}
