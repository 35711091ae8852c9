#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

namespace platform {

// Blurs an 8-bit alpha plane of `width` by `height` (rows `width` bytes apart) with three box passes
// of `radius` pixels each way, which come close to a Gaussian blur of about half that standard
// deviation. Pixels outside the plane count as transparent. Every pass rounds to the nearest step,
// so the result is exact in integers. `target` rows are `targetStride` bytes apart.
void blurAlphaPlane(const uint8_t* source, int width, int height, int radius, uint8_t* target, int targetStride);

// A shape's alpha and its blurred copy, laid out as an 8-bit surface.
struct BlurredShape {
    int width { 0 };
    int height { 0 };
    int radius { 0 };
    int stride { 0 };
    // The shape, `width` bytes a row, to tell whether a later shape is the same one.
    std::unique_ptr<uint8_t[]> shape;
    // The blurred alpha, `stride` bytes a row.
    std::unique_ptr<uint8_t[]> blurred;

    size_t byteCount() const;
};

// The shadows of recent shapes, blurred once: a layer drawn again with the same shape (its size,
// path and everything it paints) and radius finds its blur here. The colour is applied when the
// shadow is painted, so it is not part of what is kept. Bounded by bytes and by count; the least
// recently used shape leaves first. Safe to use from several threads.
class BlurredShapeCache {
public:
    BlurredShapeCache(size_t byteLimit, size_t countLimit);

    static BlurredShapeCache& shared();

    // The blur of the shape (`width` bytes a row), from the cache or made now and kept.
    std::shared_ptr<const BlurredShape> blurredShape(
        std::unique_ptr<uint8_t[]> shape, int width, int height, int radius);

    size_t byteCount() const;
    size_t count() const;
    // How many blurs were made rather than found.
    size_t blurCount() const;
    void removeAll();

    static constexpr int kLargestRadius = 127;

private:
    // The kept blur of an equal shape, moved to the front; called with `m_mutex` held.
    std::shared_ptr<const BlurredShape> findLocked(const uint8_t* shape, int width, int height, int radius);

    mutable std::mutex m_mutex;
    std::list<std::shared_ptr<const BlurredShape>> m_shapes; // most recently used first
    size_t m_bytes { 0 };
    size_t m_blurs { 0 };
    size_t m_byteLimit;
    size_t m_countLimit;
};

} // namespace platform
