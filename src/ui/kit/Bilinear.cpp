#include "ui/kit/Bilinear.h"

#include <QImage>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Weights are in 1/128: a value times a weight pair stays within a signed 16-bit lane after the
// first pass (255 × 128), and the second pass's sums within 32 bits.
constexpr int whole = 128;

// Where an axis of `count` target pixels, from `start` on, samples a source of `size` pixels
// stretched over [begin, begin + length): the lower of the two source pixels and the weight
// (0 … 128) of the upper one.
struct Taps {
    std::vector<int> lower;
    std::vector<int> upper;
    std::vector<int16_t> weight;
};

Taps taps(int start, int count, double begin, double length, int size) {
    Taps t;
    t.lower.resize(static_cast<size_t>(count));
    t.upper.resize(static_cast<size_t>(count));
    t.weight.resize(static_cast<size_t>(count));
    const double k = size / length;
    for (int n = 0; n < count; ++n) {
        const double u = std::clamp((start + n + 0.5 - begin) * k - 0.5, 0.0, double(size - 1));
        const int lower = std::min(static_cast<int>(u), size - 1);
        const auto i = static_cast<size_t>(n);
        t.lower[i] = lower;
        t.upper[i] = std::min(lower + 1, size - 1);
        t.weight[i] = static_cast<int16_t>(std::lround((u - lower) * whole));
    }
    return t;
}

// Pixel centres at n + 0.5 within [begin, end): the first n and the count.
std::pair<int, int> covered(double begin, double end, int limit) {
    const int first = std::max(0, static_cast<int>(std::ceil(begin - 0.5)));
    const int last = std::min(limit, static_cast<int>(std::ceil(end - 0.5)));
    return {first, std::max(0, last - first)};
}

// One target row from two stretched source rows (`channels` values each, 128 × the channel):
// (top × (128 − w) + bottom × w) / 128², rounded.
void blendRows(uchar* out, const int16_t* top, const int16_t* bottom, size_t channels, int16_t w) {
    const int16_t rest = static_cast<int16_t>(whole - w);
    size_t c = 0;
#if defined(__SSE2__)
    const __m128i weights = _mm_set1_epi32(static_cast<int>((uint32_t(uint16_t(w)) << 16) | uint16_t(rest)));
    const __m128i half = _mm_set1_epi32(whole * whole / 2);
    const auto eight = [&](size_t at) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + at));
        const __m128i low =
            _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(t, b), weights), half), 14);
        const __m128i high =
            _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(t, b), weights), half), 14);
        return _mm_packs_epi32(low, high);
    };
    for (; c + 16 <= channels; c += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c), _mm_packus_epi16(eight(c), eight(c + 8)));
#endif
    for (; c < channels; ++c)
        out[c] = static_cast<uchar>((top[c] * rest + bottom[c] * w + whole * whole / 2) >> 14);
}

} // namespace

void Bilinear::scaleInto(QImage& out, const QRectF& target, const QImage& source) {
    if (out.isNull() || source.isNull() || target.isEmpty())
        return;
    // Plain names rather than structured bindings: the lambdas below capture them.
    const std::pair<int, int> columns = covered(target.left(), target.right(), out.width());
    const std::pair<int, int> lines = covered(target.top(), target.bottom(), out.height());
    const int x0 = columns.first;
    const int width = columns.second;
    const int y0 = lines.first;
    const int height = lines.second;
    if (width == 0 || height == 0)
        return;
    const Taps across = taps(x0, width, target.left(), target.width(), source.width());
    const Taps down = taps(y0, height, target.top(), target.height(), source.height());

    // A source row stretched across, four channels per target pixel, kept for the two source
    // rows the current target row lies between.
    const auto channels = static_cast<size_t>(width) * 4;
    std::vector<int16_t> rows[2] = {std::vector<int16_t>(channels), std::vector<int16_t>(channels)};
    int held[2] = {-1, -1};
    const auto stretch = [&](int sourceRow, std::vector<int16_t>& into) {
        const uchar* line = source.constScanLine(sourceRow);
        for (size_t n = 0; n < static_cast<size_t>(width); ++n) {
            const uchar* a = line + 4 * across.lower[n];
            const uchar* b = line + 4 * across.upper[n];
            const int wb = across.weight[n];
            const int wa = whole - wb;
            for (size_t c = 0; c < 4; ++c)
                into[4 * n + c] = static_cast<int16_t>(a[c] * wa + b[c] * wb);
        }
    };
    const auto row = [&](int sourceRow) -> const int16_t* {
        for (int i = 0; i < 2; ++i)
            if (held[i] == sourceRow)
                return rows[i].data();
        // Rows are asked for in rising order: the lower of the two held ones goes.
        const int slot = held[0] < held[1] ? 0 : 1;
        stretch(sourceRow, rows[slot]);
        held[slot] = sourceRow;
        return rows[slot].data();
    };
    for (int n = 0; n < height; ++n) {
        const auto i = static_cast<size_t>(n);
        const int16_t* top = row(down.lower[i]);
        const int16_t* bottom = row(down.upper[i]);
        blendRows(out.scanLine(y0 + n) + 4 * x0, top, bottom, channels, down.weight[i]);
    }
}
