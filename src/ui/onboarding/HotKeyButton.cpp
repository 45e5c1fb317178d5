/*
 * Shows a shortcut as a row of key caps, each with its own KeyCapLight whose on state light() sets
 * from the cap's press depth and the button's hover. Each cap's fill and face are read from its
 * light when painting. refresh() rebuilds the lights whenever the keys or the recording state
 * change, and also resets the accessible name and content size. setDowns() and hover changes only
 * relight the caps and repaint. While recording, one prompt cap replaces the row.
 */
#include "ui/onboarding/HotKeyButton.h"

#include "core/Texts.h"
#include "ui/kit/Hoverable.h"
#include "ui/kit/KeyCap.h"
#include "ui/kit/TextStyle.h"

#include <QPainter>

namespace {
// This is the fraction a fully pressed cap shrinks by: down 1 gives scale 0.94.
constexpr double pressShrink = 0.06;

QString recordingText() {
    return L(QStringLiteral("Taste drücken …"));
}

QString changeText() {
    return L(QStringLiteral("Klicken zum Ändern"));
}
} // namespace

HotKeyButton::HotKeyButton(QWidget* parent) : PressableButton(parent) {
    setObjectName(QStringLiteral("hotKeyButton"));
    HoverOptions options;
    options.tooltip = changeText();
    options.chrome = false;
    options.padding = 2;
    options.rest = InkLevel::Primary;
    setHover(options);
    setAccessibleDescription(*options.tooltip);
    // Hovering lights every cap, so a hover change relights all of them.
    connect(hover(), &Hoverable::hoverChanged, this, [this] {
        light();
        update();
    });
    refresh();
}

HotKeyButton::~HotKeyButton() = default;

QFont HotKeyButton::capFont() {
    return Type::system(12, QFont::DemiBold);
}

std::optional<double> HotKeyButton::capWidth(const QString& key) {
    // A key text of fewer than two characters gets the fixed narrow face. Longer texts pass
    // nullopt and are sized to their text.
    if (key.size() < 2)
        return narrowCap;
    return std::nullopt;
}

void HotKeyButton::setKeys(const QStringList& keys) {
    if (keys == keys_)
        return;
    keys_ = keys;
    refresh();
}

void HotKeyButton::setRecording(bool recording) {
    if (recording == recording_)
        return;
    recording_ = recording;
    refresh();
}

void HotKeyButton::setRecordable(bool recordable) {
    setEnabled(recordable);
    // A button that cannot record shows no tooltip and no description offering a change.
    hover()->setTooltip(recordable ? std::optional(changeText()) : std::nullopt);
    setAccessibleDescription(recordable ? changeText() : QString());
}

void HotKeyButton::setDowns(const QList<double>& downs) {
    if (downs == downs_)
        return;
    downs_ = downs;
    light();
    update();
}

void HotKeyButton::light() {
    for (size_t i = 0; i < lights_.size(); ++i)
        lights_[i]->setOn(capHighlighted(int(i)));
}

void HotKeyButton::refresh() {
    // One light per key replaces the old set, so lights_ and keys_ stay the same length; light()
    // then sets each new light on or off.
    lights_.clear();
    for (qsizetype i = 0; i < keys_.size(); ++i)
        lights_.push_back(std::make_unique<KeyCapLight>(this, [this] { update(); }));
    light();
    // The name joins the keys with '+'; the keys Ctrl, Shift and K read as "Ctrl+Shift+K".
    setAccessibleName(recording_ ? recordingText() : keys_.join(QLatin1Char('+')));
    setContentSize(contentSize());
    updateGeometry();
    update();
}

bool HotKeyButton::hovering() const {
    return hover() && hover()->hovering();
}

double HotKeyButton::down(int index) const {
    // Indices past the end of downs_ count as up, so the caller may pass fewer values than there
    // are keys.
    return index >= 0 && index < downs_.size() ? downs_.at(index) : 0;
}

bool HotKeyButton::capHighlighted(int index) const {
    return down(index) > 0.5 || hovering();
}

double HotKeyButton::capFill(int index) const {
    // An index outside lights_ reads as the rest fill.
    return index >= 0 && size_t(index) < lights_.size() ? lights_[size_t(index)]->fill()
                                                        : KeyCapLight::restFill;
}

QSizeF HotKeyButton::contentSize() const {
    if (recording_)
        return KeyCap::sizeFor(recordingText(), capFont(), std::nullopt);
    double width = 0;
    double height = 0;
    for (const QString& key : keys_) {
        const QSizeF cap = KeyCap::sizeFor(key, capFont(), capWidth(key));
        width += cap.width();
        height = std::max(height, cap.height());
    }
    if (!keys_.isEmpty())
        width += spacing * double(keys_.size() - 1);
    return QSizeF(width, height);
}

void HotKeyButton::paintContent(QPainter& painter, const QRectF& rect) {
    const Scheme scheme = Ink::scheme(this);
    if (recording_) {
        // The prompt cap is drawn at the lit fill with a face of 1.
        KeyCap::paintText(painter, rect, recordingText(), capFont(), KeyCapLight::litFill, 1.0, scheme);
        return;
    }
    double x = rect.left();
    for (int i = 0; i < keys_.size(); ++i) {
        const QString& key = keys_.at(i);
        const QSizeF size = KeyCap::sizeFor(key, capFont(), capWidth(key));
        // Each cap is centred vertically on the content rectangle.
        const QRectF box(QPointF(x, rect.center().y() - size.height() / 2), size);
        const KeyCapLight& light = *lights_[size_t(i)];
        painter.save();
        const double scale = 1 - pressShrink * down(i);
        // Moving the origin to the cap's centre, scaling, then moving back makes the cap shrink in
        // place.
        painter.translate(box.center());
        painter.scale(scale, scale);
        painter.translate(-box.center());
        KeyCap::paintText(painter, box, key, capFont(), light.fill(), light.face(), scheme);
        painter.restore();
        // x advances by the unscaled width, so a pressed cap does not pull its neighbours closer.
        x += size.width() + spacing;
    }
}
