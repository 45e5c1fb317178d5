/*
 * Draws the kit's popup menus through one shared proxy style and places them on screen. MenuLook
 * paints the rounded panel, the items, check marks, section headers and submenu chevrons, and sets
 * item sizes and margins; everything else goes to the base style. menuLook() creates the style
 * once and parents it to the application. ActionMenu applies the style and takes the colour scheme
 * of the widget it opens from. Its static helpers place the popup below an anchor, or above it
 * when there is more room there, and keep it inside the screen's available area minus
 * screenMargin.
 */
#include "ui/kit/ActionMenu.h"

#include "ui/kit/Ink.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace {

constexpr int itemHeight = 22;
constexpr int separatorHeight = 9;
// An item's width is checkColumn + text + trailing + chevronColumn, so a 100-pixel title gives a
// 148-wide item.
constexpr int checkColumn = 22; // the check mark's column before every title
constexpr int trailing = 14;    // after the title; the chevron of a submenu lies in it
constexpr int chevronColumn = 12;
constexpr int margin = 5; // between the menu's edge and its items
constexpr double highlightRadius = 5;

QColor background(Scheme scheme) {
    return scheme == Scheme::Dark ? QColor(44, 44, 46) : QColor(246, 246, 246);
}

// How the kit's menus draw themselves; everything else goes to the desktop's style.
class MenuLook : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_PanelMenu) {
            // The option's palette is the menu's own, set from the opener's scheme in the
            // constructor.
            const Scheme scheme = Ink::schemeOf(option->palette);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            // The half-pixel inset puts the 1-pixel outline on pixel centres, so it stays sharp.
            shape.addRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), ActionMenu::radius,
                                 ActionMenu::radius);
            painter->fillPath(shape, background(scheme));
            painter->setPen(QPen(Ink::primary(scheme, 0.14), 1));
            painter->drawPath(shape);
            painter->restore();
            return;
        }
        // The panel already carries the outline, so no frame is drawn.
        if (element == PE_FrameMenu)
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        // Nothing is painted over the panel's rounded fill in the margins or the empty area.
        if (element == CE_MenuEmptyArea || element == CE_MenuVMargin || element == CE_MenuHMargin)
            return;
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuItem || !item) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        drawItem(*item, painter);
        painter->restore();
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type != CT_MenuItem || !item)
            return QProxyStyle::sizeFromContents(type, option, contents, widget);
        // A plain separator is a 9-pixel line; a titled separator falls through and is sized like
        // an item, in the demi-bold header font.
        if (item->menuItemType == QStyleOptionMenuItem::Separator && item->text.isEmpty())
            return {checkColumn, separatorHeight};
        const QFont font = fontFor(*item);
        // Only the text before a tab is measured and drawn, so shortcut text after a tab takes no
        // space.
        const int text = QFontMetrics(font).horizontalAdvance(item->text.section(QLatin1Char('\t'), 0, 0));
        return {checkColumn + text + trailing + chevronColumn, itemHeight};
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return margin;
        case PM_MenuPanelWidth:
        case PM_MenuDesktopFrameWidth:
            return 0;
        case PM_SubMenuOverlap:
            return -margin;
        case PM_SmallIconSize:
            // A zero icon size keeps the base style from reserving an icon column.
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        // Disabled items are not highlighted as active; drawItem also draws the highlight only for
        // enabled items.
        if (hint == SH_Menu_AllowActiveAndDisabled)
            return 0;
        if (hint == SH_Menu_MouseTracking || hint == SH_Menu_SpaceActivatesItem)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }

private:
    static QFont fontFor(const QStyleOptionMenuItem& item) {
        if (item.menuItemType == QStyleOptionMenuItem::Separator)
            return Type::font(TextStyle::Subheadline, QFont::DemiBold);
        return Type::font(TextStyle::Body);
    }

    static void drawItem(const QStyleOptionMenuItem& item, QPainter* painter) {
        const Scheme scheme = Ink::schemeOf(item.palette);
        const QRectF rect(item.rect);
        if (item.menuItemType == QStyleOptionMenuItem::Separator) {
            if (item.text.isEmpty()) {
                // A hairline across the items, clear of the rounded highlight's ends.
                const double y = rect.center().y();
                painter->setPen(QPen(Ink::primary(scheme, 0.14), 1));
                painter->drawLine(QPointF(rect.left() + 6, y), QPointF(rect.right() - 6, y));
                return;
            }
            // A section: its title as a small header over the items that follow.
            painter->setFont(fontFor(item));
            painter->setPen(Ink::color(InkLevel::Secondary, scheme));
            painter->drawText(rect.adjusted(checkColumn, 0, -trailing, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              item.text);
            return;
        }
        const bool enabled = item.state & QStyle::State_Enabled;
        const bool selected = enabled && (item.state & QStyle::State_Selected);
        if (selected) {
            QPainterPath highlight;
            highlight.addRoundedRect(rect, highlightRadius, highlightRadius);
            painter->fillPath(highlight, Ink::primary(scheme, 0.12));
        }
        const QColor ink = Ink::color(enabled ? InkLevel::Primary : InkLevel::Tertiary, scheme);
        // The check mark is a 10-pixel square, 7 in from the left, inside checkColumn.
        if (item.checkType != QStyleOptionMenuItem::NotCheckable && item.checked)
            Symbols::paint(*painter, QRectF(rect.left() + 7, rect.center().y() - 5, 10, 10),
                           QStringLiteral("checkmark"), ink);
        painter->setFont(fontFor(item));
        painter->setPen(ink);
        painter->drawText(rect.adjusted(checkColumn, 0, -trailing, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          item.text.section(QLatin1Char('\t'), 0, 0));
        if (item.menuItemType == QStyleOptionMenuItem::SubMenu)
            Symbols::paint(*painter, QRectF(rect.right() - chevronColumn - 2, rect.center().y() - 4, 8, 8),
                           QStringLiteral("chevron.right"), Ink::color(InkLevel::Secondary, scheme));
    }
};

QStyle* menuLook() {
    // A QPointer makes the next call build a new style if the application deleted the old one.
    static QPointer<QStyle> look;
    if (!look) {
        Symbols::ensureResources();
        look = new MenuLook;
        look->setParent(qApp);
    }
    return look;
}

} // namespace

ActionMenu::ActionMenu(QWidget* parent) : QMenu(parent) {
    setStyle(menuLook());
    setFont(Type::font(TextStyle::Body));
    // The scheme of the panel it opens from; a window does not take its parent's palette.
    setPalette(Ink::palette(parent ? Ink::scheme(parent) : Ink::schemeOf(QApplication::palette())));
    setAttribute(Qt::WA_TranslucentBackground, false);
    setSeparatorsCollapsible(true);
}

ActionMenu* ActionMenu::addSubmenu(const QString& title) {
    auto* submenu = new ActionMenu(this);
    submenu->setTitle(title);
    addMenu(submenu);
    return submenu;
}

QPoint ActionMenu::keptOnScreen(QPoint wanted, QSize size, const QRect& screen) {
    const QRect free = screen.adjusted(screenMargin, screenMargin, -screenMargin, -screenMargin);
    // Clamps each axis into the inset area. The max is applied last, so a menu larger than the
    // area keeps its left or top edge inside. With a free area of 0 to 999 and a 200-wide menu, a
    // wanted x of 900 becomes 800.
    const int x = std::max(free.left(), std::min(wanted.x(), free.right() + 1 - size.width()));
    const int y = std::max(free.top(), std::min(wanted.y(), free.bottom() + 1 - size.height()));
    return {x, y};
}

int ActionMenu::besideAnchor(const QRect& anchor, int height, int distance, const QRect& screen) {
    const int below = anchor.bottom() + 1 + distance;
    const int roomBelow = screen.bottom() + 1 - screenMargin - below;
    const int roomAbove = anchor.top() - distance - (screen.top() + screenMargin);
    // Below is used when the menu fits there or when there is at least as much room below as
    // above. A 300-tall menu with 200 below and 500 above opens above, with its bottom distance
    // above the anchor.
    if (height <= roomBelow || roomBelow >= roomAbove)
        return below;
    return anchor.top() - distance - height;
}

QPoint ActionMenu::belowAnchor(const QRect& anchor, QSize size, const QRect& screen) {
    // The menu's right edge lines up with the anchor's right edge.
    const QPoint wanted(anchor.right() + 1 - size.width(), besideAnchor(anchor, size.height(), gap, screen));
    return keptOnScreen(wanted, size, screen);
}

QPoint ActionMenu::atPoint(const QPoint& global, QSize size, const QRect& screen) {
    // A zero-size anchor at the point with no distance: the menu's top sits at the point, or its
    // bottom when it flips above.
    const QPoint wanted(global.x(), besideAnchor(QRect(global, QSize(0, 0)), size.height(), 0, screen));
    return keptOnScreen(wanted, size, screen);
}

QRect ActionMenu::screenArea(const QPoint& at) {
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // When no screen exists, a 4000-pixel square centred on the point stands in for the screen.
    return screen ? screen->availableGeometry() : QRect(at - QPoint(2000, 2000), QSize(4000, 4000));
}

void ActionMenu::popupBelow(const QWidget* anchor) {
    // Polishing first lets sizeHint use MenuLook's metrics and font before the position is worked
    // out.
    ensurePolished();
    const QRect global(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    popup(belowAnchor(global, sizeHint(), screenArea(global.center())));
}

void ActionMenu::popupAt(const QPoint& global) {
    ensurePolished();
    popup(atPoint(global, sizeHint(), screenArea(global)));
}

void ActionMenu::resizeEvent(QResizeEvent* event) {
    QMenu::resizeEvent(event);
    // The corners outside the rounded shape are cut away, with or without a compositor.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    // The mask uses the same radius as the painted panel, so the area outside the rounded shape is
    // cut away.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}
