/*
 * Draws a filled disc in the given colour into an offscreen image at the painter's target pixel
 * ratio, erases three quadratic strokes from it, then draws the image into the box. The endpoints,
 * control points and stroke widths of the strokes are fractions of the box width.
 */
#include "ui/panel/SpotifyGlyph.h"

#include "ui/kit/Symbols.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

void SpotifyGlyph::paint(QPainter& painter, const QRectF& box, const QColor& color) {
    // The arcs are cut out of the disc in a layer of their own, so that they do not punch
    // through what lies beneath.
    const double ratio = Symbols::targetRatio(painter);
    // The image is in device pixels: an 11-point box at ratio 2 gives 22 × 22, and the pixel ratio
    // maps it back to 11 points.
    QImage layer((box.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        const double w = box.width();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // The disc's diameter is the box width, on both axes.
        p.drawEllipse(QRectF(0, 0, w, w));
        // With DestinationOut, whatever the pen covers loses its alpha, so only the stroke's
        // coverage counts, not its colour.
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        struct Arc {
            double x0, y0, cx, cy, x1, y1, width;
        };
        const Arc arcs[] = {
            {0.22, 0.36, 0.50, 0.24, 0.78, 0.40, 0.11},
            {0.27, 0.52, 0.50, 0.40, 0.73, 0.56, 0.09},
            {0.32, 0.67, 0.50, 0.55, 0.68, 0.71, 0.075},
        };
        p.setBrush(Qt::NoBrush);
        for (const Arc& arc : arcs) {
            // The width scales with the box; round caps give the strokes rounded ends.
            QPen pen(Qt::black, arc.width * w, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
            pen.setMiterLimit(10);
            p.setPen(pen);
            QPainterPath path(QPointF(arc.x0 * w, arc.y0 * w));
            path.quadTo(arc.cx * w, arc.cy * w, arc.x1 * w, arc.y1 * w);
            p.drawPath(path);
        }
    }
    painter.drawImage(box, layer);
}
