#include "reports/PlayLogsTextPool.h"

#include <QByteArray>

#include <algorithm>

namespace {

// A length as 7-bit groups, lowest first, the top bit saying another group follows.
void appendLength(std::string& block, std::size_t length)
{
    while (length >= 0x80) {
        block.push_back(char(0x80 | (length & 0x7f)));
        length >>= 7;
    }
    block.push_back(char(length));
}

}  // namespace

PlayLogsTextPool::PlayLogsTextPool() { clear(); }

void PlayLogsTextPool::clear()
{
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    append({});  // Empty: a text of no bytes, at the very start
    m_shared.clear();
    m_last = Empty;
}

std::size_t PlayLogsTextPool::byteSize() const
{
    std::size_t bytes = 0;
    for (const std::string& block : m_blocks)
        bytes += block.capacity();
    return bytes;
}

PlayLogsTextPool::Id PlayLogsTextPool::append(std::string_view text)
{
    constexpr std::size_t kLongestLength = 10;  // bytes of a length's 7-bit groups, at most
    const std::size_t needed = kLongestLength + text.size();
    if (m_blocks.empty() || m_blocks.back().size() + needed > BlockBytes)
        m_blocks.emplace_back();
    std::string& block = m_blocks.back();
    // A block doubles up to its full size and no further, so a small list stays small and a
    // full block holds no room it will not use.
    if (block.size() + needed > block.capacity())
        block.reserve(std::max(block.size() + needed, std::min(BlockBytes, 2 * block.capacity())));
    const Id id = Id(((m_blocks.size() - 1) << BlockShift) | block.size());
    appendLength(block, text.size());
    block.append(text);
    return id;
}

PlayLogsTextPool::Id PlayLogsTextPool::add(const QString& text)
{
    if (text.isEmpty())
        return Empty;
    const QByteArray utf8 = text.toUtf8();
    const std::string_view wanted(utf8.constData(), std::size_t(utf8.size()));
    if (bytes(m_last) == wanted)
        return m_last;
    if (const auto found = m_shared.find(std::string(wanted)); found != m_shared.end())
        return m_last = found->second;
    const Id id = append(wanted);
    if (m_shared.size() < ShareLimit)
        m_shared.emplace(std::string(wanted), id);
    return m_last = id;
}

std::string_view PlayLogsTextPool::bytes(Id id) const
{
    const std::string& block = m_blocks[id >> BlockShift];
    std::size_t at = id & (BlockBytes - 1);
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto group = static_cast<unsigned char>(block[at++]);
        length |= std::size_t(group & 0x7f) << shift;
        if (!(group & 0x80))
            break;
    }
    return std::string_view(block.data() + at, length);
}

QString PlayLogsTextPool::text(Id id) const
{
    const std::string_view stored = bytes(id);
    return QString::fromUtf8(stored.data(), qsizetype(stored.size()));
}
