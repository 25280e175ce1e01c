#pragma once
// Fixed-size blocks for unit tasks. Blocks are recycled through a free list that grows to the
// largest number of tasks alive at one time, so that the steady stream of tasks does not go to the
// general heap. Any thread may allocate and deallocate.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace tcv::units {

inline constexpr std::size_t task_block_size = 176;

class IPool {
public:
    virtual ~IPool() = default;
    virtual void *allocate() = 0;
    virtual void deallocate(void *block) noexcept = 0;
};

template <std::size_t BlockSize>
class Pool final : public IPool {
public:
    Pool() = default;
    Pool(const Pool &) = delete;
    Pool &operator=(const Pool &) = delete;

    // Every block must be back before the pool goes.
    ~Pool() override
    {
        for (void *block : m_freeList)
            std::free(block);
    }

    void *allocate() override
    {
        if (!m_empty.load(std::memory_order_acquire)) {
            std::lock_guard lock(m_mutex);
            if (!m_freeList.empty()) {
                void *block = m_freeList.back();
                m_freeList.pop_back();
                m_empty.store(m_freeList.empty(), std::memory_order_release);
                return block;
            }
        }
        void *block = std::malloc(BlockSize);
        if (!block)
            throw std::bad_alloc();
        m_heapBlocks.fetch_add(1, std::memory_order_relaxed);
        return block;
    }

    void deallocate(void *block) noexcept override
    {
        if (!block)
            return;
        std::lock_guard lock(m_mutex);
        try {
            m_freeList.push_back(block);
        } catch (const std::bad_alloc &) {
            std::free(block); // the list could not grow: give the block back to the heap instead
            return;
        }
        m_empty.store(false, std::memory_order_release);
    }

    // Blocks taken from the C heap so far: stays put once the pool is warm.
    std::size_t heapBlocks() const noexcept { return m_heapBlocks.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_empty{true};
    std::mutex m_mutex;
    std::vector<void *> m_freeList;
    std::atomic<std::size_t> m_heapBlocks{0};
};

using TaskPool = Pool<task_block_size>;

} // namespace tcv::units
