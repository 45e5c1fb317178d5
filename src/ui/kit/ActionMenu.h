#pragma once

#include <QMenu>

// The panel's pop-up menu: drawn in the kit's look in the scheme of the widget it opens from
// (Inter, the kit's check mark and submenu chevron, rounded corners, the panel's inks and a
// faint highlight), and placed so that it stays on screen with a margin.
//
// Takes: the widget it belongs to (its scheme). Menus hold ActionMenuItems, separators,
// sections (drawn as small headers) and submenus made with addSubmenu().
class ActionMenu : public QMenu {
    Q_OBJECT
public:
    static constexpr int radius = 8;
    static constexpr int screenMargin = 6; // kept free between a menu and the screen's edges
    static constexpr int gap = 4;          // between the anchor and a menu below or above it

    explicit ActionMenu(QWidget* parent = nullptr);

    // A submenu in the same look and scheme.
    ActionMenu* addSubmenu(const QString& title);

    // Opens below `anchor`, its right edge on the anchor's (the panel's controls sit at its
    // right), or above when there is no room below.
    void popupBelow(const QWidget* anchor);
    // Opens with its top-left corner at `global` (as a context menu does), moved on screen.
    void popupAt(const QPoint& global);

    // Where a menu of `size` goes when it wants `wanted` as its top-left corner inside the
    // free area `screen`: moved in by as much as it reaches beyond the area less the margin.
    static QPoint keptOnScreen(QPoint wanted, QSize size, const QRect& screen);
    // The top of a box `height` tall opened `distance` below `anchor` (global), or as far above
    // it when the free area has no room below and more above: a box opened from a control never
    // covers it for want of room.
    static int besideAnchor(const QRect& anchor, int height, int distance, const QRect& screen);
    // Below the anchor's rectangle (global), right edges aligned; above it when below does not fit.
    static QPoint belowAnchor(const QRect& anchor, QSize size, const QRect& screen);
    // At `global` as its top-left corner, or with its bottom there when below does not fit.
    static QPoint atPoint(const QPoint& global, QSize size, const QRect& screen);
    // The usable area of the screen showing `at`.
    static QRect screenArea(const QPoint& at);

protected:
    void resizeEvent(QResizeEvent* event) override;
};
