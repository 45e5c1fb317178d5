/*
 * Paints a looping miniature of the volume display and moves real child widgets to match it. All
 * state comes from one loop time t_. showTime stores t_ and derives four things from it through
 * the static functions of t: the slider value, the card's opacity, scale and visibility, and the
 * two keys' pressed states. It then places the children and schedules a repaint. tick turns the
 * wall clock into t through loopTime, and the frame beat calls tick only while the widget is
 * visible and motion is not reduced. paintEvent draws the screen, menu bar, clock and the card's
 * shadow and surface beneath the card widget, whose artwork and slider draw themselves on top.
 */
#include "ui/kit/HUDPreview.h"

#include "core/Clock.h"
#include "core/Texts.h"
#include "ui/kit/Artwork.h"
#include "ui/kit/Blur.h"
#include "ui/kit/Ink.h"
#include "ui/kit/KeyCap.h"
#include "ui/kit/Motion.h"
#include "ui/kit/ScaleEffect.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyle.h"
#include "ui/kit/VolumeSlider.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
// Each tap holds its key down for 0.14 s from the tap's time.
constexpr double pressLength = 0.14;
constexpr double screenHeight = 118;
constexpr double screenRadius = 8;
constexpr double menuBarHeight = 16;
constexpr double cardWidth = 150;
constexpr double cardHeight = 34;
constexpr double cardRadius = 12;
constexpr double cardBottom = 14;
constexpr int keyWidth = 22;
constexpr int rowSpacing = 10;
// Each tap moves the volume by 4 points.
constexpr int step = 4;
// Three up steps of 4 from 88 reach exactly 100.
constexpr int highestBase = 88;
constexpr double hiddenCardScale = 0.96;
// The card's shadow: black at 0.14, a blur radius of 6 points (a Gaussian of half that), 3
// points down.
constexpr double shadowAlpha = 0.14;
constexpr double shadowSigma = 3;
constexpr double shadowDrop = 3;
// Gives three sigmas (9 points) of room on each side so the blur's tail is not cut at the image
// edge.
constexpr double shadowMargin = 3 * shadowSigma;
// Volume steps slide with the display card's own motion, not the panel slider's.
constexpr std::chrono::milliseconds valueMotion{120};

// Counts the taps at or before t; with the up taps 0.5, 0.8 and 1.1, t = 0.8 gives 2.
int tapsUpTo(const std::array<double, 3>& taps, double t) {
    return int(std::count_if(taps.begin(), taps.end(), [t](double tap) { return tap <= t; }));
}

// Each tap's pressed window is half-open, [tap, tap + 0.14): t = 0.9 is pressed by the 0.8 tap,
// while t = 0.94 is not.
bool pressedAt(const std::array<double, 3>& taps, double t) {
    return std::any_of(taps.begin(), taps.end(),
                       [t](double tap) { return t >= tap && t < tap + pressLength; });
}

QColor grey(double level) {
    return QColor::fromRgbF(float(level), float(level), float(level));
}

// The scale effect starts disabled, so the key draws at full size until press turns it on.
KeyCap* makeKey(const QString& symbol, QWidget* parent) {
    auto* key = new KeyCap(parent);
    key->setSymbols({symbol});
    key->setFaceWidth(keyWidth);
    auto* effect = new ScaleEffect(key);
    effect->setScale(HUDPreview::pressedKeyScale);
    effect->setEnabled(false);
    key->setGraphicsEffect(effect);
    return key;
}

// A pressed key is highlighted and shrinks about its centre (it also sits lower, see the layout).
void press(KeyCap* key, bool pressed) {
    key->setHighlighted(pressed);
    key->graphicsEffect()->setEnabled(pressed);
}

// The preview only illustrates: assistive tools find nothing of it, neither the picture nor the
// slider and keys drawn in it.
class Unseen : public QAccessibleWidget {
public:
    explicit Unseen(QWidget* preview) : QAccessibleWidget(preview, QAccessible::NoRole) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text) const override { return {}; }
};

// Returns null for every other object, leaving their interfaces to the other factories.
QAccessibleInterface* unseen(const QString&, QObject* object) {
    if (auto* preview = qobject_cast<HUDPreview*>(object))
        return new Unseen(preview);
    return nullptr;
}

// A date or time format of QLocale split into its fields (a run of one pattern letter) and the
// literal text between them (quotes kept as written).
struct FormatPiece {
    QString text;
    QChar field; // the pattern letter, null for literal text
};

// Scans runs: a quote runs to its closing quote (or to the end if unclosed), a pattern letter to
// its last repeat, and other text to the next letter or quote. Neighbouring literal runs merge
// into one piece, so no two literal pieces stand side by side; "dd.MM.yyyy" yields dd, ".", MM,
// ".", yyyy.
QList<FormatPiece> splitFormat(const QString& format) {
    static const QString letters = QStringLiteral("dMyhHmsaAtz");
    QList<FormatPiece> pieces;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        qsizetype end = i + 1;
        if (c == QLatin1Char('\'')) {
            end = format.indexOf(QLatin1Char('\''), i + 1);
            end = end < 0 ? format.size() : end + 1;
        } else if (letters.contains(c)) {
            while (end < format.size() && format.at(end) == c)
                ++end;
        } else {
            while (end < format.size() && !letters.contains(format.at(end)) &&
                   format.at(end) != QLatin1Char('\''))
                ++end;
        }
        const bool field = letters.contains(c);
        if (!field && !pieces.isEmpty() && pieces.last().field.isNull())
            pieces.last().text += format.mid(i, end - i);
        else
            pieces.append({format.mid(i, end - i), field ? c : QChar()});
        i = end;
    }
    return pieces;
}

// Trims the spaces that dropping a piece can leave at either end.
QString joinFormat(const QList<FormatPiece>& pieces) {
    QString out;
    for (const FormatPiece& piece : pieces)
        out += piece.text;
    return out.trimmed();
}

// Drops the year from a date format with the text that ties it to its neighbours: the text
// before it when it comes last, else the text after it.
void dropYear(QList<FormatPiece>& pieces) {
    const auto year = std::find_if(pieces.begin(), pieces.end(),
                                   [](const FormatPiece& p) { return p.field == QLatin1Char('y'); });
    if (year == pieces.end())
        return;
    const qsizetype at = year - pieces.begin();
    const bool last =
        std::none_of(year + 1, pieces.end(), [](const FormatPiece& p) { return !p.field.isNull(); });
    // For "dddd, d. MMMM yyyy" the year is last at index 6, so the " " before it goes too, leaving
    // "dddd, d. MMMM"; a year standing alone at index 0 falls through to the case below.
    if (last && at > 0) {
        pieces.erase(pieces.begin() + at - (pieces.at(at - 1).field.isNull() ? 1 : 0), pieces.end());
        return;
    }
    // For "yyyy-MM-dd" the year and the "-" after it are erased, leaving "MM-dd".
    const bool textAfter = at + 1 < pieces.size() && pieces.at(at + 1).field.isNull();
    pieces.erase(pieces.begin() + at, pieces.begin() + at + (textAfter ? 2 : 1));
}

// The locale's long date without the year, with the weekday and the month abbreviated.
QString dateFormat(const QLocale& locale) {
    QList<FormatPiece> pieces = splitFormat(locale.dateFormat(QLocale::LongFormat));
    dropYear(pieces);
    // Cutting a day or month run to three letters turns "dddd" into the short weekday "ddd" and
    // "MMMM" into "MMM"; "dd" and "MM" stay as they are.
    for (FormatPiece& piece : pieces)
        if ((piece.field == QLatin1Char('d') || piece.field == QLatin1Char('M')) && piece.text.size() > 3)
            piece.text.truncate(3);
    return joinFormat(pieces);
}

// The locale's short time without its seconds (some locales' short form carries them), and
// without the separator left before them.
QString timeFormat(const QLocale& locale) {
    QList<FormatPiece> pieces = splitFormat(locale.timeFormat(QLocale::ShortFormat));
    // Only the first seconds field is removed: "HH:mm:ss" splits into HH, ":", mm, ":", ss, and
    // dropping ss with the ":" before it leaves "HH:mm".
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (pieces.at(i).field != QLatin1Char('s'))
            continue;
        const bool textBefore = i > 0 && pieces.at(i - 1).field.isNull();
        pieces.erase(pieces.begin() + i - (textBefore ? 1 : 0), pieces.begin() + i + 1);
        break;
    }
    return joinFormat(pieces);
}

// Whether the locale writes the time before the date.
bool timeFirst(const QLocale& locale) {
    const QList<FormatPiece> pieces = splitFormat(locale.dateTimeFormat(QLocale::LongFormat));
    // The first hour or date field met decides the order; a format with neither counts as date
    // first.
    for (const FormatPiece& piece : pieces) {
        if (piece.field == QLatin1Char('h') || piece.field == QLatin1Char('H'))
            return true;
        if (piece.field == QLatin1Char('d') || piece.field == QLatin1Char('M') ||
            piece.field == QLatin1Char('y'))
            return false;
    }
    return false;
}

QFont clockFont() {
    return Type::system(8, QFont::Medium);
}
} // namespace

HUDPreview::HUDPreview(QWidget* parent) : QWidget(parent) {
    // The static initialiser runs once per process, so the factory is installed only once however
    // many previews are made.
    static const bool installed = [] {
        QAccessible::installFactory(&unseen);
        return true;
    }();
    Q_UNUSED(installed);
    setAccessibleName(QString());
    card_ = new QWidget(this);
    // The card only shows; mouse events pass through it to the preview.
    card_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* cardRow = new QHBoxLayout(card_);
    cardRow->setContentsMargins(5, 0, 9, 0);
    cardRow->setSpacing(7);
    artwork_ = new Artwork(24, 7, card_);
    cardRow->addWidget(artwork_, 0, Qt::AlignVCenter);
    slider_ = new VolumeSlider(14, card_);
    slider_->setName(L(QStringLiteral("Lautstärke")));
    slider_->setValueMotion(valueMotion, Motion::easeOut());
    cardRow->addWidget(slider_, 1, Qt::AlignVCenter);
    card_->setFixedSize(int(cardWidth), int(cardHeight));
    cardEffect_ = new ScaleEffect(card_);
    card_->setGraphicsEffect(cardEffect_);

    downKey_ = makeKey(QStringLiteral("speaker.wave.1"), this);
    upKey_ = makeKey(QStringLiteral("speaker.wave.3"), this);
    // Sets a consistent first frame at t = 0, where the card is hidden and no key is pressed.
    showTime(0);
}

HUDPreview::~HUDPreview() {
    FrameBeat::stop(beat_);
}

void HUDPreview::setArt(const std::optional<QUrl>& art) {
    // Only a different URL is assigned, so an unchanged one is not set again.
    if (artwork_->url() != art)
        artwork_->setUrl(art);
}

void HUDPreview::setBase(int base) {
    // Redraws the current moment with the new starting volume.
    base_ = base;
    showTime(t_);
}

void HUDPreview::setReduceMotion(bool on) {
    // The beat is stopped or started first, then tick shows the still frame or the live one at
    // once.
    reduceMotion_ = on;
    updateBeat();
    tick();
}

QString HUDPreview::clockText(const QDateTime& when, const QLocale& locale) {
    // The formats are derived from the passed locale on each call, so the clock follows whichever
    // locale is given.
    const QString date = locale.toString(when.date(), dateFormat(locale));
    const QString time = locale.toString(when.time(), timeFormat(locale));
    return timeFirst(locale) ? time + QLatin1Char(' ') + date : date + QLatin1Char(' ') + time;
}

double HUDPreview::loopTime(double seconds, bool reduceMotion) {
    if (reduceMotion)
        return stillTime;
    // fmod keeps the sign of its first argument, so a negative remainder is moved up by one loop:
    // 10 s gives 0.4, and -1 s gives -1 + 4.8 = 3.8.
    const double t = std::fmod(seconds, loop);
    return t < 0 ? t + loop : t;
}

int HUDPreview::volumeAt(double t, int base) {
    // Only the base is clamped. Base 50 gives 62 after the three up taps (at t = 1.2 or the still
    // time 1.4) and 50 again after the three down taps; base 95 counts from 88.
    return std::clamp(base, 0, highestBase) + step * (tapsUpTo(upTaps, t) - tapsUpTo(downTaps, t));
}

double HUDPreview::visibilityAt(double t) {
    if (t < 0.5)
        return 0;
    if (t < 0.62)
        return (t - 0.5) / 0.12;
    if (t < 4.1)
        return 1;
    return std::max(0.0, 1 - 4 * (t - 4.1));
}

double HUDPreview::cardScaleAt(double t) {
    // At visibility 0.5 the scale is 0.96 + 0.04 × 0.5 = 0.98.
    return hiddenCardScale + (1 - hiddenCardScale) * visibilityAt(t);
}

bool HUDPreview::downPressedAt(double t) {
    return pressedAt(downTaps, t);
}

bool HUDPreview::upPressedAt(double t) {
    return pressedAt(upTaps, t);
}

int HUDPreview::shownVolume() const {
    return volumeAt(t_, base_);
}

void HUDPreview::tick() {
    // Dividing the epoch milliseconds by 1000 keeps fractional seconds, so the loop advances
    // smoothly between frames.
    const double seconds = double(Clock::now().toMSecsSinceEpoch()) / 1000.0;
    showTime(loopTime(seconds, reduceMotion_));
}

void HUDPreview::showTime(double t) {
    t_ = t;
    slider_->setValue(volumeAt(t, base_));
    const double v = visibilityAt(t);
    cardEffect_->setOpacity(v);
    cardEffect_->setScale(cardScaleAt(t));
    // Fully shown, the card is drawn as it is.
    cardEffect_->setEnabled(v < 1);
    // A card at zero visibility is hidden outright, so its widgets are not drawn.
    card_->setVisible(v > 0);
    press(downKey_, downPressedAt(t));
    press(upKey_, upPressedAt(t));
    // Keys shift one point when pressed, so the children are placed again; resizeEvent does not
    // read its argument.
    resizeEvent(nullptr);
    // The card's shadow and surface are painted by this widget, so they need a repaint for the new
    // t.
    update();
}

void HUDPreview::updateBeat() {
    const bool running = isVisible() && !reduceMotion_;
    // Listens only when no beat is registered, so repeated calls do not add a second listener;
    // stopping resets the id to 0.
    if (running && beat_ == 0) {
        beat_ = FrameBeat::listen(this, [this] { tick(); });
    } else if (!running) {
        FrameBeat::stop(beat_);
        beat_ = 0;
    }
}

void HUDPreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateBeat();
    // Brings the frame up to the current moment before the first beat arrives.
    tick();
}

void HUDPreview::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateBeat();
}

QSize HUDPreview::sizeHint() const {
    // The extra point leaves room for a pressed key, which sits one point lower.
    return {240, int(screenHeight) + rowSpacing + downKey_->sizeHint().height() + 1};
}

QRectF HUDPreview::screenRect() const {
    return {0, 0, double(width()), screenHeight};
}

// The card is centred across the screen and its bottom sits 14 above the screen's: at width 240 it
// spans x 45 to 195 and y 70 to 104.
QRectF HUDPreview::cardRect() const {
    const QRectF screen = screenRect();
    return {screen.center().x() - cardWidth / 2, screen.bottom() - cardBottom - cardHeight, cardWidth,
            cardHeight};
}

void HUDPreview::resizeEvent(QResizeEvent*) {
    card_->move(cardRect().topLeft().toPoint());
    const int keysTop = int(screenHeight) + rowSpacing;
    // A pressed key sits one point lower.
    downKey_->move(0, keysTop + (downKey_->highlighted() ? 1 : 0));
    // The up key follows the down key's width plus a 6-point gap.
    upKey_->move(downKey_->sizeHint().width() + 6, keysTop + (upKey_->highlighted() ? 1 : 0));
    downKey_->resize(downKey_->sizeHint());
    upKey_->resize(upKey_->sizeHint());
}

// The card's shape blurred, with room for the blur around it; made once per pixel ratio.
const QImage& HUDPreview::shadow(double ratio) {
    // The image is rebuilt only when missing or when the pixel ratio changes; at ratio 2 it is
    // (150 + 18) × 2 by (34 + 18) × 2, that is 336 × 104 pixels.
    if (shadow_.isNull() || shadow_.devicePixelRatio() != ratio) {
        const QSizeF size(cardWidth + 2 * shadowMargin, cardHeight + 2 * shadowMargin);
        QImage shape((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        {
            QPainter p(&shape);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(ratio, ratio);
            QPainterPath path;
            path.addRoundedRect(QRectF(QPointF(shadowMargin, shadowMargin), QSizeF(cardWidth, cardHeight)),
                                cardRadius, cardRadius);
            // The alpha is baked into the shape before blurring, so the blur spreads an already
            // faint shadow.
            p.fillPath(path, QColor::fromRgbF(0, 0, 0, float(shadowAlpha)));
        }
        // The sigma is multiplied by the ratio because the blur works on device pixels.
        shadow_ = Blur::gaussian(shape, shadowSigma * ratio);
        shadow_.setDevicePixelRatio(ratio);
    }
    return shadow_;
}

void HUDPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Ink::scheme(this) == Scheme::Dark;
    const QRectF screen = screenRect();
    QPainterPath shape;
    shape.addRoundedRect(screen, screenRadius, screenRadius);
    // The clip to the rounded screen and the card's opacity and scaling are all undone at restore,
    // so the outline afterwards is drawn unclipped and unscaled.
    painter.save();
    painter.setClipPath(shape);
    QLinearGradient gradient(screen.topLeft(), screen.bottomRight());
    gradient.setColorAt(0, dark ? grey(0.22) : QColor::fromRgbF(0.94f, 0.92f, 0.91f));
    gradient.setColorAt(1,
                        dark ? QColor::fromRgbF(0.16f, 0.16f, 0.19f) : QColor::fromRgbF(0.88f, 0.88f, 0.90f));
    painter.fillRect(screen, gradient);

    // The menu bar: status icon and clock at the trailing end.
    const Scheme scheme = dark ? Scheme::Dark : Scheme::Light;
    const QRectF bar(screen.left(), screen.top(), screen.width(), menuBarHeight);
    painter.fillRect(bar, Ink::primary(scheme, 0.04));
    // The clock in the user's locale, its digits in fixed cells so that it keeps its width.
    const QFont font = clockFont();
    // The clock is read on every paint, so it advances whenever a frame is drawn.
    const QString clock = clockText(Clock::now().toLocalTime(), locale());
    const double clockWidth = Type::tabularWidth(font, clock);
    const QRectF clockBox(bar.right() - 8 - clockWidth, bar.top(), clockWidth, menuBarHeight);
    painter.setPen(Ink::color(InkLevel::Secondary, scheme));
    Type::drawTabular(painter, clockBox, Qt::AlignLeft, font, clock);
    // A 9 × 9 status icon sits 6 points before the clock, centred on the bar.
    const QRectF icon(clockBox.left() - 6 - 9, bar.center().y() - 4.5, 9, 9);
    QPainterPath iconShape;
    iconShape.addRoundedRect(icon, 2.5, 2.5);
    painter.fillPath(iconShape, Ink::primary(scheme, 0.55));
    painter.setBrush(dark ? Qt::black : Qt::white);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(icon.center(), 1.5, 1.5);

    // The mini card's surface and shadow, scaled with it about its centre; its content is drawn
    // by its own widgets above.
    const double v = visibilityAt(t_);
    if (v > 0) {
        painter.setOpacity(v);
        const QRectF card = cardRect();
        const double scale = cardScaleAt(t_);
        // Translating to the centre, scaling, then translating back scales the surface and shadow
        // about the card's centre with the same factor given to the card widget's effect.
        painter.translate(card.center());
        painter.scale(scale, scale);
        painter.translate(-card.center());
        // The destination is the card moved down 3 and grown by the shadow margin on each side,
        // the same size in points as the shadow image.
        painter.drawImage(
            card.translated(0, shadowDrop).adjusted(-shadowMargin, -shadowMargin, shadowMargin, shadowMargin),
            shadow(Symbols::targetRatio(painter)));
        QPainterPath surface;
        surface.addRoundedRect(card, cardRadius, cardRadius);
        painter.fillPath(surface, dark ? grey(0.13) : QColor(Qt::white));
    }
    painter.restore();
    painter.setPen(QPen(Ink::primary(scheme, 0.08), 1));
    painter.setBrush(Qt::NoBrush);
    // Inset by half a point so the 1-point stroke lies inside the screen and is not cut at the
    // widget's edge.
    painter.drawRoundedRect(screen.adjusted(0.5, 0.5, -0.5, -0.5), screenRadius - 0.5, screenRadius - 0.5);
}
