#include "platform/graphics/ShapeBlur.h"

#include <algorithm>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace platform {

namespace {

    // Division of a box's sum by the box's width, rounded to the nearest step, as a multiplication by
    // a 22-bit reciprocal: (sum * ceil(2^22 / width) + 2^21) >> 22. Blurs have always been made with
    // it, so its rounding is kept to the bit, including the few sums of wide boxes it rounds a step up.
    // Two forms give the same quotients with 16-bit multiply-highs, eight to a vector.
    //
    // The narrow form, floor((sum + radius) * narrowMultiplier / 2^narrowShift), serves where the
    // 22-bit form rounds every sum to the nearest step: every box up to 91 pixels wide and many wider.
    // Either of the two is an exact fraction raised by numerator * excess / (width * 2^bits), where
    // excess is how far the rounded-up reciprocal times the width passes 2^bits. The 22-bit form's
    // fraction (2 * sum + width) / (2 * width) has an odd numerator, so it lies at least
    // 1 / (2 * width) below the next step, and every sum rounds to the nearest while
    // 2 * sum * excess < 2^22. The narrow form's (sum + radius) / width lies at least 1 / width below
    // it: it is exact while (sum + radius) * excess < 2^narrowShift.
    //
    // The wide form serves boxes from 65 pixels wide, whose 22-bit reciprocal fits in 16 bits: it is
    // the 22-bit form itself, as (high + 2^5) >> 6 with high the product's upper 16 bits, since the
    // lower 16 cannot carry into bit 22.
    struct BoxDivision {
        explicit BoxDivision(int radius)
        {
            const uint64_t width = 2 * static_cast<uint64_t>(radius) + 1;
            const uint64_t largestSum = 255 * width;
            multiplier = static_cast<uint32_t>(((uint64_t { 1 } << 22) + width - 1) / width);
            const uint64_t excess = multiplier * width - (uint64_t { 1 } << 22);
            const bool roundsToNearest = 2 * largestSum * excess < (uint64_t { 1 } << 22);

            // The largest shift whose reciprocal still fits in 16 bits, for the most precision.
            int shift = 16;
            while (((uint64_t { 1 } << (shift + 1)) + width - 1) / width <= 0xffff)
                ++shift;
            const uint64_t narrowReciprocal = ((uint64_t { 1 } << shift) + width - 1) / width;
            const uint64_t narrowExcess = narrowReciprocal * width - (uint64_t { 1 } << shift);
            const uint64_t largestNumerator = largestSum + static_cast<uint64_t>(radius);
            hasNarrowForm = roundsToNearest && largestNumerator <= 0xffff
                && largestNumerator * narrowExcess < (uint64_t { 1 } << shift);
            bias = static_cast<uint16_t>(radius);
            narrowMultiplier = static_cast<uint16_t>(narrowReciprocal);
            narrowShift = shift;
        }

        uint8_t operator()(uint32_t sum) const { return static_cast<uint8_t>((sum * multiplier + (1u << 21)) >> 22); }

        bool hasWideForm() const { return multiplier <= 0xffff; }

        uint32_t multiplier;
        bool hasNarrowForm;
        uint16_t bias;
        uint16_t narrowMultiplier;
        int narrowShift;
    };

    // A pass down the columns keeps a sum for every column: at most 255 times the box's width, which
    // is below 2^16 for every radius, so 16 bits hold it exactly even where a step wraps on the way.

    void addToColumnSums(uint16_t* __restrict sums, const uint8_t* __restrict row, int width)
    {
        int x = 0;
#ifdef __SSE2__
        const __m128i zero = _mm_setzero_si128();
        for (; x + 16 <= width; x += 16) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + x));
            __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + x + 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x), _mm_add_epi16(low, _mm_unpacklo_epi8(bytes, zero)));
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(sums + x + 8), _mm_add_epi16(high, _mm_unpackhi_epi8(bytes, zero)));
        }
#endif
        for (; x < width; ++x)
            sums[x] = static_cast<uint16_t>(sums[x] + row[x]);
    }

    // One row of a pass down the columns, a column at a time: `out` gets the quotients of the sums,
    // then the row leaving the box is taken out of them and the one entering added.
    void stepDownColumnsOneByOne(uint16_t* __restrict sums, const uint8_t* __restrict entering,
        const uint8_t* __restrict leaving, const BoxDivision& divide, uint8_t* __restrict out, int width)
    {
        for (int x = 0; x < width; ++x) {
            out[x] = divide(sums[x]);
            sums[x] = static_cast<uint16_t>(sums[x] + entering[x] - leaving[x]);
        }
    }

#ifdef __SSE2__
    // A box's division in its form for narrow boxes, eight quotients at a time.
    struct NarrowBoxDivision {
        explicit NarrowBoxDivision(const BoxDivision& divide)
            : bias(_mm_set1_epi16(static_cast<short>(divide.bias)))
            , multiplier(_mm_set1_epi16(static_cast<short>(divide.narrowMultiplier)))
            , shift(_mm_cvtsi32_si128(divide.narrowShift - 16))
        {
        }

        __m128i operator()(__m128i sums) const
        {
            return _mm_srl_epi16(_mm_mulhi_epu16(_mm_add_epi16(sums, bias), multiplier), shift);
        }

        __m128i bias;
        __m128i multiplier;
        __m128i shift;
    };

    // A box's division in its form for wide boxes, eight quotients at a time.
    struct WideBoxDivision {
        explicit WideBoxDivision(const BoxDivision& divide)
            : multiplier(_mm_set1_epi16(static_cast<short>(divide.multiplier)))
        {
        }

        __m128i operator()(__m128i sums) const
        {
            return _mm_srli_epi16(_mm_add_epi16(_mm_mulhi_epu16(sums, multiplier), _mm_set1_epi16(1 << 5)), 6);
        }

        __m128i multiplier;
    };

    // The same step for sixteen columns from `x`, whose sums are `low` and `high`, eight each: answers
    // their results and moves the sums on.
    template <typename Division>
    inline __m128i stepSixteenColumns(
        __m128i& low, __m128i& high, const uint8_t* entering, const uint8_t* leaving, const Division& divide, int x)
    {
        // Every quotient is at most 255, so packing saturates none.
        __m128i results = _mm_packus_epi16(divide(low), divide(high));
        const __m128i zero = _mm_setzero_si128();
        __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entering + x));
        __m128i out = _mm_loadu_si128(reinterpret_cast<const __m128i*>(leaving + x));
        low = _mm_sub_epi16(_mm_add_epi16(low, _mm_unpacklo_epi8(in, zero)), _mm_unpacklo_epi8(out, zero));
        high = _mm_sub_epi16(_mm_add_epi16(high, _mm_unpackhi_epi8(in, zero)), _mm_unpackhi_epi8(out, zero));
        return results;
    }

    // The step for a whole row, sixteen columns at a time. Where the width is no multiple of sixteen,
    // the last sixteen columns overlap the block before them: they are worked out from the sums as
    // they were before the row and stored after it, so the columns both cover get the same results
    // twice and no column is left to go one by one.
    template <typename Division>
    void stepDownColumns(uint16_t* __restrict sums, const uint8_t* __restrict entering,
        const uint8_t* __restrict leaving, const Division& divide, uint8_t* __restrict out, int width)
    {
        auto load = [sums](int x) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + x)); };
        auto store = [sums, out](int x, __m128i low, __m128i high, __m128i results) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), results);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x + 8), high);
        };
        const int last = width - 16;
        __m128i lastLow = load(last);
        __m128i lastHigh = load(last + 8);
        __m128i lastResults = stepSixteenColumns(lastLow, lastHigh, entering, leaving, divide, last);
        for (int x = 0; x < last; x += 16) {
            __m128i low = load(x);
            __m128i high = load(x + 8);
            __m128i results = stepSixteenColumns(low, high, entering, leaving, divide, x);
            store(x, low, high, results);
        }
        store(last, lastLow, lastHigh, lastResults);
    }
#endif

    // One box pass down the columns, all columns at once, so rows are read in order. Rows outside
    // the plane are transparent: `transparent` stands in for them. `sums` holds `width` values.
    void boxPassDownColumns(const uint8_t* source, size_t sourceStride, int width, int height, int radius,
        const BoxDivision& divide, uint8_t* target, size_t targetStride, uint16_t* sums, const uint8_t* transparent)
    {
        auto row = [](auto* plane, size_t stride, int y) { return plane + static_cast<size_t>(y) * stride; };
        auto eachRow = [&](auto step) {
            for (int y = 0; y < height; ++y) {
                const uint8_t* entering
                    = y + radius + 1 < height ? row(source, sourceStride, y + radius + 1) : transparent;
                const uint8_t* leaving = y - radius >= 0 ? row(source, sourceStride, y - radius) : transparent;
                step(entering, leaving, row(target, targetStride, y));
            }
        };
        // The sums start as those of the rows the first box covers.
        std::fill_n(sums, width, 0);
        for (int y = 0; y <= std::min(radius, height - 1); ++y)
            addToColumnSums(sums, row(source, sourceStride, y), width);
#ifdef __SSE2__
        auto inVectors = [&](const auto& vectorDivide) {
            eachRow([&](const uint8_t* entering, const uint8_t* leaving, uint8_t* out) {
                stepDownColumns(sums, entering, leaving, vectorDivide, out, width);
            });
        };
        if (width >= 16 && divide.hasNarrowForm)
            return inVectors(NarrowBoxDivision(divide));
        if (width >= 16 && divide.hasWideForm())
            return inVectors(WideBoxDivision(divide));
#endif
        eachRow([&](const uint8_t* entering, const uint8_t* leaving, uint8_t* out) {
            stepDownColumnsOneByOne(sums, entering, leaving, divide, out, width);
        });
    }

#ifdef __SSE2__
    // Sixteen rows of sixteen bytes turned about their diagonal. Interleaving the bytes of row i with
    // those of row i + 8 rotates each byte's four-bit row and column numbers, taken together, by one
    // bit; four rounds of it swap them.
    void transposeBlock(const uint8_t* source, size_t sourceStride, uint8_t* target, size_t targetStride)
    {
        // Unrolled whole, so that the rows live in registers rather than in the arrays.
        __m128i rows[16];
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i)
            rows[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * sourceStride));
#pragma GCC unroll 4
        for (int round = 0; round < 4; ++round) {
            __m128i mixed[16];
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i) {
                mixed[2 * i] = _mm_unpacklo_epi8(rows[i], rows[i + 8]);
                mixed[2 * i + 1] = _mm_unpackhi_epi8(rows[i], rows[i + 8]);
            }
#pragma GCC unroll 16
            for (int i = 0; i < 16; ++i)
                rows[i] = mixed[i];
        }
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i * targetStride), rows[i]);
    }
#endif

    // `target` gets the `width` by `height` plane turned about its diagonal: `height` bytes a row,
    // `width` rows, the source's rows as its columns.
    void transpose(
        const uint8_t* source, size_t sourceStride, int width, int height, uint8_t* target, size_t targetStride)
    {
#ifdef __SSE2__
        // In blocks of sixteen by sixteen. Where a side is no multiple of sixteen, its last block
        // overlaps the one before and turns some bytes a second time, to the same place.
        if (width >= 16 && height >= 16) {
            for (int blockY = 0; blockY < height; blockY += 16) {
                const size_t y = static_cast<size_t>(std::min(blockY, height - 16));
                for (int blockX = 0; blockX < width; blockX += 16) {
                    const size_t x = static_cast<size_t>(std::min(blockX, width - 16));
                    transposeBlock(
                        source + y * sourceStride + x, sourceStride, target + x * targetStride + y, targetStride);
                }
            }
            return;
        }
#endif
        for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
            for (size_t x = 0; x < static_cast<size_t>(width); ++x)
                target[x * targetStride + y] = source[y * sourceStride + x];
        }
    }

} // namespace

void blurAlphaPlane(const uint8_t* source, int width, int height, int radius, uint8_t* target, int targetStride)
{
    if (width <= 0 || height <= 0)
        return;
    radius = std::clamp(radius, 0, BlurredShapeCache::kLargestRadius);
    if (radius == 0) {
        for (int y = 0; y < height; ++y)
            std::memcpy(target + static_cast<size_t>(y) * targetStride, source + static_cast<size_t>(y) * width,
                static_cast<size_t>(width));
        return;
    }
    const BoxDivision divide(radius);
    const size_t planeSize = static_cast<size_t>(width) * height;
    auto first = std::make_unique_for_overwrite<uint8_t[]>(planeSize);
    auto second = std::make_unique_for_overwrite<uint8_t[]>(planeSize);
    std::vector<uint16_t> sums(static_cast<size_t>(std::max(width, height)));
    const std::vector<uint8_t> transparent(static_cast<size_t>(std::max(width, height)), 0);
    // Along the rows: the plane is turned so that its rows run down columns, where a pass moves along
    // many of them at once, and turned back after its three passes.
    auto downColumns
        = [&](const uint8_t* from, size_t fromStride, int columns, int rows, uint8_t* to, size_t toStride) {
              boxPassDownColumns(
                  from, fromStride, columns, rows, radius, divide, to, toStride, sums.data(), transparent.data());
          };
    const size_t turnedStride = static_cast<size_t>(height);
    transpose(source, static_cast<size_t>(width), width, height, first.get(), turnedStride);
    downColumns(first.get(), turnedStride, height, width, second.get(), turnedStride);
    downColumns(second.get(), turnedStride, height, width, first.get(), turnedStride);
    downColumns(first.get(), turnedStride, height, width, second.get(), turnedStride);
    transpose(second.get(), turnedStride, height, width, first.get(), static_cast<size_t>(width));
    // Down the columns: three passes between the target and a plane of the blur's own.
    const size_t stride = static_cast<size_t>(targetStride);
    downColumns(first.get(), static_cast<size_t>(width), width, height, target, stride);
    downColumns(target, stride, width, height, second.get(), static_cast<size_t>(width));
    downColumns(second.get(), static_cast<size_t>(width), width, height, target, stride);
}

size_t BlurredShape::byteCount() const
{
    return static_cast<size_t>(width) * height + static_cast<size_t>(stride) * height;
}

BlurredShapeCache::BlurredShapeCache(size_t byteLimit, size_t countLimit)
    : m_byteLimit(byteLimit)
    , m_countLimit(countLimit)
{
}

BlurredShapeCache& BlurredShapeCache::shared()
{
    // A screen's shadows, a few times over.
    static auto* cache = new BlurredShapeCache(16 << 20, 64);
    return *cache;
}

std::shared_ptr<const BlurredShape> BlurredShapeCache::findLocked(
    const uint8_t* shape, int width, int height, int radius)
{
    size_t shapeBytes = static_cast<size_t>(width) * height;
    for (auto it = m_shapes.begin(); it != m_shapes.end(); ++it) {
        const auto& kept = **it;
        if (kept.width == width && kept.height == height && kept.radius == radius
            && std::memcmp(kept.shape.get(), shape, shapeBytes) == 0) {
            m_shapes.splice(m_shapes.begin(), m_shapes, it);
            return m_shapes.front();
        }
    }
    return nullptr;
}

std::shared_ptr<const BlurredShape> BlurredShapeCache::blurredShape(
    std::unique_ptr<uint8_t[]> shape, int width, int height, int radius)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    radius = std::clamp(radius, 0, kLargestRadius);
    {
        std::lock_guard guard(m_mutex);
        if (auto kept = findLocked(shape.get(), width, height, radius))
            return kept;
    }
    auto made = std::make_shared<BlurredShape>();
    made->width = width;
    made->height = height;
    made->radius = radius;
    // Rows of an 8-bit surface start on four-byte boundaries.
    made->stride = (width + 3) & ~3;
    made->blurred = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(made->stride) * height);
    blurAlphaPlane(shape.get(), width, height, radius, made->blurred.get(), made->stride);
    made->shape = std::move(shape);

    std::lock_guard guard(m_mutex);
    ++m_blurs;
    // Another thread may have blurred the same shape while this one did; keep only the first.
    if (auto kept = findLocked(made->shape.get(), width, height, radius))
        return kept;
    size_t bytes = made->byteCount();
    if (bytes > m_byteLimit || m_countLimit == 0)
        return made;
    m_shapes.push_front(made);
    m_bytes += bytes;
    while (m_bytes > m_byteLimit || m_shapes.size() > m_countLimit) {
        m_bytes -= m_shapes.back()->byteCount();
        m_shapes.pop_back();
    }
    return made;
}

size_t BlurredShapeCache::byteCount() const
{
    std::lock_guard guard(m_mutex);
    return m_bytes;
}

size_t BlurredShapeCache::count() const
{
    std::lock_guard guard(m_mutex);
    return m_shapes.size();
}

size_t BlurredShapeCache::blurCount() const
{
    std::lock_guard guard(m_mutex);
    return m_blurs;
}

void BlurredShapeCache::removeAll()
{
    std::lock_guard guard(m_mutex);
    m_shapes.clear();
    m_bytes = 0;
}

} // namespace platform
