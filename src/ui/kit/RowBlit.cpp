/*
 * Draws images as a run of separate drawImage calls, each at most band rows tall. Under a scaling
 * or rotating transform, or for a small source, this is a single call. aligned snaps a target's
 * top left to whole device pixels.
 */
#include "ui/kit/RowBlit.h"

#include "ui/kit/Symbols.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

void RowBlit::draw(QPainter& painter, const QPointF& at, const QImage& image, QRect source) {
    // A null source means the whole image. Any other source is clipped to the image, and an empty
    // result draws nothing.
    source = source.isNull() ? image.rect() : source & image.rect();
    if (source.isEmpty())
        return;
    const double ratio = image.devicePixelRatio();
    const auto place = [&](const QRect& pixels) {
        // Image pixels are turned into logical units. At ratio 2, rows 64 to 127 land at at.y + 32
        // and are 32 tall.
        painter.drawImage(QRectF(at + QPointF(pixels.topLeft()) / ratio, QSizeF(pixels.size()) / ratio),
                          image, QRectF(pixels));
    };
    if (painter.transform().type() > QTransform::TxTranslate) {
        place(source);
        return;
    }
    for (int top = source.top(); top <= source.bottom(); top += band)
        place(QRect(source.left(), top, source.width(), std::min(band, source.bottom() + 1 - top)));
}

QRectF RowBlit::aligned(const QPainter& painter, const QRectF& target) {
    const QTransform& transform = painter.transform();
    if (transform.type() > QTransform::TxTranslate)
        return target;
    const double ratio = Symbols::targetRatio(painter);
    const QPointF device = transform.map(target.topLeft()) * ratio;
    // A device x of 10.4 snaps to 10, which moves the target 0.4/ratio to the left. Its size is
    // unchanged.
    const QPointF snapped(std::round(device.x()), std::round(device.y()));
    return QRectF(target.topLeft() + (snapped - device) / ratio, target.size());
}
