#include "platform/graphics/ShapeBlur.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {

namespace {

    // Division by the box's width, rounded to the nearest step, as a multiplication: exact for boxes
    // of up to 91 pixels, and at most one step off in rare sums of wider ones.
    struct BoxDivision {
        uint32_t multiplier;
        explicit BoxDivision(int width)
            : multiplier(
                static_cast<uint32_t>(((1u << 22) + static_cast<uint32_t>(width) - 1) / static_cast<uint32_t>(width)))
        {
        }
        uint8_t operator()(uint32_t sum) const { return static_cast<uint8_t>((sum * multiplier + (1u << 21)) >> 22); }
    };

    // One box pass along a line padded with `radius` transparent pixels before it and `radius + 1`
    // after it; `target` gets the line's `length` results at its own padding offset.
    // `quotients` holds the divided value of every sum the box can make.
    void boxPassOnPaddedLine(const uint8_t* padded, int length, int radius, const uint8_t* quotients, uint8_t* target)
    {
        uint32_t sum = 0;
        for (int i = 0; i < 2 * radius + 1; ++i)
            sum += padded[i];
        const uint8_t* leaving = padded;
        const uint8_t* entering = padded + 2 * radius + 1;
        for (int i = 0; i < length; ++i) {
            target[i] = quotients[sum];
            sum += entering[i];
            sum -= leaving[i];
        }
    }

    // One box pass down the columns, all columns at once, so rows are read in order. The sums are
    // kept apart from the planes (restrict), so the loops run on vectors.
    void boxPassDownColumns(const uint8_t* source, int sourceStride, int width, int height, int radius,
        const BoxDivision& divide, uint8_t* target, int targetStride, std::vector<uint32_t>& sumsOfColumns)
    {
        auto row = [](auto* plane, int stride, int y) { return plane + static_cast<size_t>(y) * stride; };
        uint32_t* __restrict sums = sumsOfColumns.data();
        const uint32_t multiplier = divide.multiplier;
        std::fill_n(sums, width, 0);
        for (int y = 0; y <= std::min(radius, height - 1); ++y) {
            const uint8_t* __restrict entering = row(source, sourceStride, y);
            for (int x = 0; x < width; ++x)
                sums[x] += entering[x];
        }
        for (int y = 0; y < height; ++y) {
            uint8_t* __restrict out = row(target, targetStride, y);
            const uint8_t* __restrict entering
                = y + radius + 1 < height ? row(source, sourceStride, y + radius + 1) : nullptr;
            const uint8_t* __restrict leaving = y - radius >= 0 ? row(source, sourceStride, y - radius) : nullptr;
            if (entering && leaving) {
                for (int x = 0; x < width; ++x) {
                    uint32_t sum = sums[x];
                    out[x] = static_cast<uint8_t>((sum * multiplier + (1u << 21)) >> 22);
                    sums[x] = sum + entering[x] - leaving[x];
                }
                continue;
            }
            for (int x = 0; x < width; ++x)
                out[x] = static_cast<uint8_t>((sums[x] * multiplier + (1u << 21)) >> 22);
            if (entering) {
                for (int x = 0; x < width; ++x)
                    sums[x] += entering[x];
            }
            if (leaving) {
                for (int x = 0; x < width; ++x)
                    sums[x] -= leaving[x];
            }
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
    BoxDivision divide(2 * radius + 1);
    // Along the rows: each row goes through its three passes in two padded line buffers whose
    // padding stays transparent; only the padding is cleared.
    size_t paddedLength = static_cast<size_t>(width) + 2 * radius + 1;
    // Along a row the sums come one after another; a table of their quotients is quicker there.
    std::vector<uint8_t> quotients(255 * static_cast<size_t>(2 * radius + 1) + 1);
    for (size_t sum = 0; sum < quotients.size(); ++sum)
        quotients[sum] = divide(static_cast<uint32_t>(sum));
    std::vector<uint8_t> first(paddedLength, 0);
    std::vector<uint8_t> second(paddedLength, 0);
    auto across = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        std::memcpy(first.data() + radius, source + static_cast<size_t>(y) * width, static_cast<size_t>(width));
        boxPassOnPaddedLine(first.data(), width, radius, quotients.data(), second.data() + radius);
        boxPassOnPaddedLine(second.data(), width, radius, quotients.data(), first.data() + radius);
        boxPassOnPaddedLine(
            first.data(), width, radius, quotients.data(), across.get() + static_cast<size_t>(y) * width);
    }
    // Down the columns: three passes between the target and the rows' result.
    std::vector<uint32_t> sums(static_cast<size_t>(width));
    boxPassDownColumns(across.get(), width, width, height, radius, divide, target, targetStride, sums);
    boxPassDownColumns(target, targetStride, width, height, radius, divide, across.get(), width, sums);
    boxPassDownColumns(across.get(), width, width, height, radius, divide, target, targetStride, sums);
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
