/*
 * Shows an icon and, while the group's sleep timer runs, the time left, computed from the stored
 * remaining seconds and the instant they were stored. setGroup takes each polled group, restyles
 * only when the timer starts or stops, and relays the window out only when the size hint changes.
 * A one-second Clock chain, alive only while the button is shown, repaints so that the countdown
 * moves between polls. LayerCache::keepsText decides whether the label is cached with the icon or
 * drawn over the layer. A click builds a menu whose handlers capture the group as it was at that
 * moment.
 */
#include "ui/panel/SleepTimerButton.h"

#include "core/RenderMode.h"
#include "core/Texts.h"
#include "household/Household.h"
#include "ui/kit/ActionMenu.h"
#include "ui/kit/ActionMenuItem.h"
#include "ui/kit/BundleIcon.h"
#include "ui/kit/TextStyle.h"

#include <QCursor>
#include <QMenu>
#include <QPainter>

#include <cmath>

using namespace std::chrono_literals;

namespace {
constexpr double iconEdge = 16;
constexpr double spacing = 4;
// The minutes offered in the menu, one item each after the off item.
const int durations[] = {15, 30, 60};

QFont labelFont() {
    return Type::font(TextStyle::Caption);
}
} // namespace

SleepTimerButton::SleepTimerButton(Household* household, QWidget* parent)
    : PressableButton(parent), household_(household) {
    connect(this, &QAbstractButton::clicked, this, &SleepTimerButton::showMenu);
    restyle();
}

// For example, 90 s gives "2 min" (ceil of 1.5), 60 gives "1 min", 59.7 gives "59 s" (truncated)
// and 0 gives "0 s".
QString SleepTimerButton::format(double seconds) {
    if (seconds >= 60)
        return QStringLiteral("%1 min").arg(static_cast<qint64>(std::ceil(seconds / 60)));
    return QStringLiteral("%1 s").arg(static_cast<qint64>(std::trunc(seconds)));
}

std::optional<double> SleepTimerButton::remaining(const SpeakerGroup& group, const QDateTime& now) {
    if (!group.sleepRemaining)
        return std::nullopt;
    // The stored seconds less the seconds since sleepAt: 600 stored 30.5 s ago gives 569.5. The
    // clamp at 0 keeps a stale poll from showing negative time.
    return std::max(0.0, *group.sleepRemaining - group.sleepAt.msecsTo(now) / 1000.0);
}

QString SleepTimerButton::label() const {
    const auto left = remaining(group_, RenderMode::now());
    return left ? format(*left) : QString();
}

void SleepTimerButton::setGroup(const SpeakerGroup& group) {
    const QSize before = sizeHint();
    group_ = group;
    restyle();
    // Every poll of the group lands here: only a label of another width relays the window out.
    if (sizeHint() != before)
        updateGeometry();
    update();
}

void SleepTimerButton::restyle() {
    // running_ starts empty, so the first call always sets hover options; after that they change
    // only when the timer starts or stops.
    const bool running = group_.sleepRemaining.has_value();
    if (running_ == running)
        return;
    running_ = running;
    HoverOptions options;
    options.tooltip = running ? L(QStringLiteral("Sleep-Timer läuft")) : L(QStringLiteral("Sleep-Timer"));
    options.alignment = Qt::AlignHCenter;
    options.padding = 6;
    // A capsule fits the icon with its label; a circle fits the bare icon.
    options.shape = running ? HoverShape::Capsule : HoverShape::Circle;
    options.rest = running ? InkLevel::Secondary : InkLevel::Tertiary;
    setHover(options);
}

QSizeF SleepTimerButton::contentSize() const {
    const QString text = label();
    if (text.isEmpty())
        return {iconEdge, iconEdge};
    // Laid out as icon, gap, then label width rounded up; the height is always the icon's edge.
    return {iconEdge + spacing + std::ceil(Type::tabularWidth(labelFont(), text)), iconEdge};
}

void SleepTimerButton::paintContent(QPainter& painter, const QRectF& rect) {
    paintLayerContent(painter, rect);
    paintLabel(painter, rect);
}

bool SleepTimerButton::layerKey(LayerKey& key) const {
    // The icon, and on a translucent ground the label too (it changes once a minute, in the
    // last minute once a second); elsewhere the label is drawn over the layer.
    if (LayerCache::keepsText(this))
        key << true << label();
    return true;
}

void SleepTimerButton::paintLayerContent(QPainter& painter, const QRectF& rect) {
    // The icon sits in an iconEdge square at the content's top-left; paintLabel starts its box
    // iconEdge + spacing to the right of it, matching contentSize.
    BundleIcon::paint(painter, QRectF(rect.left(), rect.top(), iconEdge, iconEdge), QStringLiteral("sleep"),
                      ink());
    if (LayerCache::keepsText(this))
        paintLabel(painter, rect);
}

void SleepTimerButton::paintOverLayer(QPainter& painter, const QRectF& rect) {
    if (!LayerCache::keepsText(this))
        paintLabel(painter, rect);
}

void SleepTimerButton::paintLabel(QPainter& painter, const QRectF& rect) {
    const QString text = label();
    if (text.isEmpty())
        return;
    const QColor colour = ink();
    painter.setPen(colour);
    const QRectF box(rect.left() + iconEdge + spacing, rect.top(), rect.width() - iconEdge - spacing,
                     rect.height());
    Type::drawTabular(painter, box, Qt::AlignLeft | Qt::AlignVCenter, labelFont(), text);
}

ActionMenu* SleepTimerButton::makeMenu(QWidget* parent) const {
    auto* menu = new ActionMenu(parent);
    menu->addSection(L(QStringLiteral("Sleep-Timer")));
    // The handlers keep the group as it was when the menu opened.
    const SpeakerGroup group = group_;
    Household* household = household_;
    menu->addAction(new ActionMenuItem(
        L(QStringLiteral("Aus")), !group.sleepRemaining.has_value(),
        [household, group] {
            // With no household the item does nothing when chosen.
            if (household)
                household->setSleepTimer(group, std::nullopt);
        },
        menu));
    // These items are never checked, even while a timer of that length runs; only the off item
    // reflects the current state.
    for (int minutes : durations)
        menu->addAction(new ActionMenuItem(
            QStringLiteral("%1 ").arg(minutes) + L(QStringLiteral("Minuten")), false,
            [household, group, minutes] {
                if (household)
                    household->setSleepTimer(group, minutes);
            },
            menu));
    return menu;
}

void SleepTimerButton::showMenu() {
    ActionMenu* menu = makeMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Pops up at the pointer's position, not anchored to the button.
    menu->popupAt(QCursor::pos());
}

void SleepTimerButton::tick() {
    // Schedules the next tick first, so the one-second chain goes on until hideEvent cancels
    // tick_.
    tick_ = Clock::schedule(1s, this, [this] { tick(); });
    const QSize before = sizeHint();
    update();
    // The label depends on the current time, so its width can change between ticks (from "1 min"
    // to "59 s", say); only then is the layout told.
    if (sizeHint() != before)
        updateGeometry();
}

void SleepTimerButton::showEvent(QShowEvent* event) {
    PressableButton::showEvent(event);
    // Cancels any earlier chain first, so repeated shows never run two ticks at once.
    Clock::cancel(tick_);
    tick_ = Clock::schedule(1s, this, [this] { tick(); });
}

void SleepTimerButton::hideEvent(QHideEvent* event) {
    PressableButton::hideEvent(event);
    Clock::cancel(tick_);
    // Zero marks that no tick is scheduled.
    tick_ = 0;
}
