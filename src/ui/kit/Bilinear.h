#pragma once

class QImage;
class QRectF;

// Bilinear scaling of premultiplied ARGB pictures, for blurred backdrops enlarged on every
// frame: a separable pass of our own costs a fraction of the painter's smooth transform.
namespace Bilinear {
// Replaces the pixels of `out` whose centres lie within `target` (in `out`'s pixels, device
// pixel ratio aside) by `source` stretched over `target`: each is sampled between the four
// nearest source pixel centres, the edge pixels held beyond the outermost centres. Both
// pictures are premultiplied ARGB32; pixels outside `target` stay as they are.
void scaleInto(QImage& out, const QRectF& target, const QImage& source);
} // namespace Bilinear
