#pragma once

#include "ui/kit/Blur.h"
#include "ui/kit/Symbols.h"

#include <QImage>
#include <QPainter>
#include <QRectF>

#include <cmath>

// Draws what `paint` draws inside `area` into a layer of its own, padded by three times
// `sigma` so that the blur is not cut, blurs it by `sigma` points and draws it at `opacity`.
// The layer has the target's device pixel ratio, so the blur looks alike at every ratio.
template <typename Paint>
void paintBlurred(QPainter& painter, const QRectF& area, double sigma, double opacity, Paint paint) {
    const double ratio = Symbols::targetRatio(painter);
    const double room = std::ceil(3 * sigma);
    const QRectF padded = area.adjusted(-room, -room, room, room);
    QImage layer((padded.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter inner(&layer);
        inner.setRenderHint(QPainter::Antialiasing);
        inner.translate(-padded.topLeft());
        paint(inner);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(padded.topLeft(), Blur::gaussian(layer, sigma * ratio));
    painter.restore();
}
