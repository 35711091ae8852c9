#pragma once

#include <memory>
#include <mutex>

namespace platform {

// The ICU object behind a formatter: made on first use from the formatter's settings, made again
// after they change, and used under a lock, because an ICU formatter must not be used by two
// threads at once. A copied or moved formatter makes its own.
template <typename T> class ICUFormatCache {
public:
    ICUFormatCache() = default;
    ICUFormatCache(const ICUFormatCache&) { }
    ICUFormatCache(ICUFormatCache&&) noexcept { }
    ICUFormatCache& operator=(const ICUFormatCache&)
    {
        invalidate();
        return *this;
    }
    ICUFormatCache& operator=(ICUFormatCache&&) noexcept
    {
        invalidate();
        return *this;
    }

    void invalidate()
    {
        std::lock_guard lock(m_lock);
        m_object.reset();
        m_isMade = false;
    }

    // Calls `use` with the object, or with null when `make` could not make one, under the lock.
    template <typename Make, typename Use> auto use(Make&& make, Use&& use)
    {
        std::lock_guard lock(m_lock);
        if (!m_isMade) {
            m_isMade = true;
            m_object = make();
        }
        return use(m_object.get());
    }

private:
    std::mutex m_lock;
    std::unique_ptr<T> m_object;
    bool m_isMade { false };
};

} // namespace platform
