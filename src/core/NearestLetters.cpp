/*
 * Encodes text into the current CodePage so that a character the code page lacks becomes its
 * nearest Latin letters rather than a substitute byte. encode tries two whole-text paths first,
 * then walks the text one code point at a time: held() tests whether the code page keeps a piece
 * of text, of() finds replacement letters, and a character with neither becomes "?".
 */
#include "core/NearestLetters.h"

#include "core/CodePage.h"

#include <algorithm>
#include <optional>

namespace NearestLetters {

namespace {

// Letters Unicode does not decompose, with the Latin letters they are written with.
struct Undecomposed {
    char32_t letter;
    const char* nearest;
};

// Checked before decomposition, since NFKD leaves these letters unchanged.
constexpr Undecomposed kUndecomposed[] = {
    {U'Ł', "L"},  {U'ł', "l"},  {U'Ø', "O"},  {U'ø', "o"},  {U'Đ', "D"},  {U'đ', "d"},
    {U'Ħ', "H"},  {U'ħ', "h"},  {U'ı', "i"},  {U'Œ', "OE"}, {U'œ', "oe"}, {U'ß', "ss"},
    {U'Æ', "AE"}, {U'æ', "ae"}, {U'Þ', "TH"}, {U'þ', "th"},
};

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The bytes of a text when the code page holds every character of it; nothing otherwise.
std::optional<QByteArray> held(QStringView text)
{
    QByteArray bytes = CodePage::encode(text);
    // Round-trip test: a character the code page lacks encodes to a substitute and decodes to
    // something else, so the comparison fails.
    if (CodePage::decode(bytes) != text)
        return std::nullopt;
    return bytes;
}

}  // namespace

QString of(char32_t character)
{
    for (const Undecomposed& u : kUndecomposed) {
        if (u.letter == character)
            return QString::fromLatin1(u.nearest);
    }
    const QString whole = QString::fromUcs4(&character, 1);
    const QString decomposed = whole.normalized(QString::NormalizationForm_KD);
    QString letters;
    for (const QChar c : decomposed) {
        if (!c.isMark())
            letters += c;
    }
    // A character with no decomposition and no marks comes back as itself and is reported as
    // empty; "é" decomposes to "e" plus a combining accent, which leaves "e".
    return letters == whole ? QString() : letters;
}

QByteArray encode(QStringView text)
{
    // Most texts are plain ASCII, or held by the code page whole.
    if (isAscii(text))
        return CodePage::encode(text);
    if (std::optional<QByteArray> whole = held(text))
        return *whole;
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one character, so an emoji the code page lacks is tested
        // once and becomes a single "?" rather than two.
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        const QStringView character = text.mid(i, pair ? 2 : 1);
        i += character.size();
        if (std::optional<QByteArray> same = held(character)) {
            bytes += *same;
            continue;
        }
        const QString nearest = of(code);
        // The replacement must be held whole: "ß" gives "ss" only when the code page holds "s",
        // otherwise "?".
        const std::optional<QByteArray> letters = nearest.isEmpty() ? std::nullopt : held(nearest);
        bytes += letters ? *letters : QByteArrayLiteral("?");
    }
    return bytes;
}

}  // namespace NearestLetters
