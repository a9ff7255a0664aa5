#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// A fixed queue of values between exactly one producer thread and one consumer thread,
// without locks or allocation: each side only moves its own index, so the device's thread
// may use either end.
template <typename T, std::size_t Size>
class SpscQueue {
public:
    // Producer: false when the queue is full (nothing added).
    bool push(const T& value)
    {
        const std::int64_t head = m_head.load(std::memory_order_relaxed);
        if (head - m_tail.load(std::memory_order_acquire) >= std::int64_t(Size))
            return false;
        m_items[std::size_t(head) % Size] = value;
        m_head.store(head + 1, std::memory_order_release);
        return true;
    }

    // Consumer: the oldest value without taking it; false when empty.
    bool peek(T& value) const
    {
        const std::int64_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail == m_head.load(std::memory_order_acquire))
            return false;
        value = m_items[std::size_t(tail) % Size];
        return true;
    }

    // Consumer: drops the oldest value (after peek() found it).
    void drop() { m_tail.store(m_tail.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

    // Consumer: takes the oldest value; false when empty.
    bool pop(T& value)
    {
        if (!peek(value))
            return false;
        drop();
        return true;
    }

private:
    std::array<T, Size> m_items{};
    alignas(64) std::atomic<std::int64_t> m_head{0};  // next to write
    alignas(64) std::atomic<std::int64_t> m_tail{0};  // next to read
};
