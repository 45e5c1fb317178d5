/*
 * Computes the panel's frame from the tray icon and the screen's usable area, placing it above the
 * icon when the icon's centre lies below the area's centre and under it otherwise.
 */
#include "app/PanelPlacement.h"

#include <algorithm>
#include <cmath>

namespace PanelPlacement {

namespace {
bool trayAtBottom(const QRect& anchor, const QRect& visible) {
    return anchor.center().y() > visible.center().y();
}
} // namespace

int heightLimit(const QRect& anchor, const QRect& visible) {
    // The room runs from the gap beside the icon to the inset at the far edge. With an area from 0
    // to 1000 and a 24-point icon at the top, it is 1000 - 8 - 30 = 962; the floor of 1 keeps a
    // crowded icon from giving a height below 1.
    const int room = trayAtBottom(anchor, visible) ? anchor.y() - iconGap - (visible.y() + sideInset)
                                                   : visible.y() + visible.height() - sideInset -
                                                         (anchor.y() + anchor.height() + iconGap);
    return std::max(room, 1);
}

QRect frame(QSize size, const QRect& anchor, const QRect& visible) {
    const int width = size.width();
    const int height = std::min(size.height(), heightLimit(anchor, visible));
    const int visibleRight = visible.x() + visible.width();
    const int centred = int(std::floor(anchor.x() + anchor.width() / 2.0 - width / 2.0));
    const int x = std::min(visibleRight - width - sideInset, std::max(centred, visible.x() + sideInset));
    const int anchorBottom = anchor.y() + anchor.height();
    const int y = trayAtBottom(anchor, visible) ? anchor.y() - iconGap - height : anchorBottom + iconGap;
    return {x, y, width, height};
}

} // namespace PanelPlacement
