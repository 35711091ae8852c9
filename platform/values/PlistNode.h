#pragma once

#include <plist/plist.h>
#include <utility>

namespace platform {

// Owns one libplist tree and frees it when it goes out of scope. Used by the property-list and
// keyed-archive code only; nothing outside this folder sees libplist.
class PlistNode {
public:
    PlistNode() = default;
    explicit PlistNode(plist_t node)
        : m_node(node)
    {
    }
    ~PlistNode()
    {
        if (m_node)
            plist_free(m_node);
    }
    PlistNode(PlistNode&& other)
        : m_node(std::exchange(other.m_node, nullptr))
    {
    }
    PlistNode& operator=(PlistNode&& other)
    {
        if (this != &other) {
            if (m_node)
                plist_free(m_node);
            m_node = std::exchange(other.m_node, nullptr);
        }
        return *this;
    }
    PlistNode(const PlistNode&) = delete;
    PlistNode& operator=(const PlistNode&) = delete;

    plist_t get() const { return m_node; }
    plist_t release() { return std::exchange(m_node, nullptr); }
    explicit operator bool() const { return m_node; }

private:
    plist_t m_node { nullptr };
};

} // namespace platform
