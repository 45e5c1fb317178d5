#include "ui/onboarding/Ripples.h"

#include "ui/onboarding/Pillow.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Ripples {

namespace {
// The pillow of side 1 centred on the origin, as a fine polyline with the length walked to each
// of its points, measured once: every dot is then one search and one blend.
struct Outline {
    QPolygonF points;
    std::vector<double> walked;
};

const Outline& unitOutline() {
    static const Outline outline = [] {
        constexpr double scale = 1000; // flattened at this size, so that the polyline is fine
        Outline o;
        const QPolygonF big =
            Pillow::path(QRectF(-scale / 2, -scale / 2, scale, scale)).toSubpathPolygons().value(0);
        o.points.reserve(big.size());
        o.walked.reserve(size_t(big.size()));
        double length = 0;
        for (qsizetype i = 0; i < big.size(); ++i) {
            if (i > 0)
                length += QLineF(big.at(i - 1), big.at(i)).length() / scale;
            o.points.append(big.at(i) / scale);
            o.walked.push_back(length);
        }
        return o;
    }();
    return outline;
}
} // namespace

double progress(int i, double t) {
    const double x = double(i) / count + std::fmod(t / period, 1.0);
    return x - std::floor(x);
}

double side(double p, double markSize) {
    const double e = p <= 0 ? 0 : 1 - std::pow(1 - p, 3);
    return (1 + 2.6 * e) * markSize;
}

int dotCount(double s) {
    return std::max(12, int(std::round(s * 3.5 / 4.5)));
}

double opacity(double p) {
    return 1.8 * 0.28 * (1 - p) * (1 - p);
}

QPointF pointAt(const QPointF& centre, double s, double fraction) {
    const Outline& o = unitOutline();
    const double target = std::clamp(fraction, 0.0, 1.0) * o.walked.back();
    const auto hit = std::lower_bound(o.walked.begin(), o.walked.end(), target);
    const auto index = std::clamp<qsizetype>(hit - o.walked.begin(), 1, o.points.size() - 1);
    const double before = o.walked[size_t(index - 1)];
    const double span = o.walked[size_t(index)] - before;
    const double k = span > 0 ? (target - before) / span : 0;
    const QPointF p = o.points.at(index - 1) + (o.points.at(index) - o.points.at(index - 1)) * k;
    return centre + p * s;
}

void addDots(QPainterPath& path, const QPointF& centre, double s) {
    const int n = dotCount(s);
    const double r = dotDiameter / 2;
    for (int j = 0; j < n; ++j)
        path.addEllipse(pointAt(centre, s, (j + 0.5) / n), r, r);
}

} // namespace Ripples
