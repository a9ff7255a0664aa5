#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The texts of a long list of plays, kept in blocks of a fixed size: each text is its length
// and its UTF-8 bytes, never split between blocks, and is known by its block and where it
// starts there. Adding a text never moves those held (one block grown by doubling would copy
// every text held at once). A text met again is stored once while few
// texts have been seen; a column whose texts are nearly all different (the play references)
// stops being looked up, so a year of plays costs its bytes and no table of them.
class PlayLogsTextPool {
public:
    using Id = std::uint32_t;
    static constexpr Id Empty = 0;
    // Texts looked up for sharing, at most.
    static constexpr std::size_t ShareLimit = 16384;

    PlayLogsTextPool();

    Id add(const QString& text);
    QString text(Id id) const;
    // The stored bytes, for comparing without making a QString.
    std::string_view bytes(Id id) const;

    void clear();
    std::size_t byteSize() const;

    // A block's bytes; a text longer than a block gets a block of its own.
    static constexpr int BlockShift = 20;
    static constexpr std::size_t BlockBytes = std::size_t(1) << BlockShift;

private:
    Id append(std::string_view text);

    std::vector<std::string> m_blocks;
    std::unordered_map<std::string, Id> m_shared;
    Id m_last = Empty;
};
