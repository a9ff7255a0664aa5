#include "reports/PlayLogsTextPool.h"

#include <QByteArray>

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
    m_block.clear();
    m_block.shrink_to_fit();
    m_block.push_back('\0');  // Empty: a text of no bytes
    m_shared.clear();
    m_last = Empty;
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
    const Id id = Id(m_block.size());
    appendLength(m_block, wanted.size());
    m_block.append(wanted);
    if (m_shared.size() < ShareLimit)
        m_shared.emplace(std::string(wanted), id);
    return m_last = id;
}

std::string_view PlayLogsTextPool::bytes(Id id) const
{
    std::size_t at = id;
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto group = static_cast<unsigned char>(m_block[at++]);
        length |= std::size_t(group & 0x7f) << shift;
        if (!(group & 0x80))
            break;
    }
    return std::string_view(m_block.data() + at, length);
}

QString PlayLogsTextPool::text(Id id) const
{
    const std::string_view stored = bytes(id);
    return QString::fromUtf8(stored.data(), qsizetype(stored.size()));
}
