/*
 * A fixed 11 × 11 widget that paints one of three source marks in its current colour and hides
 * itself when the group has no source. setGroup maps the group to a kind and, only when the kind
 * changes, sets the tooltip through its Hoverable, shows or hides itself and repaints. setColor
 * repaints only on a real change, and paintEvent draws by kind_.
 */
#include "ui/panel/SourceGlyph.h"

#include "core/Texts.h"
#include "ui/kit/BundleIcon.h"
#include "ui/kit/Hoverable.h"
#include "ui/kit/Symbols.h"
#include "ui/panel/SpotifyGlyph.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int edge = 11;
} // namespace

SourceGlyph::SourceGlyph(QWidget* parent) : QWidget(parent) {
    HoverOptions options;
    options.padding = 0;
    options.chrome = false;
    options.enabled = false;
    hover_ = new Hoverable(this, options);
    setFixedSize(edge, edge);
    // Starts hidden because kind_ is None until a group with a source arrives.
    hide();
}

SourceGlyph::Kind SourceGlyph::kindOf(const SpeakerGroup& group) {
    // The order sets the precedence: a group with several fields set takes the first one checked.
    if (group.spotifyURL)
        return Kind::Spotify;
    if (group.appleMusicURL)
        return Kind::AppleMusic;
    if (group.viaAirPlay)
        return Kind::AirPlay;
    return Kind::None;
}

QString SourceGlyph::tooltip(Kind kind) {
    switch (kind) {
    case Kind::Spotify:
        return QStringLiteral("Spotify");
    case Kind::AppleMusic:
        return QStringLiteral("Apple Music");
    case Kind::AirPlay:
        return L(QStringLiteral("Über AirPlay"));
    case Kind::None:
        break;
    }
    return {};
}

void SourceGlyph::setGroup(const SpeakerGroup& group) {
    const Kind kind = kindOf(group);
    if (kind == kind_)
        return;
    kind_ = kind;
    // None clears the tooltip instead of setting an empty one.
    hover_->setTooltip(kind == Kind::None ? std::nullopt : std::optional<QString>(tooltip(kind)));
    setVisible(kind != Kind::None);
    update();
}

void SourceGlyph::setColor(const QColor& color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

QSize SourceGlyph::sizeHint() const {
    return {edge, edge};
}

void SourceGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, edge, edge);
    switch (kind_) {
    case Kind::Spotify:
        SpotifyGlyph::paint(painter, box, color_);
        break;
    case Kind::AppleMusic:
        // Inset by half a point on each side, so this symbol is drawn 10 × 10.
        Symbols::paint(painter, box.adjusted(0.5, 0.5, -0.5, -0.5), QStringLiteral("music.note"), color_);
        break;
    case Kind::AirPlay:
        BundleIcon::paint(painter, box, QStringLiteral("airplay"), color_);
        break;
    case Kind::None:
        break;
    }
}
