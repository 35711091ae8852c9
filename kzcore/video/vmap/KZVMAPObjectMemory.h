#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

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
        auto place = alignedUp(m_next, alignment);
        if (!m_next || place + bytes > m_end) {
            addBlock(bytes + alignment);
            place = alignedUp(m_next, alignment);
        }
        m_next = place + bytes;
        // Objects are laid out one after the other, so the memory the objects of the next ads or so
        // will be written to is asked for now: a large document then does not wait on main memory at
        // each new object. Asking past the end of a block is harmless.
        for (size_t offset = 0; offset < bytes; offset += kCacheLine)
            __builtin_prefetch(reinterpret_cast<const void*>(place + kPrefetchDistance + offset), 1);
        return reinterpret_cast<void*>(place);
    }

private:
    static constexpr size_t kCacheLine = 64;
    static constexpr size_t kPrefetchDistance = 2048;
    // Blocks double from the first size up to the largest, so a small document takes little memory
    // and a large one not many blocks. The largest stays at a quarter of a megabyte: with blocks of a
    // megabyte, the heap gave the memory of a pod of 100k ads back to the system when the pod went and
    // took it afresh for the next one, some ten thousand page faults a document where a pod of 10k ads
    // took none; with the smaller blocks the next pod reuses the pages.
    static constexpr size_t kFirstBlock = 4 * 1024;
    static constexpr size_t kLargestBlock = 256 * 1024;

    static uintptr_t alignedUp(uintptr_t address, size_t alignment)
    {
        return (address + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
    }

    void addBlock(size_t atLeast)
    {
        m_blockSize = m_blocks.empty() ? kFirstBlock : std::min(m_blockSize * 2, kLargestBlock);
        size_t size = std::max(m_blockSize, atLeast);
        // Left uninitialised: every object made here initialises its own bytes.
        m_blocks.emplace_back(new std::byte[size]);
        m_next = reinterpret_cast<uintptr_t>(m_blocks.back().get());
        m_end = m_next + size;
    }

    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    size_t m_blockSize { 0 };
    uintptr_t m_next { 0 };
    uintptr_t m_end { 0 };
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
