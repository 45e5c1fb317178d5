#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>

class QPainter;
class QRectF;

// Blits that stay on the painting thread. The raster engine hands every blend of 96 rows or
// more to its thread pool; at a panel's frame rate, waking those threads costs the main thread
// more than blending the rows itself (in profiles of the open panel the hand-offs were a third
// of each frame). These blit in bands of fewer rows, which the engine blends on the spot; the
// pixels come out the same.
namespace RowBlit {
// Rows per band: well under what the engine hands off.
constexpr int band = 64;
// `image` (at its own device pixel ratio) with its top left at `at`, or only `source` (in the
// image's pixels) of it, placed where it lies in the image. Under a scaling or rotating
// transform it is drawn whole: bands sampled apart would show their seams.
void draw(QPainter& painter, const QPointF& at, const QImage& image, QRect source = {});
// `target` moved to whole device pixels of `painter` (under a translation at most): a picture
// of its size drawn there is copied as it is, where anywhere between pixels the painter
// resamples it along antialiased edges.
QRectF aligned(const QPainter& painter, const QRectF& target);
} // namespace RowBlit
