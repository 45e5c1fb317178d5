/*
 * A rounded, lightly filled warning banner: a warning mark, a word-wrapped message and a dismiss
 * button side by side, with an empty controls_ layout between the message and the button. Clicking
 * the button runs the callback given at construction, if there is one. The message can be read and
 * replaced later through the label.
 */
#include "ui/rooms/BannerFrame.h"

#include "ui/kit/Ink.h"
#include "ui/kit/OutsetItem.h"
#include "ui/kit/SymbolButton.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyle.h"
#include "ui/rooms/InkLabel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The dismiss symbol's side, also used to centre that symbol on the message's first line.
constexpr int glyph = 9;
// Serves as both the button's hover padding and its layout outset, so the two must stay equal.
constexpr int dismissPadding = 4;

// The warning symbol, painted at the text's first line.
class WarningMark : public QWidget {
public:
    explicit WarningMark(QWidget* parent) : QWidget(parent) { setFixedSize(12, 12); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        Symbols::paint(painter, QRectF(rect()), QStringLiteral("exclamationmark.circle"),
                       Ink::primary(Ink::scheme(this), 0.75));
    }
};

} // namespace

BannerFrame::BannerFrame(const QString& text, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(8);
    layout->addWidget(new WarningMark(this), 0, Qt::AlignTop);
    label_ = new InkLabel(text, TextStyle::Caption, 0.9, this);
    label_->setObjectName(QStringLiteral("message"));
    label_->setWordWrap(true);
    layout->addWidget(label_, 1, Qt::AlignTop);
    // Left empty here; it sits between the message and the dismiss column.
    controls_ = new QHBoxLayout;
    controls_->setSpacing(8);
    layout->addLayout(controls_);
    auto* dismiss = new SymbolButton(QStringLiteral("xmark"), QSizeF(glyph, glyph), this);
    dismiss->setObjectName(QStringLiteral("dismiss"));
    dismiss->setHover({.tooltip = std::nullopt,
                       .alignment = Qt::AlignHCenter,
                       .padding = dismissPadding,
                       .shape = HoverShape::Circle,
                       .rest = InkLevel::Secondary,
                       .chrome = true,
                       .enabled = true,
                       .above = false});
    // An empty onDismiss is skipped, so the button then does nothing.
    connect(dismiss, &QAbstractButton::clicked, this, [onDismiss = std::move(onDismiss)] {
        if (onDismiss)
            onDismiss();
    });
    // The button's hover padding reaches beyond the text's line instead of making the banner
    // taller; its glyph sits on the middle of the first line.
    auto* dismissColumn = new QVBoxLayout;
    // Worked example: a 16-point line gives a top margin of (16 − 9) / 2 = 3, and integer division
    // also gives 3 for 15. A line shorter than the glyph is clamped to 0.
    const int line = static_cast<int>(std::ceil(QFontMetricsF(label_->font()).height()));
    dismissColumn->setContentsMargins(0, std::max(0, (line - glyph) / 2), 0, 0);
    const QMargins reach(dismissPadding, dismissPadding, dismissPadding, dismissPadding);
    OutsetItem::add(dismissColumn, dismiss, reach);
    // The stretch keeps the button at the top when the message wraps onto more lines.
    dismissColumn->addStretch(1);
    layout->addLayout(dismissColumn);
}

void BannerFrame::paintEvent(QPaintEvent*) {
    Ink::fillRounded(this, 0.08, 10);
}

QString BannerFrame::text() const {
    return label_->text();
}

void BannerFrame::setText(const QString& text) {
    label_->setText(text);
}
