#pragma once

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace platform {

// An open file or folder descriptor, closed when its holder goes. Closing leaves errno as it was, so
// that a caller still reads the error of the call that failed after the holders of its scope went.
class UniqueFileDescriptor {
public:
    UniqueFileDescriptor() = default;
    explicit UniqueFileDescriptor(int descriptor)
        : m_descriptor(descriptor)
    {
    }
    UniqueFileDescriptor(UniqueFileDescriptor&& other) noexcept
        : m_descriptor(other.release())
    {
    }
    UniqueFileDescriptor& operator=(UniqueFileDescriptor&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueFileDescriptor(const UniqueFileDescriptor&) = delete;
    UniqueFileDescriptor& operator=(const UniqueFileDescriptor&) = delete;
    ~UniqueFileDescriptor() { reset(); }

    void reset(int descriptor = -1)
    {
        if (m_descriptor >= 0) {
            int error = errno;
            ::close(m_descriptor);
            errno = error;
        }
        m_descriptor = descriptor;
    }
    int release() { return std::exchange(m_descriptor, -1); }
    int get() const { return m_descriptor; }
    explicit operator bool() const { return m_descriptor >= 0; }

private:
    int m_descriptor { -1 };
};

} // namespace platform
