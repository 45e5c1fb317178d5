/*
 * Makes a label act as a link into the music source. The label and an Arrow share one grid: the
 * Arrow sits over the label's corner for the artwork style and beside it for the inline style. A
 * Hoverable exists only while a link is set, and its progress drives the look. Every change of
 * hover, press, palette, link or ink receiver ends in restyle, which hands the label ink to the
 * receiver and scales the label, while the Arrow reads its owner's hover progress each time it
 * paints. A left press animates `press_`, and a release inside the widget then calls activate,
 * which passes the URL to the LinkOpener.
 */
#include "ui/panel/OpenSource.h"

#include "ui/kit/Hoverable.h"
#include "ui/kit/Ink.h"
#include "ui/kit/Motion.h"
#include "ui/kit/ScaleEffect.h"
#include "ui/kit/Symbols.h"
#include "ui/panel/LinkOpener.h"

#include <QEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>

// The arrow "arrow.up.right": on the cover a white glyph on a dark 16-point disc in the
// bottom-right corner, beside a text a small glyph that slides 2 points to the right as it
// fades in.
class OpenSource::Arrow : public QWidget {
public:
    Arrow(OpenSource* owner, Style style) : QWidget(owner), owner_(owner), style_(style) {
        // Presses and releases fall through to the OpenSource underneath, which handles them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        if (style == Style::Artwork)
            setFixedSize(24, 24); // 16 and 4 on every side
        else
            setFixedSize(9, 9);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const double progress = owner_->hoverProgress();
        if (progress <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (style_ == Style::Artwork) {
            painter.setOpacity(progress);
            // Grows out of the bottom-right corner: 0.85 at rest, 1 hovered.
            const double scale = 0.85 + 0.15 * progress;
            // Scales about the bottom-right corner (move there, scale, move back), so at progress
            // 0 the disc shrinks to 0.85 towards (24, 24) instead of towards the origin.
            painter.translate(width(), height());
            painter.scale(scale, scale);
            painter.translate(-width(), -height());
            const QRectF disc(4, 4, 16, 16);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 115));
            painter.drawEllipse(disc);
            Symbols::paint(painter, QRectF(8, 8, 8, 8), QStringLiteral("arrow.up.right"), Qt::white);
        } else {
            painter.setOpacity(0.8 * progress);
            // At progress 0 the glyph starts at x = -1; at 0.5 it is at x = 0; at 1 it reaches x =
            // 1.
            const double shift = -2 * (1 - progress);
            Symbols::paint(painter, QRectF(1 + shift, 1, 7, 7), QStringLiteral("arrow.up.right"),
                           owner_->labelInk());
        }
    }

private:
    OpenSource* owner_;
    Style style_;
};

OpenSource::OpenSource(Style style, LinkOpener* links, QWidget* parent)
    : QWidget(parent), style_(style), links_(links ? links : &LinkOpener::desktop()) {
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(3);
    arrow_ = new Arrow(this, style);
    if (style == Style::Artwork) {
        // Over the label, in its bottom-right corner.
        grid_->addWidget(arrow_, 0, 0, Qt::AlignRight | Qt::AlignBottom);
    } else {
        grid_->addWidget(arrow_, 0, 1, Qt::AlignVCenter);
        // The label takes column 0 and the arrow column 1; stretching column 2 keeps both at the
        // leading edge.
        grid_->setColumnStretch(2, 1);
    }
    restyle();
}

void OpenSource::setLabel(QWidget* label) {
    if (label_ == label)
        return;
    if (label_) {
        // Out of sight at once; deleted once the event in hand is done with it.
        label_->hide();
        label_->deleteLater();
    }
    label_ = label;
    if (label) {
        label->setParent(this);
        grid_->addWidget(label, 0, 0);
        label->show();
        // In the artwork style the arrow shares cell (0, 0) with the label and must stay on top of
        // the new one.
        arrow_->raise();
    }
    restyle();
}

void OpenSource::setInkReceiver(std::function<void(const QColor&)> receiver) {
    inkReceiver_ = std::move(receiver);
    restyle();
}

void OpenSource::setLink(const std::optional<SourceLink>& link) {
    if (link == link_)
        return;
    const bool had = link_.has_value();
    link_ = link;
    // The Hoverable is built or torn down only when a link appears or disappears; a new link in
    // place of an old one just updates the tooltip.
    if (had != link.has_value()) {
        if (link) {
            HoverOptions options;
            options.tooltip = link->tooltip;
            options.alignment = Qt::AlignLeft;
            options.padding = 0;
            options.shape = HoverShape::Circle;
            options.rest = InkLevel::Secondary;
            options.chrome = false;
            hover_ = new Hoverable(this, options);
            // Each hover step re-inks and rescales the label and repaints the arrow.
            connect(hover_, &Hoverable::changed, this, [this] {
                restyle();
                arrow_->update();
            });
            connect(hover_, &Hoverable::hoverChanged, this, [this](bool inside) {
                if (inside)
                    setCursor(Qt::PointingHandCursor);
                else
                    unsetCursor();
            });
        } else {
            delete hover_;
            hover_ = nullptr;
            unsetCursor();
        }
    } else if (link && hover_) {
        hover_->setTooltip(link->tooltip);
    }
    restyle();
    arrow_->update();
}

bool OpenSource::hovering() const {
    return hover_ && hover_->hovering();
}

double OpenSource::hoverProgress() const {
    return hover_ ? hover_->progress() : 0;
}

QColor OpenSource::labelInk() const {
    const Scheme scheme = Ink::scheme(this);
    if (!link_)
        return Ink::color(InkLevel::Secondary, scheme);
    // Hover 0 gives the secondary ink and hover 1 the primary; 0.5 gives a half mix.
    return Ink::mix(Ink::color(InkLevel::Secondary, scheme), Ink::color(InkLevel::Primary, scheme),
                    hoverProgress());
}

void OpenSource::restyle() {
    if (inkReceiver_)
        inkReceiver_(labelInk());
    if (!label_)
        return;
    // The cover grows while hovered; a link of either style shrinks a little while pressed.
    const double hovered = style_ == Style::Artwork ? 1 + (hoveredScale - 1) * hoverProgress() : 1;
    scaleLabel(hovered * (1 - (1 - Motion::pressScale) * press_));
}

void OpenSource::setPressed(bool pressed) {
    if (pressed == pressed_)
        return;
    pressed_ = pressed;
    // Animates `press_` from its current value, so a release during a press reverses from wherever
    // the animation is.
    Motion::animate(this, pressAnimation_, press_, pressed ? 1 : 0, Motion::press, Motion::panelCurve(),
                    [this](double value) {
                        press_ = value;
                        restyle();
                    });
}

// The cover grows while hovered; the effect is there only while it is not at rest, so that the
// resting cover paints directly.
void OpenSource::scaleLabel(double scale) {
    // Only reached from restyle once a label exists.
    auto* effect = qobject_cast<ScaleEffect*>(label_->graphicsEffect());
    if (scale == 1) {
        if (effect)
            label_->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new ScaleEffect;
        label_->setGraphicsEffect(effect); // the label owns it
    }
    effect->setScale(scale);
}

void OpenSource::activate() {
    if (link_)
        links_->open(link_->url);
}

void OpenSource::mousePressEvent(QMouseEvent* event) {
    // A press counts only with a link and the left button; any other press goes on to the base
    // class, so it can reach the parent.
    setPressed(link_ && event->button() == Qt::LeftButton);
    if (!pressed_)
        QWidget::mousePressEvent(event);
}

void OpenSource::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the widget cancels the click, even after a valid press.
    const bool click =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    setPressed(false);
    if (click)
        activate();
    else
        QWidget::mouseReleaseEvent(event);
}

void OpenSource::changeEvent(QEvent* event) {
    // A palette change can switch the scheme, and the inks are taken from the scheme.
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}
