#pragma once

#include <cstddef>
#include <memory>
#include <memory_resource>

// The memory of the many small objects made from one VMAP document: its elements while it is read,
// then the entries of its ad timeline. Such objects are made one after the other and die together,
// so they are placed side by side in blocks that are given back all at once when the last of them
// is gone, instead of one heap block each: the objects of one ad share their cache lines, and a large
// pod costs neither a heap search per object nor a merge of free heap blocks per object when it goes.
//
// Each object made here keeps the memory alive through its allocator. Objects are made by one
// thread at a time; they may die on any thread, which gives back nothing until the last.
class KZVMAPObjectMemory : public std::enable_shared_from_this<KZVMAPObjectMemory> {
public:
    static std::shared_ptr<KZVMAPObjectMemory> create() { return std::make_shared<KZVMAPObjectMemory>(); }

    void* allocate(size_t bytes, size_t alignment)
    {
        auto* place = static_cast<char*>(m_blocks.allocate(bytes, alignment));
        // Objects are laid out one after the other, so the memory the objects of the next ads or so
        // will be written to is asked for now: a large document then does not wait on main memory at
        // each new object. Asking past the end of a block is harmless.
        for (size_t offset = 0; offset < bytes; offset += kCacheLine)
            __builtin_prefetch(place + kPrefetchDistance + offset, 1);
        return place;
    }

private:
    static constexpr size_t kCacheLine = 64;
    static constexpr size_t kPrefetchDistance = 2048;

    std::pmr::monotonic_buffer_resource m_blocks;
};

// Places objects made with `std::allocate_shared` in such a memory; freeing one gives nothing back
// before the whole memory goes.
template <typename T> class KZVMAPObjectAllocator {
public:
    using value_type = T;

    explicit KZVMAPObjectAllocator(std::shared_ptr<KZVMAPObjectMemory> memory)
        : m_memory(std::move(memory))
    {
    }
    template <typename U>
    KZVMAPObjectAllocator(const KZVMAPObjectAllocator<U>& other)
        : m_memory(other.memory())
    {
    }

    T* allocate(size_t count) { return static_cast<T*>(m_memory->allocate(count * sizeof(T), alignof(T))); }
    void deallocate(T*, size_t) noexcept { }

    const std::shared_ptr<KZVMAPObjectMemory>& memory() const { return m_memory; }
    template <typename U> bool operator==(const KZVMAPObjectAllocator<U>& other) const
    {
        return m_memory == other.memory();
    }

private:
    std::shared_ptr<KZVMAPObjectMemory> m_memory;
};
