#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// The play logs list's lines, held in blocks of a fixed number of lines. Adding a line never
// moves the lines held already: one array grown by doubling would copy all of them at once
// (some 200 MB for a year of plays) while the list fills. Only the small table of blocks
// grows, and at most one block is partly empty.
template <typename Line>
class PlayLogsLineBlocks {
public:
    static constexpr std::size_t BlockShift = 15;
    static constexpr std::size_t BlockLines = std::size_t(1) << BlockShift;

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // Lines held without asking for more memory.
    std::size_t capacity() const { return m_blocks.size() * BlockLines; }

    Line& operator[](std::size_t i) { return m_blocks[i >> BlockShift][i & (BlockLines - 1)]; }
    const Line& operator[](std::size_t i) const { return m_blocks[i >> BlockShift][i & (BlockLines - 1)]; }

    void push_back(const Line& line)
    {
        if (m_size == capacity())
            m_blocks.push_back(std::make_unique<Line[]>(BlockLines));
        (*this)[m_size++] = line;
    }

    // Gives back every block.
    void clear()
    {
        m_blocks.clear();
        m_blocks.shrink_to_fit();
        m_size = 0;
    }

    void swap(PlayLogsLineBlocks& other) noexcept
    {
        m_blocks.swap(other.m_blocks);
        std::swap(m_size, other.m_size);
    }

private:
    std::vector<std::unique_ptr<Line[]>> m_blocks;
    std::size_t m_size = 0;
};
