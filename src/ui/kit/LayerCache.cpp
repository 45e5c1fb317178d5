/*
 * Keeps a painted layer in an offscreen image and repaints it only when its size, the painter's
 * device pixel ratio or the caller's key changes; otherwise each draw just blits the stored image
 * through RowBlit. The draw overloads differ in their key: a colour, or a LayerKey compared with
 * ==. drawFrame blits only the border strips. All of them go through render, which reuses the
 * image while its pixel size and ratio match. A property set on a root widget marks a translucent
 * ground, which keepsText looks for up the parent chain.
 */
#include "ui/kit/LayerCache.h"

#include "core/RenderMode.h"
#include "ui/kit/RowBlit.h"
#include "ui/kit/Symbols.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {
constexpr char translucentGround[] = "translucentGround";
} // namespace

void LayerCache::setTranslucentGround(QWidget* root, bool translucent) {
    root->setProperty(translucentGround, translucent);
}

bool LayerCache::keepsText(const QWidget* widget) {
    // A still is drawn on an opaque surface.
    if (RenderMode::active())
        return false;
    // The walk stops at the first window, so a mark on a widget outside that window is never
    // reached.
    for (; widget; widget = widget->parentWidget()) {
        if (widget->property(translucentGround).toBool())
            return true;
        if (widget->isWindow())
            break;
    }
    return false;
}

void LayerCache::draw(QPainter& painter, const QSizeF& size, QRgb key,
                      const std::function<void(QPainter&)>& paint) {
    const double ratio = Symbols::targetRatio(painter);
    if (image_.isNull() || size != size_ || ratio != ratio_ || key != key_) {
        render(ratio, size, paint);
        key_ = key;
    }
    RowBlit::draw(painter, QPointF(0, 0), image_);
}

void LayerCache::draw(QPainter& painter, const QSizeF& size, const LayerKey& key,
                      const std::function<void(QPainter&)>& paint) {
    // Under a scaling or rotating transform the layer is painted straight through each time, since
    // a cached image would be resampled. The cache is left as it was.
    if (painter.transform().type() > QTransform::TxTranslate) {
        painter.save();
        paint(painter);
        painter.restore();
        return;
    }
    const double ratio = Symbols::targetRatio(painter);
    if (image_.isNull() || size != size_ || ratio != ratio_ || !(key == layerKey_)) {
        render(ratio, size, paint);
        layerKey_ = key;
    }
    RowBlit::draw(painter, QPointF(0, 0), image_);
}

void LayerCache::drawFrame(QPainter& painter, const QSizeF& size, QRgb key, double edge, double corner,
                           const std::function<void(QPainter&)>& paint) {
    const double ratio = Symbols::targetRatio(painter);
    if (image_.isNull() || size != size_ || ratio != ratio_ || key != key_) {
        render(ratio, size, paint);
        key_ = key;
    }
    const double w = size.width(), h = size.height();
    // When the frame is too small to leave a middle between its strips, the whole image is drawn.
    // For example, h 20 with corner 12 gives 20 <= 24.
    if (h <= 2 * corner || w <= 2 * edge) {
        RowBlit::draw(painter, QPointF(0, 0), image_);
        return;
    }
    const double middle = h - 2 * corner;
    // With w 100, h 60, edge 2 and corner 12, the strips are top (0,0,100,12), bottom
    // (0,48,100,12), left (0,12,2,36) and right (98,12,2,36). The middle is never blitted.
    const QRectF parts[] = {QRectF(0, 0, w, std::min(corner, h)),
                            QRectF(0, h - std::min(corner, h), w, std::min(corner, h)),
                            QRectF(0, corner, edge, middle), QRectF(w - edge, corner, edge, middle)};
    for (const QRectF& part : parts) {
        // Logical strips become device pixels, grown outward to whole pixels and clipped to the
        // image. At ratio 2 the left strip above becomes (0,24,4,72).
        const QRect pixels =
            QRectF(part.topLeft() * ratio, part.size() * ratio).toAlignedRect() & image_.rect();
        if (!pixels.isEmpty())
            RowBlit::draw(painter, QPointF(0, 0), image_, pixels);
    }
}

void LayerCache::render(double ratio, const QSizeF& size, const std::function<void(QPainter&)>& paint) {
    // Rounded up so that no partial pixel is lost. For example, a width of 100.3 at ratio 1.5
    // gives ceil(150.45), which is 151.
    const QSize device(static_cast<int>(std::ceil(size.width() * ratio)),
                       static_cast<int>(std::ceil(size.height() * ratio)));
    if (image_.size() != device || image_.devicePixelRatio() != ratio) {
        image_ = QImage(device, QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(ratio);
    }
    // The reused image still holds the previous layer, so it is cleared before painting.
    image_.fill(Qt::transparent);
    QPainter layer(&image_);
    layer.setRenderHint(QPainter::Antialiasing);
    paint(layer);
    // Only size and ratio are stored here. Each caller stores its own key after render returns.
    size_ = size;
    ratio_ = ratio;
}
