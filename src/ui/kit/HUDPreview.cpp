#include "ui/kit/HUDPreview.h"

#include "core/Clock.h"
#include "core/Texts.h"
#include "ui/kit/Artwork.h"
#include "ui/kit/Ink.h"
#include "ui/kit/KeyCap.h"
#include "ui/kit/ScaleEffect.h"
#include "ui/kit/VolumeSlider.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {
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
constexpr int step = 4;
constexpr int highestBase = 88;
constexpr double hiddenCardScale = 0.96;

int tapsUpTo(const std::array<double, 3>& taps, double t) {
    return int(std::count_if(taps.begin(), taps.end(), [t](double tap) { return tap <= t; }));
}

bool pressedAt(const std::array<double, 3>& taps, double t) {
    return std::any_of(taps.begin(), taps.end(),
                       [t](double tap) { return t >= tap && t < tap + pressLength; });
}

QColor grey(double level) {
    return QColor::fromRgbF(float(level), float(level), float(level));
}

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
} // namespace

HUDPreview::HUDPreview(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QString());
    card_ = new QWidget(this);
    card_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* cardRow = new QHBoxLayout(card_);
    cardRow->setContentsMargins(5, 0, 9, 0);
    cardRow->setSpacing(7);
    artwork_ = new Artwork(24, 7, card_);
    cardRow->addWidget(artwork_, 0, Qt::AlignVCenter);
    slider_ = new VolumeSlider(14, card_);
    slider_->setName(L(QStringLiteral("Lautstärke")));
    cardRow->addWidget(slider_, 1, Qt::AlignVCenter);
    card_->setFixedSize(int(cardWidth), int(cardHeight));
    cardEffect_ = new ScaleEffect(card_);
    card_->setGraphicsEffect(cardEffect_);

    downKey_ = makeKey(QStringLiteral("speaker.wave.1"), this);
    upKey_ = makeKey(QStringLiteral("speaker.wave.3"), this);
    showTime(0);
}

HUDPreview::~HUDPreview() {
    FrameBeat::stop(beat_);
}

void HUDPreview::setArt(const std::optional<QUrl>& art) {
    if (artwork_->url() != art)
        artwork_->setUrl(art);
}

void HUDPreview::setBase(int base) {
    base_ = base;
    showTime(t_);
}

void HUDPreview::setReduceMotion(bool on) {
    reduceMotion_ = on;
    updateBeat();
    tick();
}

QString HUDPreview::clockText(const QDateTime& when, const QLocale& locale) {
    // The locale's short time without its seconds (some locales' short form carries them),
    // and without the space or separator left before them.
    static const QRegularExpression seconds(QStringLiteral("[^hHmaAp]*s+"));
    QString time = locale.timeFormat(QLocale::ShortFormat);
    time.remove(seconds);
    return locale.toString(when, QStringLiteral("ddd d MMM")) + QLatin1Char(' ') +
           locale.toString(when.time(), time.trimmed());
}

double HUDPreview::loopTime(double seconds, bool reduceMotion) {
    if (reduceMotion)
        return stillTime;
    const double t = std::fmod(seconds, loop);
    return t < 0 ? t + loop : t;
}

int HUDPreview::volumeAt(double t, int base) {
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
    card_->setVisible(v > 0);
    press(downKey_, downPressedAt(t));
    press(upKey_, upPressedAt(t));
    resizeEvent(nullptr);
    update();
}

void HUDPreview::updateBeat() {
    const bool running = isVisible() && !reduceMotion_;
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
    tick();
}

void HUDPreview::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateBeat();
}

QSize HUDPreview::sizeHint() const {
    return {240, int(screenHeight) + rowSpacing + downKey_->sizeHint().height() + 1};
}

QRectF HUDPreview::screenRect() const {
    return {0, 0, double(width()), screenHeight};
}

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
    upKey_->move(downKey_->sizeHint().width() + 6, keysTop + (upKey_->highlighted() ? 1 : 0));
    downKey_->resize(downKey_->sizeHint());
    upKey_->resize(upKey_->sizeHint());
}

void HUDPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Ink::scheme(this) == Scheme::Dark;
    const QRectF screen = screenRect();
    QPainterPath shape;
    shape.addRoundedRect(screen, screenRadius, screenRadius);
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
    QFont font = this->font();
    font.setPixelSize(8);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    const QString clock = clockText(Clock::now().toLocalTime(), QLocale::system());
    const double clockWidth = painter.fontMetrics().horizontalAdvance(clock);
    const QRectF clockBox(bar.right() - 8 - clockWidth, bar.top(), clockWidth, menuBarHeight);
    painter.setPen(Ink::color(InkLevel::Secondary, scheme));
    painter.drawText(clockBox, Qt::AlignVCenter | Qt::AlignLeft, clock);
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
        painter.translate(card.center());
        painter.scale(scale, scale);
        painter.translate(-card.center());
        QPainterPath shadow;
        shadow.addRoundedRect(card.translated(0, 3).adjusted(-1, -1, 1, 1), cardRadius, cardRadius);
        painter.fillPath(shadow, QColor::fromRgbF(0, 0, 0, 0.14f));
        QPainterPath surface;
        surface.addRoundedRect(card, cardRadius, cardRadius);
        painter.fillPath(surface, dark ? grey(0.13) : QColor(Qt::white));
    }
    painter.restore();
    painter.setPen(QPen(Ink::primary(scheme, 0.08), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(screen.adjusted(0.5, 0.5, -0.5, -0.5), screenRadius - 0.5, screenRadius - 0.5);
}
