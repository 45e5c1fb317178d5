/*
 * Paints the onboarding stage, which sets a different scene around the app's mark for each page
 * index. Page 0 shows ripples and speaker chips, page 1 an orbit of source icons, page 2 a
 * menu-bar strip with the hot-key button, and page 3 a volume track the mark fills. target() gives
 * each page's resting Layout. restage() snapshots the layout of the moment into from_, and
 * layout() eases from it towards the target; the bottom-row values use their own shorter curve. A
 * frame beat calls step() while moving() reports something still animating. Each paint samples one
 * Frame and draws the layers back to front. Costly pieces such as chips, icons, labels, blur
 * steps, the mark body and the ripple dot are drawn once and reused from caches keyed on what they
 * depend on.
 */
#include "ui/onboarding/OnboardingStage.h"

#include "core/RenderMode.h"
#include "core/Texts.h"
#include "protocol/SpeakerModel.h"
#include "ui/kit/Blur.h"
#include "ui/kit/BlurFade.h"
#include "ui/kit/BundleIcon.h"
#include "ui/kit/Ink.h"
#include "ui/kit/Motion.h"
#include "ui/kit/RowBlit.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyle.h"
#include "ui/onboarding/ChipSpring.h"
#include "ui/onboarding/HotKeyButton.h"
#include "ui/onboarding/Mark.h"
#include "ui/onboarding/Ripples.h"
#include "ui/onboarding/ShortcutStory.h"
#include "ui/onboarding/SourceOrbit.h"
#include "ui/onboarding/SpeakerSlots.h"
#include "ui/onboarding/StageClock.h"
#include "ui/onboarding/VolumeStory.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

constexpr double trackLeft = -112; // from the stage's centre
constexpr double stripHeight = 26;
constexpr QSizeF miniPanelSize(150, 82);
constexpr double iconSide = 34;
constexpr double iconMargin = 8;     // room for the icon's shadow
constexpr double chipMargin = 9;     // room for a chip's blur
constexpr double pictureMargin = 12; // room for a blur-fade's blur
// Seconds after a change: the level number waits numberDelay before fading in over numberIn, and
// fades out at once over numberOut.
constexpr double numberDelay = 0.55;
constexpr double numberIn = 0.3;
constexpr double numberOut = 0.12;

// Linear blend: k 0 gives a and 1 gives b. k is not clamped, so an easing curve's overshoot
// carries through.
double mix(double a, double b, double k) {
    return a + (b - a) * k;
}

QPointF mix(const QPointF& a, const QPointF& b, double k) {
    return a + (b - a) * k;
}

// Clamps the alpha to 0…1 and works on a copy, so the caller's colour keeps its alpha.
QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}

// The window background behind chips and the searching pill, at 0.82.
QColor frosted(const QWidget* widget) {
    return withAlpha(widget->palette().window().color(), 0.82);
}

QFont captionMedium() {
    return Type::font(TextStyle::Caption, QFont::Medium);
}

// The radius of half the shorter side makes the ends semicircles. The painter's pen and brush stay
// changed afterwards, since nothing is saved.
void fillCapsule(QPainter& painter, const QRectF& box, const QColor& colour) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const double radius = std::min(box.width(), box.height()) / 2;
    painter.drawRoundedRect(box, radius, radius);
}

// Draws what `paint` draws inside `box` at `opacity`, blurred by `blur` points. Without blur it
// is drawn straight; with blur it goes through a picture of the box (plus the blur's spread) in
// device pixels.
void drawSoft(QPainter& painter, const QRectF& box, double opacity, double blur,
              const std::function<void(QPainter&)>& paint) {
    // A nearly invisible layer is skipped entirely, including the cost of any blur picture.
    if (opacity <= 0.001)
        return;
    painter.save();
    // Multiplying into the painter's current opacity lets nested fades compound; the factor is
    // capped at 1.
    painter.setOpacity(painter.opacity() * std::min(1.0, opacity));
    if (blur < 0.05) {
        paint(painter);
        painter.restore();
        return;
    }
    const QTransform world = painter.worldTransform();
    const double ratio = Symbols::targetRatio(painter);
    // The mean scale of the world transform, so the blur in points grows with any zoom. A world
    // scale of 2 has determinant 4, giving zoom 2.
    const double zoom = std::sqrt(std::abs(world.determinant()));
    // Three times the blur leaves room for the Gaussian's tails, which would otherwise be cut off
    // at the box edge.
    const double spread = 3 * blur;
    const QRectF area = world.mapRect(box.adjusted(-spread, -spread, spread, spread));
    // The box in device pixels, rounded outwards to whole pixels so the picture covers every
    // touched pixel.
    const QRect pixels = QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect();
    if (pixels.isEmpty()) {
        painter.restore();
        return;
    }
    QImage layer(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter inner(&layer);
        inner.setRenderHint(QPainter::Antialiasing);
        inner.setRenderHint(QPainter::TextAntialiasing);
        // Applies the world transform, then the step to device pixels, then a shift that puts the
        // pixel rectangle's top-left at the image origin.
        inner.setTransform(world * QTransform::fromScale(ratio, ratio) *
                           QTransform::fromTranslate(-pixels.left(), -pixels.top()));
        paint(inner);
    }
    // The blur radius goes from points to device pixels through both the world zoom and the screen
    // ratio.
    const QImage soft = Blur::gaussian(layer, blur * zoom * ratio);
    // With no transform, dividing the pixel rectangle by the ratio puts the picture back exactly
    // where it was drawn from; restore() then brings back the world transform.
    painter.resetTransform();
    painter.drawImage(QRectF(QPointF(pixels.topLeft()) / ratio, QSizeF(pixels.size()) / ratio), soft);
    painter.restore();
}

// The miniature panel: a title bar, one block 30 high and one filling the rest, on a rounded
// card with a fine inner border.
void paintMiniPanel(QPainter& painter, const QRectF& r, Scheme scheme) {
    constexpr double radius = 6;
    constexpr double pad = 6;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Ink::primary(scheme, 0.06));
    painter.drawRoundedRect(r, radius, radius);
    // Contents sit 6 inside the card. The bar is 2 below the inner top, the block 6 below the bar,
    // and the rest 4 below the block.
    const QRectF inner = r.adjusted(pad, pad, -pad, -pad);
    const QRectF bar(inner.left() + 4, inner.top() + 2, 26, 3);
    fillCapsule(painter, bar, Ink::primary(scheme, 0.18));
    const QRectF block(inner.left(), bar.bottom() + 2 + 4, inner.width(), 30);
    painter.setBrush(Ink::primary(scheme, 0.09));
    painter.drawRoundedRect(block, radius, radius);
    // max() keeps a too-short panel from giving the last block a negative height.
    const QRectF rest(inner.left(), block.bottom() + 4, inner.width(),
                      std::max(0.0, inner.bottom() - block.bottom() - 4));
    painter.drawRoundedRect(rest, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Ink::primary(scheme, 0.1), 1));
    // Inset by half a pixel, the 1-wide border lies fully inside the card's edge; its radius
    // shrinks to match.
    painter.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

// The menu-bar strip: the bar, four icon placeholders around the mark's place and the
// highlight behind the mark while the miniature panel is open.
void paintMenuBarStrip(QPainter& painter, const QRectF& r, double markX, double open, Scheme scheme) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Ink::primary(scheme, 0.05));
    painter.drawRoundedRect(r, 8, 8);
    const double y = r.center().y();
    painter.setBrush(Ink::primary(scheme, 0.18));
    // Placeholders sit 22 apart, three to the mark's right and one to its left, leaving the mark's
    // own slot free.
    for (const double x : {markX + 22, markX + 44, markX + 66, markX - 22})
        painter.drawRoundedRect(QRectF(x - 5.5, y - 5.5, 11, 11), 2, 2);
    // The highlight's alpha grows with how far the panel is open; at 0 nothing is drawn.
    if (open > 0) {
        painter.setBrush(Ink::primary(scheme, 0.14 * open));
        painter.drawRoundedRect(QRectF(markX - 12, y - 10, 24, 20), 5, 5);
    }
}

// One volume key: the symbol on a rounded cap, brighter and 6 % smaller when pressed.
void paintVolumeCap(QPainter& painter, const QPointF& centre, const QString& symbol, double down,
                    Scheme scheme) {
    painter.save();
    const double scale = 1 - 0.06 * down;
    // Translating before scaling makes a pressed cap shrink about its own centre rather than the
    // stage origin.
    painter.translate(centre);
    painter.scale(scale, scale);
    const QRectF cap(-15, -11, 30, 22);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Ink::primary(scheme, 0.1 + 0.08 * down));
    painter.drawRoundedRect(cap, 7, 7);
    Symbols::paint(painter, QRectF(-6, -6, 12, 12), symbol, Ink::primary(scheme, 0.8 + 0.2 * down));
    painter.restore();
}

} // namespace

// All of one paint's inputs, sampled once so every layer agrees on the same moment. `number` is
// the level number's opacity, `panel` how open the mini panel is, and `level` the volume figure
// shown.
struct OnboardingStage::Frame {
    double t = 0;
    QSizeF size;
    Scheme scheme = Scheme::Light;
    Layout layout;
    double number = 0;
    double panel = 1;
    int level = VolumeStory::stillLevel;
    SourceOrbit orbit;
    double dotPulse = 1;
};

OnboardingStage::OnboardingStage(QWidget* parent)
    : QWidget(parent), sources_(RotatingSource::installed()), button_(new HotKeyButton(this)),
      buttonFade_(new BlurFade(0, button_)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The BlurFade effect on the button carries its fade; placeButton() sets its progress.
    button_->setGraphicsEffect(buttonFade_);
    connect(button_, &QAbstractButton::clicked, this, &OnboardingStage::recordRequested);
    // from_ starts as the first page's resting layout, taken as if there were no rooms yet.
    from_ = target(page_, QSizeF(size()), VolumeStory::stillLevel, reduce_, true);
    placeButton();
}

OnboardingStage::~OnboardingStage() {
    // Stops any running beat, whose callback calls step() on this widget.
    FrameBeat::stop(beat_);
}

QPointF OnboardingStage::markCentre(int page, const QSizeF& size) {
    // On page 2 the small mark sits in the menu-bar strip at 74 % of the width but at least 84
    // from the right edge. Width 400 gives min(316, 296) = 296, and width 200 gives min(116, 148)
    // = 116.
    if (page == 2)
        return QPointF(std::min(size.width() - 84, 0.74 * size.width()), 13);
    return QPointF(size.width() / 2, size.height() / 2);
}

double OnboardingStage::markSide(int page) {
    return page == 2 ? 13 : 46;
}

// Maps a 0…100 level to the fill's width. It starts at trackHeight, so level 0 is still a full
// circle, and grows with the square root: level 25 adds 64 and level 100 adds 128. Negative levels
// count as 0.
double OnboardingStage::fillWidth(double level) {
    return trackHeight + 128 * std::sqrt(std::max(0.0, level) / 100);
}

QPointF OnboardingStage::chipCentre(int index, const QSizeF& size, double markY) {
    // The index wraps every six into the slot angles, given in degrees. Chips then lie on an
    // ellipse 92 wide and 58 tall around the stage's middle at the mark's height.
    const double a = SpeakerSlots::angles.at(size_t(index % 6)) * std::numbers::pi / 180;
    return QPointF(size.width() / 2 + 92 * std::cos(a), markY + 58 * std::sin(a));
}

double OnboardingStage::chipDelay(int index) {
    // The first chip springs 0.6 s after it was stamped, and each further one 0.45 s later; index
    // 2 waits 1.5 s.
    return 0.6 + 0.45 * index;
}

OnboardingStage::Layout OnboardingStage::target(int page, const QSizeF& size, double level, bool reduce,
                                                bool roomsEmpty) {
    Layout l;
    // Each element is 1 on its own page and 0 elsewhere. Ripples stay off under reduced motion.
    l.ripples = page == 0 && !reduce ? 1 : 0;
    l.chips = page == 0 ? 1 : 0;
    l.hotKey = page == 2 ? 1 : 0;
    l.orbit = page == 1 ? 1 : 0;
    // Off-page scales below 1 make the orbit and volume keys shrink a little as they fade out.
    l.orbitScale = page == 1 ? 1 : 0.85;
    l.track = page == 3 ? 1 : 0;
    l.volumeKeys = page == 3 ? 1 : 0;
    l.volumeKeysScale = page == 3 ? 1 : 0.9;
    // On page 3 the mark becomes the volume fill: its left edge is pinned to the track's left and
    // it grows rightwards, morphed fully into a capsule.
    if (page == 3) {
        const double fill = fillWidth(level);
        l.markCentre = QPointF(size.width() / 2 + trackLeft + fill / 2, size.height() / 2);
        l.markSize = QSizeF(fill, trackHeight);
        l.morph = 1;
    } else {
        l.markCentre = markCentre(page, size);
        l.markSize = QSizeF(markSide(page), markSide(page));
    }
    // The searching pill only shows on page 0 while no rooms are known.
    l.pill = page == 0 && roomsEmpty ? 1 : 0;
    l.source = page == 1 ? 1 : 0;
    // Written as an exclusion, so every page index other than 0, 1 and 3 shows the button.
    l.button = page != 0 && page != 1 && page != 3 ? 1 : 0;
    return l;
}

double OnboardingStage::sinceChange() const {
    // With no change in flight this returns a huge time, so every "still within the duration" test
    // reads as finished.
    if (!changing_)
        return 1e9;
    return std::chrono::duration<double>(Clock::monotonic() - changedAt_).count();
}

OnboardingStage::Layout OnboardingStage::layout() const {
    // The level the fill follows; it only moves on page 3 without reduced motion.
    const double level = VolumeStory{StageClock::now(), page_ == 3 && !reduce_}.shownLevel();
    const Layout to = target(page_, QSizeF(size()), level, reduce_, rooms_.isEmpty());
    const double elapsed = sinceChange();
    // Once the change is over the target is returned directly, so resizes and level changes apply
    // without easing.
    if (elapsed >= transition)
        return to;
    static const QEasingCurve stage = StageClock::stageCurve();
    static const QEasingCurve bottom = Motion::panelCurve();
    const double k = stage.valueForProgress(elapsed / transition);
    // The bottom row eases over its own bottomChange and holds at 1 once done, even while the rest
    // of the stage is still moving.
    const double b = bottom.valueForProgress(std::min(1.0, elapsed / bottomChange));
    Layout l;
    l.ripples = mix(from_.ripples, to.ripples, k);
    l.chips = mix(from_.chips, to.chips, k);
    l.hotKey = mix(from_.hotKey, to.hotKey, k);
    l.orbit = mix(from_.orbit, to.orbit, k);
    l.orbitScale = mix(from_.orbitScale, to.orbitScale, k);
    l.track = mix(from_.track, to.track, k);
    l.volumeKeys = mix(from_.volumeKeys, to.volumeKeys, k);
    l.volumeKeysScale = mix(from_.volumeKeysScale, to.volumeKeysScale, k);
    l.markCentre = mix(from_.markCentre, to.markCentre, k);
    l.markSize = QSizeF(mix(from_.markSize.width(), to.markSize.width(), k),
                        mix(from_.markSize.height(), to.markSize.height(), k));
    l.morph = mix(from_.morph, to.morph, k);
    l.pill = mix(from_.pill, to.pill, b);
    l.source = mix(from_.source, to.source, b);
    l.button = mix(from_.button, to.button, b);
    return l;
}

// Before the delay this gives the start value, after delay plus duration the target, and the eased
// blend in between. Outside a change it is numberTo_.
double OnboardingStage::numberOpacity() const {
    const double elapsed = sinceChange() - numberDelay_;
    if (elapsed >= numberDuration_)
        return numberTo_;
    if (elapsed <= 0)
        return numberFrom_;
    static const QEasingCurve curve = Motion::panelCurve();
    return mix(numberFrom_, numberTo_, curve.valueForProgress(elapsed / numberDuration_));
}

double OnboardingStage::chipProgress(int index, const QString& id) const {
    // Render mode times every chip from its own clock with no stamps, so a still picture shows
    // chips at a fixed stage of their spring.
    if (RenderMode::active())
        return ChipSpring::progress(RenderMode::time() - chipDelay(index));
    const auto shown = chipShownAt_.constFind(id);
    // A chip never stamped as shown is not drawn.
    if (shown == chipShownAt_.constEnd())
        return 0;
    // A settled chip rests at exactly 1: drawn unscaled, it is a plain copy of its picture.
    const double since = StageClock::now() - *shown - chipDelay(index);
    return ChipSpring::settled(since) ? 1 : ChipSpring::progress(since);
}

// A change of what the page shows: the layout of this moment, before `change` is made, becomes
// the start of a new change, unless render mode draws still pictures (no change is ever in
// flight there).
void OnboardingStage::restage(const std::function<void()>& change) {
    // The layout and number are snapshotted before the change, so an interrupted change restarts
    // from what was last drawn without a jump.
    const Layout now = layout();
    const double number = numberOpacity();
    change();
    const double numberTarget = page_ == 3 ? 1 : 0;
    if (RenderMode::active()) {
        changing_ = false;
        numberFrom_ = numberTo_ = numberTarget;
    } else {
        from_ = now;
        changing_ = true;
        changedAt_ = Clock::monotonic();
        // Entering page 3 is a rise in the number's target: it waits numberDelay and then fades in
        // over numberIn. Leaving page 3 fades it out at once over numberOut, for example 0.12 s
        // when going from page 3 to page 1.
        const bool entering = numberTarget > numberTo_;
        numberFrom_ = number;
        numberDelay_ = entering ? numberDelay : 0;
        numberDuration_ = entering ? numberIn : numberOut;
        numberTo_ = numberTarget;
    }
    // The button may now move or fade, and the beat may need starting for the new change.
    placeButton();
    update();
    updateBeat();
}

void OnboardingStage::setPage(int page) {
    if (page == page_)
        return;
    restage([&] { page_ = page; });
    // Every visit of the hot-key page plays its story from the start; render mode's clock alone
    // decides where the story stands.
    if (page == 2 && !RenderMode::active())
        ShortcutStory::start = StageClock::now();
}

void OnboardingStage::setRooms(const QList<StageRoom>& rooms) {
    // Only a switch between no rooms and some rooms changes the layout (the pill), so only that
    // restages; other room changes are taken at once.
    if (rooms_.isEmpty() != rooms.isEmpty())
        restage([&] { rooms_ = rooms; });
    else
        rooms_ = rooms;
    // While hidden, chips are stamped later by showEvent(), so they spring in from the moment they
    // are seen.
    if (isVisible())
        stampChips();
    update();
    updateBeat();
}

void OnboardingStage::setReduceMotion(bool reduce) {
    if (reduce == reduce_)
        return;
    restage([&] { reduce_ = reduce; });
}

void OnboardingStage::setShortcut(const QString& label, bool recording) {
    // No restage here, because the shortcut changes no layout value. The button is placed again
    // because its size hint follows its keys.
    keys_ = ShortcutStory::keys(label);
    recording_ = recording;
    button_->setKeys(keys_);
    button_->setRecording(recording);
    placeButton();
    update();
    updateBeat();
}

void OnboardingStage::setSources(const QList<RotatingSource::Source>& sources) {
    sources_ = sources;
    // Cached icons are indexed by position in the list, so a new list makes them all stale.
    icons_.clear();
    update();
}

// Chips spring in from the moment they come into view; one already shown keeps its moment.
void OnboardingStage::stampChips() {
    const double now = StageClock::now();
    for (const SpeakerSlots::Item& item : SpeakerSlots::visible(rooms_))
        chipShownAt_.insert(item.id, chipShownAt_.value(item.id, now));
}

bool OnboardingStage::moving() const {
    // The change window includes the number's delay, so the late number fade keeps the beat
    // running.
    if (sinceChange() < transition + numberDelay)
        return true;
    // Chips still springing keep the beat alive, even under reduced motion.
    if (page_ == 0) {
        const QList<SpeakerSlots::Item> items = SpeakerSlots::visible(rooms_);
        for (int i = 0; i < items.size(); ++i) {
            const auto shown = chipShownAt_.constFind(items.at(i).id);
            if (shown != chipShownAt_.constEnd() &&
                !ChipSpring::settled(StageClock::now() - *shown - chipDelay(i)))
                return true;
        }
    }
    // Past this point only the pages' looping stories remain, and reduced motion stops them all.
    if (reduce_)
        return false;
    // The hot-key story pauses while a shortcut is being recorded.
    if (page_ == 2)
        return !recording_;
    return page_ == 0 || page_ == 1 || page_ == 3;
}

void OnboardingStage::updateBeat() {
    // The beat runs only while visible, outside render mode, and while something moves.
    const bool run = isVisible() && !RenderMode::active() && moving();
    if (run && !beat_) {
        beat_ = FrameBeat::listen(this, [this] { step(); });
    } else if (!run && beat_) {
        FrameBeat::stop(beat_);
        beat_ = 0;
        // When the beat stops after a finished change, changing_ is cleared so sinceChange()
        // reports rest. The last placement and repaint then show the resting state.
        changing_ = changing_ && sinceChange() < transition + numberDelay;
        placeButton();
        update();
    }
}

void OnboardingStage::step() {
    // The button moves and fades only during a change; otherwise only its caps follow the story.
    if (sinceChange() < transition + numberDelay)
        placeButton();
    else if (button_->isVisible())
        pressCaps();
    update();
    updateBeat();
}

void OnboardingStage::placeButton() {
    // The button's fade comes from the layout's blended `button` value.
    const double shown = layout().button;
    const QSize hint = button_->sizeHint();
    button_->resize(hint);
    // Centred horizontally, with its middle 14 above `height`, the same line the pill and source
    // label use.
    button_->move(QPoint(int(std::round(width() / 2.0 - hint.width() / 2.0)),
                         int(std::round(height - 14 - hint.height() / 2.0))));
    buttonFade_->setProgress(shown);
    // At full visibility the effect is switched off, so the button is painted directly.
    buttonFade_->setEnabled(shown < 1);
    button_->setVisible(shown > 0.001);
    // A button less than half faded in ignores the mouse, so a fading button cannot be clicked.
    button_->setAttribute(Qt::WA_TransparentForMouseEvents, shown < 0.5);
    pressCaps();
}

// The caps follow the story of the moment drawn (render mode draws without a beat).
void OnboardingStage::pressCaps() {
    // The keys only animate on page 2 without reduced motion or recording; the story decides each
    // key's press from the stage clock.
    const ShortcutStory story{StageClock::now(), int(keys_.size()), page_ == 2 && !reduce_ && !recording_};
    QList<double> downs;
    for (int i = 0; i < keys_.size(); ++i)
        downs.append(story.key(i));
    button_->setDowns(downs);
}

void OnboardingStage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Chips are stamped on show, so they spring in from this moment.
    stampChips();
    placeButton();
    updateBeat();
}

void OnboardingStage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Chips that come into view again spring in again.
    chipShownAt_.clear();
    // With the widget hidden, updateBeat() re-evaluates the beat.
    updateBeat();
}

void OnboardingStage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // At rest, the snapshot is refreshed for the new size, so the next change starts from
    // positions that match the new width. During a change the snapshot is kept and the animation
    // carries on.
    if (!changing_)
        from_ = layout();
    placeButton();
}

OnboardingStage::Frame OnboardingStage::frame(double t) const {
    Frame f;
    f.t = t;
    f.size = QSizeF(size());
    f.scheme = Ink::scheme(this);
    // The layout and number follow the monotonic change clock, while the stories, level and orbit
    // follow `t`.
    f.layout = layout();
    f.number = numberOpacity();
    f.panel = ShortcutStory{t, int(keys_.size()), page_ == 2 && !reduce_ && !recording_}.panel();
    f.level = VolumeStory{t, page_ == 3 && !reduce_}.level();
    f.orbit = SourceOrbit{t, int(sources_.size()), reduce_};
    f.dotPulse = page_ == 1 && !reduce_ ? f.orbit.catchPulse() : 1;
    return f;
}

void OnboardingStage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Layers are drawn back to front, all from the one frame.
    const Frame f = frame(StageClock::now());
    // The button's caps are brought to the moment being drawn.
    pressCaps();
    paintRipples(painter, f);
    paintChips(painter, f);
    paintHotKeyGroup(painter, f);
    paintOrbit(painter, f, false);
    paintVolume(painter, f);
    // The note travels to the mark under it; the apps in front of the orbit pass over it.
    paintNote(painter, f);
    paintMark(painter, f);
    paintOrbit(painter, f, true);
    paintNumber(painter, f);
    paintBottomRow(painter, f);
}

void OnboardingStage::paintMark(QPainter& painter, const Frame& f) {
    // The tick is never drawn on the stage.
    const Mark mark{f.dotPulse, f.layout.morph, 0};
    const QRectF r(f.layout.markCentre - QPointF(f.layout.markSize.width(), f.layout.markSize.height()) / 2,
                   f.layout.markSize);
    // The pillow is kept as a picture placed at whole device pixels, drawn in it at its own
    // fraction of a pixel: the copy is the very picture drawing it here would give. The dot
    // pulses on its own.
    const QRectF room = RowBlit::aligned(painter, r.adjusted(-2, -2, 2, 2));
    const QPointF inside = r.topLeft() - room.topLeft();
    LayerKey key;
    // The fractional offset is part of the key, so a shift by part of a pixel redraws the body.
    // The dot's pulse is not in the key, which is why it is drawn apart, every frame.
    key << mark.morph << f.scheme << r.size() << inside.x() << inside.y();
    painter.save();
    painter.translate(room.topLeft());
    markLayer_.draw(painter, room.size(), key,
                    [&](QPainter& p) { mark.paintBody(p, QRectF(inside, r.size()), f.scheme); });
    painter.restore();
    mark.paintDetails(painter, r, f.scheme);
}

void OnboardingStage::paintRipples(QPainter& painter, const Frame& f) {
    if (f.layout.ripples <= 0.001)
        return;
    // Every dot is one blit of the same small picture of a dot, all of them in one call, each
    // with its ripple's opacity: much cheaper than filling hundreds of tiny circles.
    const double ratio = Symbols::targetRatio(painter);
    const QColor ink = Ink::primary(f.scheme, 1);
    // The dot picture is rebuilt only when the screen ratio or ink changes. Its edge is the dot's
    // diameter plus 2, in device pixels, to hold the antialiasing.
    if (ratio != dotRatio_ || ink != dotInk_) {
        const int edge = int(std::ceil((Ripples::dotDiameter + 2) * ratio));
        QImage dot(edge, edge, QImage::Format_ARGB32_Premultiplied);
        dot.fill(Qt::transparent);
        QPainter p(&dot);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        const double r = Ripples::dotDiameter / 2 * ratio;
        p.drawEllipse(QPointF(edge / 2.0, edge / 2.0), r, r);
        p.end();
        dot_ = QPixmap::fromImage(dot);
        dotRatio_ = ratio;
        dotInk_ = ink;
    }
    // The ripples are drawn for the page shown now: around the middle of the stage at the
    // height of that page's mark, from that mark's size, while they fade out of a page change.
    const QPointF centre(f.size.width() / 2, markCentre(page_, f.size).y());
    // The mark's side for the current page sets the ripples' starting size, whatever size the mark
    // has while it travels.
    const double side = markSide(page_);
    const QRectF source(dot_.rect());
    // The fragment list is a member, reused from frame to frame instead of being built anew.
    fragments_.clear();
    for (int i = 0; i < Ripples::count; ++i) {
        const double p = Ripples::progress(i, f.t);
        const double opacity = Ripples::opacity(p) * f.layout.ripples;
        const double s = Ripples::side(p, side);
        // A ripple's dot count follows its current side, so larger rings get more dots.
        const int n = Ripples::dotCount(s);
        for (int j = 0; j < n; ++j)
            fragments_.push_back(QPainter::PixmapFragment::create(Ripples::pointAt(centre, s, (j + 0.5) / n),
                                                                  source, 1 / ratio, 1 / ratio, 0, opacity));
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmapFragments(fragments_.data(), int(fragments_.size()), dot_);
    painter.restore();
}

// One chip's picture, drawn once per label, symbol, scheme and ratio, with room for its blur.
const QImage& OnboardingStage::chipImage(const QString& label, const QString& symbol, Scheme scheme,
                                         double ratio) {
    // Fields are joined with null characters so they cannot run into each other. The window colour
    // is included because the frosted fill bakes it in.
    const QString key = label + QChar(0) + symbol + QChar(0) + QString::number(int(scheme)) + QChar(0) +
                        QString::number(ratio) + QChar(0) +
                        QString::number(palette().window().color().rgba());
    const auto cached = chipImages_.constFind(key);
    if (cached != chipImages_.constEnd())
        return *cached;
    const QFont font = captionMedium();
    const QFontMetricsF metrics(font);
    const double textWidth = std::ceil(metrics.horizontalAdvance(label));
    // A symbol takes 10 plus a gap of 5. The chip adds 9 on each side and 8 to the text's height.
    // A 60-wide label with a symbol gives a chip 93 wide.
    const double contentWidth = textWidth + (symbol.isEmpty() ? 0 : 10 + 5);
    const QSizeF chip(contentWidth + 18, std::ceil(metrics.height()) + 8);
    const QSizeF whole = chip + QSizeF(2 * chipMargin, 2 * chipMargin);
    // The image is sized in device pixels; its pixel ratio makes deviceIndependentSize() give the
    // size in points back.
    QImage image((whole * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(chipMargin, chipMargin), chip);
    fillCapsule(p, box, frosted(this));
    double x = box.left() + 9;
    if (!symbol.isEmpty()) {
        Symbols::paint(p, QRectF(x, box.center().y() - 5, 10, 10), symbol, Ink::primary(scheme, 0.7));
        x += 15;
    }
    p.setFont(font);
    p.setPen(Ink::color(InkLevel::Primary, scheme));
    p.drawText(QRectF(x, box.top(), textWidth + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    p.end();
    if (chipImages_.size() > 64) // rooms renamed again and again: start afresh
        chipImages_.clear();
    return *chipImages_.insert(key, image);
}

void OnboardingStage::paintChips(QPainter& painter, const Frame& f) {
    if (f.layout.chips <= 0.001)
        return;
    const QList<SpeakerSlots::Item> items = SpeakerSlots::visible(rooms_);
    const double ratio = Symbols::targetRatio(painter);
    for (int i = 0; i < items.size(); ++i) {
        const SpeakerSlots::Item& item = items.at(i);
        const double p = chipProgress(i, item.id);
        if (p <= 0.001)
            continue;
        QString symbol;
        // The overflow item has no symbol. A room without a model passes no model, and the symbol
        // function then chooses.
        if (item.id != SpeakerSlots::more) {
            const auto room = std::find_if(rooms_.begin(), rooms_.end(),
                                           [&](const StageRoom& r) { return r.id == item.id; });
            const QString model = room != rooms_.end() ? room->model : QString();
            symbol = SpeakerModel::symbol(model.isEmpty() ? std::nullopt : std::optional<QString>(model));
        }
        const QImage& image = chipImage(item.label, symbol, f.scheme, ratio);
        const QSizeF size = image.deviceIndependentSize();
        const QPointF centre = chipCentre(i, f.size, markCentre(page_, f.size).y());
        // As progress goes from 0 to 1, the chip grows from half size and its blur falls from 3 to
        // 0. A spring overshoot above 1 scales it past full size with no blur, while opacity stays
        // clamped.
        const double scale = 0.5 + 0.5 * p;
        const double blur = 3 * std::max(0.0, 1 - p);
        painter.save();
        painter.setOpacity(std::clamp(p, 0.0, 1.0) * f.layout.chips);
        // Only a settled chip is exactly 1; it is drawn unscaled at whole pixels.
        if (scale == 1) {
            painter.drawImage(
                RowBlit::aligned(painter, QRectF(centre - QPointF(size.width(), size.height()) / 2, size)),
                image);
        } else {
            painter.translate(centre);
            painter.scale(scale, scale);
            const QRectF target(-size.width() / 2, -size.height() / 2, size.width(), size.height());
            // Blurs under a quarter point are skipped as invisible.
            painter.drawImage(target, blur >= 0.25 ? blurred(image, blur) : image);
        }
        painter.restore();
    }
}

void OnboardingStage::paintHotKeyGroup(QPainter& painter, const Frame& f) const {
    if (f.layout.hotKey <= 0.001)
        return;
    painter.save();
    painter.setOpacity(f.layout.hotKey);
    const double markX = f.layout.markCentre.x();
    paintMenuBarStrip(painter, QRectF(0, 0, f.size.width(), stripHeight), markX, f.panel, f.scheme);
    if (f.panel > 0.001) {
        // The panel is centred under the mark but kept inside the right edge.
        const double x = std::min(f.size.width() - miniPanelSize.width() / 2, markX);
        // The panel sinks 4 points into place as it opens, from a centre at 69 down to 73.
        const QPointF centre(x, 73 - 4 * (1 - f.panel));
        const QRectF r(centre - QPointF(miniPanelSize.width(), miniPanelSize.height()) / 2, miniPanelSize);
        const double scale = 0.97 + 0.03 * f.panel;
        // The opacity is set outright here, not multiplied into the group's.
        painter.setOpacity(f.layout.hotKey * f.panel);
        // Scaling about the panel's top centre makes it grow down out of the strip.
        painter.translate(r.center().x(), r.top());
        painter.scale(scale, scale);
        painter.translate(-r.center().x(), -r.top());
        paintMiniPanel(painter, r, f.scheme);
    }
    painter.restore();
}

const QImage& OnboardingStage::iconImage(int index, double ratio) {
    // Pictures depend on the ratio, so a new ratio drops them all.
    if (ratio != iconsRatio_) {
        icons_.clear();
        iconsRatio_ = ratio;
    }
    auto cached = icons_.find(index);
    if (cached != icons_.end())
        return *cached;
    // The icon with its shadow (black at 0.12, radius 4, 2 points down), made once per ratio.
    const double side = iconSide + 2 * iconMargin;
    // 50 points square: the 34-point icon plus an 8-point margin on each side for the shadow.
    QImage out(QSize(int(std::ceil(side * ratio)), int(std::ceil(side * ratio))),
               QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    out.setDevicePixelRatio(ratio);
    // `index` must be a valid position in sources_.
    const QIcon& icon = sources_.at(index).icon;
    const QPixmap pixmap = icon.pixmap(QSize(int(iconSide), int(iconSide)), ratio);
    if (!pixmap.isNull()) {
        QImage shadow(out.size(), QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        {
            QPainter p(&shadow);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawPixmap(
                QRectF(iconMargin * ratio, (iconMargin + 2) * ratio, iconSide * ratio, iconSide * ratio),
                pixmap, QRectF(pixmap.rect()));
            // SourceIn keeps only the icon's alpha as shape, giving a black silhouette at alpha 31
            // out of 255 that is then blurred.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(shadow.rect(), QColor(0, 0, 0, 31));
        }
        const QImage soft = Blur::gaussian(shadow, 4 * ratio / 2);
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The shadow goes down first and the icon over it. An icon with no pixmap leaves a
        // transparent picture in the cache.
        p.drawImage(QRectF(0, 0, side, side), soft);
        p.drawPixmap(QRectF(iconMargin, iconMargin, iconSide, iconSide), pixmap, QRectF(pixmap.rect()));
    }
    return *icons_.insert(index, out);
}

// Called twice per paint, first for the icons behind the mark (sine ≤ 0), then for those in front,
// so the mark appears between them.
void OnboardingStage::paintOrbit(QPainter& painter, const Frame& f, bool front) {
    if (f.layout.orbit <= 0.001 || sources_.isEmpty())
        return;
    painter.save();
    painter.setOpacity(f.layout.orbit);
    const QPointF stageCentre(f.size.width() / 2, f.size.height() / 2);
    // The orbit scales about the stage's centre.
    painter.translate(stageCentre);
    painter.scale(f.layout.orbitScale, f.layout.orbitScale);
    painter.translate(-stageCentre);
    const double ratio = Symbols::targetRatio(painter);
    const QPointF c = f.layout.markCentre;
    for (int i = 0; i < sources_.size(); ++i) {
        const double theta = f.orbit.angle(i);
        if ((std::sin(theta) > 0) != front)
            continue;
        const QPointF at =
            c + QPointF(SourceOrbit::radiusX * std::cos(theta), SourceOrbit::radiusY * std::sin(theta));
        // Each icon grows or shrinks by its own orbit scale around its picture's full size.
        const double side = (iconSide + 2 * iconMargin) * f.orbit.scale(i);
        painter.drawImage(QRectF(at - QPointF(side, side) / 2, QSizeF(side, side)), iconImage(i, ratio));
    }
    painter.restore();
}

void OnboardingStage::paintNote(QPainter& painter, const Frame& f) const {
    const std::optional<double> note = f.orbit.note();
    if (f.layout.orbit <= 0.001 || !note)
        return;
    painter.save();
    const QPointF stageCentre(f.size.width() / 2, f.size.height() / 2);
    painter.translate(stageCentre);
    painter.scale(f.layout.orbitScale, f.layout.orbitScale);
    painter.translate(-stageCentre);
    const QPointF c = f.layout.markCentre;
    const double theta = f.orbit.angle(f.orbit.active());
    const QPointF from =
        c + QPointF(SourceOrbit::radiusX * std::cos(theta), SourceOrbit::radiusY * std::sin(theta));
    // The note slides in a straight line from the active icon to the mark as its progress goes
    // from 0 to 1.
    const QPointF at = from + (c - from) * *note;
    // The note fades over its last 15 %: progress 0.925 gives fade 0.5.
    const double fade = *note < 0.85 ? 1 : (1 - *note) / 0.15;
    painter.setOpacity(f.layout.orbit * fade);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Ink::primary(f.scheme, 0.85));
    painter.drawEllipse(at, 3, 3);
    painter.restore();
}

void OnboardingStage::paintVolume(QPainter& painter, const Frame& f) const {
    const double left = f.size.width() / 2 + trackLeft;
    const double y = f.size.height() / 2;
    if (f.layout.track > 0.001) {
        painter.save();
        painter.setOpacity(f.layout.track);
        fillCapsule(painter, QRectF(left, y - trackHeight / 2, trackLength, trackHeight),
                    Ink::primary(f.scheme, 0.12));
        painter.restore();
    }
    if (f.layout.volumeKeys <= 0.001)
        return;
    // The keys press only on page 3 without reduced motion.
    const VolumeStory story{f.t, page_ == 3 && !reduce_};
    painter.save();
    painter.setOpacity(f.layout.volumeKeys);
    // The pair sits 80 right of the centre, 17 either side, and scales about its own middle.
    const QPointF centre(f.size.width() / 2 + 80, y);
    painter.translate(centre);
    painter.scale(f.layout.volumeKeysScale, f.layout.volumeKeysScale);
    paintVolumeCap(painter, QPointF(-17, 0), QStringLiteral("speaker.wave.1.fill"), story.key(false),
                   f.scheme);
    paintVolumeCap(painter, QPointF(17, 0), QStringLiteral("speaker.wave.3.fill"), story.key(true), f.scheme);
    painter.restore();
}

void OnboardingStage::paintNumber(QPainter& painter, const Frame& f) const {
    if (f.number <= 0.001)
        return;
    painter.save();
    painter.setOpacity(f.number);
    painter.setPen(Ink::textBackground(f.scheme));
    // Tabular drawing keeps digits at fixed widths, so the figure does not jitter as the level
    // changes. It is drawn in the text-background colour over the fill.
    const QFont font = Type::system(11, QFont::DemiBold);
    const QString text = QString::number(f.level);
    // The figure's centre sits near the fill's left end: trackLeft plus 0.45 of the track's height
    // plus 8.
    const double centreX = f.size.width() / 2 + trackLeft + 0.45 * trackHeight + 8;
    const double w = Type::tabularWidth(font, text);
    Type::drawTabular(painter,
                      QRectF(centreX - w / 2 - 1, f.size.height() / 2 - trackHeight / 2, w + 2, trackHeight),
                      Qt::AlignHCenter, font, text);
    painter.restore();
}

// A small picture drawn once and kept: text is shaped and laid out once, not on every frame.
// The key names everything the picture depends on besides `size` and the painter's ratio.
const QImage& OnboardingStage::picture(const QString& key, const QSizeF& size, double ratio,
                                       const std::function<void(QPainter&, const QRectF&)>& paint) const {
    // The height is not part of the key; a caller whose height can vary names it in `key`, as the
    // capsule does.
    const QString full = key + QChar(0) + QString::number(ratio) + QChar(0) + QString::number(size.width()) +
                         QChar(0) + QString::number(palette().window().color().rgba());
    const auto cached = pictures_.constFind(full);
    if (cached != pictures_.constEnd())
        return *cached;
    // A margin on every side leaves room for the blur that drawPicture() may apply.
    const QSizeF whole = size + QSizeF(2 * pictureMargin, 2 * pictureMargin);
    QImage image((whole * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, QRectF(QPointF(pictureMargin, pictureMargin), size));
    p.end();
    // Past 64 pictures the cache starts afresh rather than growing.
    if (pictures_.size() > 64)
        pictures_.clear();
    return *pictures_.insert(full, image);
}

// `image` blurred by `blur` points, in steps of half a point: each step of a picture is blurred
// once and kept, so a name that swaps every 2.2 s costs no blur after its first swap.
const QImage& OnboardingStage::blurred(const QImage& image, double blur) const {
    // The blur is rounded to half points, with at least one step. A blur of 1.3 gives lround(2.6)
    // = 3 steps, so 1.5 points.
    const int steps = std::max(1, int(std::lround(blur * 2)));
    // The image's cache key names its data, so every picture gets its own set of steps.
    const QString key = QString::number(image.cacheKey()) + QLatin1Char('/') + QString::number(steps);
    const auto cached = blurredPictures_.constFind(key);
    if (cached != blurredPictures_.constEnd())
        return *cached;
    if (blurredPictures_.size() > 96)
        blurredPictures_.clear();
    // The step in points turns into device pixels through the picture's own ratio.
    return *blurredPictures_.insert(key, Blur::gaussian(image, steps / 2.0 * image.devicePixelRatio()));
}

// Draws a picture centred on `centre` at `opacity`, blurred by `blur` points.
void OnboardingStage::drawPicture(QPainter& painter, const QImage& image, const QPointF& centre,
                                  double opacity, double blur) const {
    if (opacity <= 0.001)
        return;
    const QSizeF size = image.deviceIndependentSize();
    // Snapped to whole device pixels, so an unblurred picture lands as a plain copy.
    const QRectF target =
        RowBlit::aligned(painter, QRectF(centre - QPointF(size.width(), size.height()) / 2, size));
    painter.save();
    painter.setOpacity(painter.opacity() * std::min(1.0, opacity));
    painter.drawImage(target, blur >= 0.25 ? blurred(image, blur) : image);
    painter.restore();
}

void OnboardingStage::paintBottomRow(QPainter& painter, const Frame& f) const {
    const QPointF centre(f.size.width() / 2, f.size.height() - 14);
    if (f.layout.pill > 0.001) {
        const QFont font = captionMedium();
        const QFontMetricsF metrics(font);
        const QString text = L(QStringLiteral("Suche …"));
        const QSizeF size(std::ceil(metrics.horizontalAdvance(text)) + 20, std::ceil(metrics.height()) + 8);
        const QImage& pill =
            picture(QStringLiteral("pill") + QChar(0) + text + QString::number(int(f.scheme)), size,
                    Symbols::targetRatio(painter), [&](QPainter& p, const QRectF& box) {
                        fillCapsule(p, box, frosted(this));
                        p.setFont(font);
                        p.setPen(Ink::color(InkLevel::Secondary, f.scheme));
                        p.drawText(box, Qt::AlignCenter, text);
                    });
        // The pill blurs as it fades, with the blur taken from its fade level.
        drawPicture(painter, pill, centre, f.layout.pill, BlurFade::blurAt(f.layout.pill));
    }
    if (f.layout.source > 0.001)
        paintSource(painter, f);
}

// The rotating source label: the capsule keeps the width of the widest name while the names
// take turns every 2.2 s, the new one rising from below as the old one leaves upward.
void OnboardingStage::paintSource(QPainter& painter, const Frame& f) const {
    const bool apps = !sources_.isEmpty();
    // With no installed sources, the fallback list is shown with bundle icons drawn in the ink.
    const QList<RotatingSource::Source>& list = apps ? sources_ : RotatingSource::fallback();
    const int n = int(list.size());
    const QFont font = captionMedium();
    const QFontMetricsF metrics(font);
    const double iconWidth = apps ? 14 : 12;
    // The capsule takes the widest name's width, so it keeps one size while the names turn.
    double widest = 0;
    for (const RotatingSource::Source& s : list)
        widest = std::max(widest, iconWidth + 5 + std::ceil(metrics.horizontalAdvance(s.name)));
    const double lineHeight = std::max(14.0, std::ceil(metrics.height()));
    const QSizeF size(widest + 20, lineHeight + 8);
    const QPointF centre(f.size.width() / 2, f.size.height() - 14);
    const QRectF box(centre - QPointF(size.width(), size.height()) / 2, size);
    const int index = RotatingSource::index(f.t, n, reduce_);
    // The time into the current turn, modulo the orbit's period.
    const double since = std::fmod(f.t, SourceOrbit::period);
    static const QEasingCurve curve = StageClock::stageCurve();
    // Render mode draws the label at rest, as it draws every other change.
    const bool resting = reduce_ || n < 2 || RenderMode::active();
    // k runs from 0 at a swap to 1 after 0.55 s. At rest, with one name, or in render mode, it
    // stays 1, so only the current name is drawn.
    const double k = resting ? 1 : curve.valueForProgress(std::min(1.0, since / 0.55));
    const QColor ink = Ink::color(InkLevel::Primary, f.scheme);
    const double ratio = Symbols::targetRatio(painter);
    const auto label = [&](int at) -> const QImage& {
        const RotatingSource::Source& s = list.at(at);
        const QSizeF line(iconWidth + 5 + std::ceil(metrics.horizontalAdvance(s.name)), lineHeight);
        // The icon's cache key is part of the picture's key, so a changed icon redraws the label.
        const QString key = QStringLiteral("source") + QChar(0) + s.name + QChar(0) + s.bundleIcon +
                            QString::number(s.icon.cacheKey()) + QChar(0) + QString::number(int(f.scheme));
        return picture(key, line, ratio, [&](QPainter& p, const QRectF& r) {
            const QRectF iconBox(r.left(), r.center().y() - iconWidth / 2, iconWidth, iconWidth);
            // An empty source rectangle draws the whole pixmap.
            if (apps)
                p.drawPixmap(iconBox, s.icon.pixmap(QSize(14, 14), ratio), QRectF());
            else
                BundleIcon::paint(p, iconBox, s.bundleIcon, ink);
            p.setFont(font);
            p.setPen(ink);
            p.drawText(QRectF(iconBox.right() + 5, r.top(), r.width(), r.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, s.name);
        });
    };
    const QColor ground = Ink::primary(f.scheme, 0.08);
    const QImage& capsule =
        picture(QStringLiteral("capsule") + QChar(0) + QString::number(ground.rgba()) + QChar(0) +
                    QString::number(size.height()),
                size, ratio, [&](QPainter& p, const QRectF& r) { fillCapsule(p, r, ground); });
    // The capsule and names go through one soft layer, so they fade and blur together as the
    // source label enters or leaves.
    drawSoft(painter, box, f.layout.source, BlurFade::blurAt(f.layout.source), [&](QPainter& p) {
        drawPicture(p, capsule, box.center(), 1, 0);
        // The names slide within the capsule's band (a rectangle clips much faster than the
        // capsule's outline, and the names never reach its round ends).
        p.setClipRect(box, Qt::IntersectClip);
        if (k < 1)
            drawPicture(p, label((index + n - 1) % n), centre + QPointF(0, -10 * k), 1 - k,
                        BlurFade::blurAt(1 - k));
        drawPicture(p, label(index), centre + QPointF(0, 10 * (1 - k)), k, BlurFade::blurAt(k));
    });
}
