/*
 * Sizes and paints the cap with KeyCap's helpers and face font; light_ supplies the fill and face
 * and repaints on change.
 */
#include "ui/rooms/HotKeyCap.h"

#include "ui/kit/Ink.h"

HotKeyCap::HotKeyCap(QWidget* parent) : PressableButton(parent) {}

QSizeF HotKeyCap::contentSize() const {
    return KeyCap::sizeFor(text(), KeyCap::faceFont(), std::nullopt);
}

void HotKeyCap::paintContent(QPainter& painter, const QRectF& rect) {
    KeyCap::paintText(painter, rect, text(), KeyCap::faceFont(), light_.fill(), light_.face(),
                      Ink::scheme(this));
}
