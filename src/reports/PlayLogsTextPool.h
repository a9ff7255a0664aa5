#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

// The texts of a long list of plays, kept in one block: each text is its length and its
// UTF-8 bytes, and is known by where it starts. A text met again is stored once while few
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
    std::size_t byteSize() const { return m_block.capacity(); }

private:
    std::string m_block;
    std::unordered_map<std::string, Id> m_shared;
    Id m_last = Empty;
};
