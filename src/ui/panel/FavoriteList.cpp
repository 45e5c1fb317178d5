/*
 * Shows the household's first favourites as clickable rows and keeps them in step with the
 * household's favourites. Each change signal runs reconcile(), which compares the wanted prefix
 * with the listed one and, only when they differ, deletes every row and builds new ones while the
 * heading stays. Each row paints its own hover capsule and fading play glyph, and a click starts
 * its favourite on the group stored at the moment of the click. Rows are children of the list;
 * with a null household the list shows only its heading.
 */
#include "ui/panel/FavoriteList.h"

#include "core/Tasks.h"
#include "core/Texts.h"
#include "household/Household.h"
#include "ui/kit/Artwork.h"
#include "ui/kit/Ink.h"
#include "ui/kit/OutsetItem.h"
#include "ui/kit/PressableButton.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyle.h"
#include "ui/rooms/InkLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

namespace {

// Point sizes shared by every row: a 24-point cover, 8-point gaps, a 10-point glyph and 4 points
// of padding.
constexpr double coverEdge = 24;
constexpr double coverSpacing = 8;
constexpr double glyphEdge = 10;
constexpr int padding = 4;
constexpr double hoverFill = 0.07;

// One font is used both to measure and to draw the title, so the content size and the elision
// agree.
QFont titleFont() {
    return Type::font(TextStyle::Callout);
}

// One favourite: the cover, the title on one line and, at the right edge, the play glyph that
// fades in under the pointer together with a faint capsule behind the row.
class FavoriteRow : public PressableButton {
public:
    FavoriteRow(const Favorite& favorite, std::function<void()> action, QWidget* parent)
        : PressableButton(parent), favorite_(favorite) {
        setObjectName(QStringLiteral("favorite"));
        setText(favorite_.title);
        setAccessibleName(L(QStringLiteral("Abspielen")) + QStringLiteral(": ") + favorite_.title);
        HoverOptions options;
        options.shape = HoverShape::Capsule;
        options.rest = InkLevel::Primary;
        options.chrome = false;
        setHover(options);
        setContentsMargins(padding, padding, padding, padding);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const QFontMetricsF metrics(titleFont());
        // The natural width is cover, gap, title width rounded up, gap and glyph: a title 100.3
        // wide gives 24 + 8 + 101 + 8 + 10 = 151 by 24.
        setContentSize(QSizeF(coverEdge + coverSpacing +
                                  std::ceil(metrics.horizontalAdvance(favorite_.title)) + coverSpacing +
                                  glyphEdge,
                              coverEdge));
        cover_ = new Artwork(coverEdge, std::nullopt, this);
        // The cover lets mouse events through, so a click on it presses the row.
        cover_->setAttribute(Qt::WA_TransparentForMouseEvents);
        cover_->setUrl(favorite_.artURL);
        // Connected with the row as context, so the action goes away when the row is deleted.
        connect(this, &QAbstractButton::clicked, this, std::move(action));
    }

    // A long title is cut, never the row: the minimum leaves room for the cover and the glyph.
    QSize minimumSizeHint() const override {
        // That is 24 + 16 + 10 + 8 = 58 points wide.
        return {int(coverEdge + 2 * coverSpacing + glyphEdge) + 2 * padding, sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        PressableButton::resizeEvent(event);
        const QRect content = contentsRect();
        // The cover is centred vertically in the content rectangle.
        cover_->setGeometry(content.left(), content.top() + (content.height() - int(coverEdge)) / 2,
                            int(coverEdge), int(coverEdge));
    }

    void paintBackground(QPainter& painter) override {
        const double progress = hover() ? hover()->progress() : 0;
        if (progress <= 0)
            return;
        const QRectF r = QRectF(rect());
        painter.save();
        painter.setPen(Qt::NoPen);
        // The fill scales with hover progress, up to 7 % of the primary ink at full hover.
        painter.setBrush(Ink::primary(Ink::scheme(this), hoverFill * progress));
        // A radius of half the height gives a capsule.
        painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        painter.restore();
    }

    void paintContent(QPainter& painter, const QRectF& rect) override {
        const Scheme scheme = Ink::scheme(this);
        const QRectF glyph(rect.right() - glyphEdge, rect.center().y() - glyphEdge / 2, glyphEdge, glyphEdge);
        const double left = rect.left() + coverEdge + coverSpacing;
        // The title box runs from just after the cover to one gap before the glyph, and is clamped
        // at zero when the row is narrower than cover and glyph together.
        const QRectF titleBox(left, rect.top(), std::max(0.0, glyph.left() - coverSpacing - left),
                              rect.height());
        painter.setFont(titleFont());
        painter.setPen(Ink::color(InkLevel::Primary, scheme));
        const QString title =
            QFontMetricsF(titleFont()).elidedText(favorite_.title, Qt::ElideRight, titleBox.width());
        painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
        const double progress = hover() ? hover()->progress() : 0;
        if (progress <= 0)
            return;
        painter.save();
        painter.setOpacity(progress);
        Symbols::paint(painter, glyph, QStringLiteral("play.fill"), Ink::color(InkLevel::Secondary, scheme));
        painter.restore();
    }

private:
    Favorite favorite_;
    Artwork* cover_;
};

} // namespace

FavoriteList::FavoriteList(const SpeakerGroup& group, Household* household, QWidget* parent)
    : QWidget(parent), group_(group), household_(household) {
    column_ = new QVBoxLayout(this);
    // The content keeps 4 points from the list's sides, where the rows' capsules reach.
    column_->setContentsMargins(padding, 0, padding, 0);
    column_->setSpacing(2);
    auto* heading = new InkLabel(L(QStringLiteral("Favoriten")), TextStyle::Caption, InkLevel::Secondary,
                                 this, QFont::Medium);
    heading->setContentsMargins(0, 0, 0, padding);
    column_->addWidget(heading);
    // Without a household nothing is connected, and reconcile() lists no favourites.
    if (household_)
        connect(household_, &Household::favoritesChanged, this, &FavoriteList::reconcile);
    // Fills the rows at construction, before any change signal arrives.
    reconcile();
}

void FavoriteList::setGroup(const SpeakerGroup& group) {
    // Only the stored group changes; the rows need no rebuild, because each reads group_ when it
    // is clicked.
    group_ = group;
}

QList<QAbstractButton*> FavoriteList::rows() const {
    QList<QAbstractButton*> out;
    // Layout items that are not buttons are skipped.
    for (int i = 0; i < column_->count(); ++i)
        if (auto* row = qobject_cast<QAbstractButton*>(column_->itemAt(i)->widget()))
            out.append(row);
    return out;
}

void FavoriteList::reconcile() {
    // mid() takes at most four favourites, or fewer when fewer exist.
    const QList<Favorite> wanted = household_ ? household_->favorites().mid(0, shown) : QList<Favorite>();
    // An unchanged list leaves the existing rows, and their hover state, in place.
    if (wanted == listed_)
        return;
    listed_ = wanted;
    for (QAbstractButton* row : rows()) {
        column_->removeWidget(row);
        delete row;
    }
    for (const Favorite& favorite : listed_) {
        // The group is read at the click, so a row started after the tile moved on to another
        // group plays there, not on the group the row was made for.
        auto* row = new FavoriteRow(
            favorite,
            [this, favorite] {
                if (household_)
                    Tasks::detach(household_->play(favorite, group_), "favourite from the list");
            },
            this);
        OutsetItem::add(column_, row, QMargins(padding, 0, padding, 0));
        // A child added after its parent is shown stays hidden until it is shown itself.
        row->show();
    }
}
