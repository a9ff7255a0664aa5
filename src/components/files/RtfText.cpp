#include "components/files/RtfText.h"

#include "core/CodePage.h"
#include "core/LocalisationFN.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <vector>

namespace RtfText {

namespace {

// The code page a document is written or read in: the one asked for when this program can
// convert it, else the program's own.
QString usableCodePage(const QString& codePage)
{
    // An empty encoding name means the code page cannot be converted, so the program's own page is
    // used; an accepted page is returned trimmed.
    return CodePage::encodingName(codePage).isEmpty() ? CodePage::current() : codePage.trimmed();
}

// The fallback for a character beyond ASCII: the code page's single byte when it holds the
// character exactly, else "?".
QString fallbackOf(QChar ch, QStringEncoder& encoder, const QByteArray& encodingName)
{
    // A lone surrogate half cannot be encoded by itself, so each half of a character beyond the
    // first plane falls back to "?".
    if (ch.isSurrogate())
        return QStringLiteral("?");
    // Only a result of exactly one byte at 0x80 or above is taken; ASCII and multi-byte results
    // are left to the "?" fallback.
    const QByteArray bytes = encoder.encode(QStringView(&ch, 1));
    if (bytes.size() != 1 || uchar(bytes.at(0)) < 0x80)
        return QStringLiteral("?");
    // Decoding the byte back and comparing it with the character keeps a substituted byte from
    // standing in for a character the page lacks.
    QStringDecoder decoder(encodingName.constData(), QStringDecoder::Flag::Stateless);
    if (decoder.decode(bytes) != QString(ch))
        return QStringLiteral("?");
    // The byte is written as a hex escape: 0xE9 gives "\'e9".
    return QStringLiteral("\\'") + QString::number(uchar(bytes.at(0)), 16).rightJustified(2, QLatin1Char('0'));
}

}  // namespace

namespace {

QString documentStart(const QString& page)
{
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg") + page + QStringLiteral("\\deff0{\\fonttbl{\\f0\\fnil\\fcharset") +
           QString::number(LocalisationFN::CharSetFromCodePage(page)) +
           QStringLiteral(" Arial;}}\n\\viewkind4\\uc1\\pard\\f0\\fs20 ");
}

// The reserve assumes about two output characters per input character; it only sizes the buffer
// and does not change the output.
void appendEscaped(QString& rtf, const QString& text, QStringEncoder& encoder, const QByteArray& encodingName)
{
    rtf.reserve(rtf.size() + text.size() * 2 + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        const char16_t unit = ch.unicode();
        // These three characters are RTF syntax, so each gets a backslash to be read as text.
        if (unit == u'\\' || unit == u'{' || unit == u'}') {
            rtf += QLatin1Char('\\');
            rtf += ch;
        } else if (unit == u'\r' || unit == u'\n' || unit == 0x2029) {
            // A CR followed by LF counts as one paragraph: "a\r\nb" becomes "a\par\nb", not two
            // \par.
            if (unit == u'\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            rtf += QStringLiteral("\\par\n");
        } else if (unit == 0x2028) {
            rtf += QStringLiteral("\\line ");
        } else if (unit == u'\t') {
            rtf += QStringLiteral("\\tab ");
        } else if (unit < 0x20 || unit == 0x7F) {
            continue;  // other control characters have no place in a note
        } else if (unit < 0x80) {
            rtf += ch;
        } else {
            // \u takes a signed 16-bit number; characters beyond the first plane go as
            // their two surrogate halves, as other writers do.
            const int number = unit > 32767 ? int(unit) - 65536 : int(unit);
            rtf += QStringLiteral("\\u") + QString::number(number) + fallbackOf(ch, encoder, encodingName);
        }
    }
}

}  // namespace

QString fromPlainText(const QString& text, const QString& codePage)
{
    // Plain text is one unstyled run, so both writers share one path.
    return fromStyledRuns({StyledRun{text, false, false}}, codePage);
}

QString fromStyledRuns(const QList<StyledRun>& runs, const QString& codePage)
{
    const QString page = usableCodePage(codePage);
    const QByteArray encodingName = CodePage::encodingName(page).toLatin1();
    // The encoder is stateless and is used by fallbackOf to test each character's single-byte
    // form.
    QStringEncoder encoder(encodingName.constData(), QStringEncoder::Flag::Stateless);
    QString rtf = documentStart(page);
    for (const StyledRun& run : runs) {
        const bool styled = run.bold || run.italic;
        // Opening a group for a styled run means \b and \i end at its closing brace, so the run
        // after it needs no \b0 or \i0.
        if (styled)
            rtf += QStringLiteral("{") + (run.bold ? QStringLiteral("\\b ") : QString()) +
                   (run.italic ? QStringLiteral("\\i ") : QString());
        appendEscaped(rtf, run.text, encoder, encodingName);
        if (styled)
            rtf += QLatin1Char('}');
    }
    // The closing \par is the mark that Reader::read removes again, so a round trip does not add a
    // trailing newline.
    rtf += QStringLiteral("\\par\n}");
    return rtf;
}

namespace {

bool isLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Destinations whose text is not part of the document's text.
bool isSkippedDestination(const QString& word)
{
    // The list is static, so it is built once and then shared by every call.
    static const QStringList skipped = {
        QStringLiteral("fonttbl"),      QStringLiteral("colortbl"),     QStringLiteral("stylesheet"),
        QStringLiteral("info"),         QStringLiteral("pict"),         QStringLiteral("object"),
        QStringLiteral("objdata"),      QStringLiteral("fldinst"),      QStringLiteral("header"),
        QStringLiteral("headerl"),      QStringLiteral("headerr"),      QStringLiteral("headerf"),
        QStringLiteral("footer"),       QStringLiteral("footerl"),      QStringLiteral("footerr"),
        QStringLiteral("footerf"),      QStringLiteral("footnote"),     QStringLiteral("filetbl"),
        QStringLiteral("listtable"),    QStringLiteral("listoverridetable"), QStringLiteral("revtbl"),
        QStringLiteral("rsidtbl"),      QStringLiteral("generator"),    QStringLiteral("xmlnstbl"),
        QStringLiteral("themedata"),    QStringLiteral("colorschememapping"), QStringLiteral("datastore"),
        QStringLiteral("latentstyles"), QStringLiteral("pgdsctbl"),     QStringLiteral("bkmkstart"),
        QStringLiteral("bkmkend"),      QStringLiteral("template"),     QStringLiteral("nonshppict"),
    };
    return skipped.contains(word);
}

// When rawHighAreBytes is set, the source came from bytes through Latin-1, and characters 0x80 to
// 0xFF are raw bytes to be decoded with the document's code page.
class Reader {
public:
    Reader(const QString& source, bool rawHighAreBytes)
        : m_source(source), m_rawHighAreBytes(rawHighAreBytes)
    {
        // The program's own code page applies until an \ansicpg word names another one that can be
        // converted.
        setCodePage(CodePage::current());
    }

    QString read()
    {
        const qsizetype n = m_source.size();
        while (m_pos < n) {
            const char16_t c = m_source.at(m_pos).unicode();
            if (c == u'{') {
                ++m_pos;
                // The enclosing group's state is saved, and the new group starts as a copy of it,
                // so styles and skipping carry inward.
                m_stack.push_back(m_group);
                m_skipFallback = 0;
            } else if (c == u'}') {
                ++m_pos;
                // Pending bytes are flushed before the outer state comes back, so they take the
                // inner group's style.
                flushBytes();
                // An unmatched closing brace leaves the current state as it is.
                if (!m_stack.empty()) {
                    m_group = m_stack.back();
                    m_stack.pop_back();
                }
                m_skipFallback = 0;
            } else if (c == u'\\') {
                ++m_pos;
                readControl();
            } else if (c == u'\r' || c == u'\n' || c == 0) {
                ++m_pos;  // line ends in the source are not text
            } else {
                ++m_pos;
                if (m_rawHighAreBytes && c >= 0x80 && c <= 0xFF)
                    byte(char(c));
                else
                    text(QChar(c));
            }
        }
        flushBytes();
        // Only a trailing \par-style mark is dropped; text that ends with \line keeps its newline.
        if (m_endsWithParagraph && m_text.endsWith(QLatin1Char('\n')))
            m_text.chop(1);  // the document's closing paragraph mark
        return m_text;
    }

private:
    struct Group {
        bool skip = false;
        int uc = 1;  // fallback characters that follow each \u
        bool bold = false;
        bool italic = false;
    };

public:
    // The text in runs of one style each.
    QList<StyledRun> runs() const
    {
        QList<StyledRun> out;
        for (qsizetype i = 0; i < m_styles.size(); ++i) {
            const qsizetype start = m_styles.at(i).start;
            // Each run reaches from its own style start to the next one, and the last run reaches
            // to the end of the text.
            const qsizetype end = i + 1 < m_styles.size() ? m_styles.at(i + 1).start : m_text.size();
            if (end > start)
                out << StyledRun{m_text.mid(start, end - start), m_styles.at(i).bold, m_styles.at(i).italic};
        }
        return out;
    }

private:
    struct StyleStart {
        qsizetype start = 0;
        bool bold = false;
        bool italic = false;
    };
    // Notes where the text's style changes, before text of the group's style is added.
    void markStyle()
    {
        const auto sameStyle = [this](const StyleStart& style) {
            return style.bold == m_group.bold && style.italic == m_group.italic;
        };
        if (!m_styles.isEmpty() && sameStyle(m_styles.constLast()))
            return;
        // A style entry that received no text is removed; if the entry before it then matches, no
        // new entry is added. For example, bold "a", then an empty italic, then bold again all
        // stay in one bold run.
        if (!m_styles.isEmpty() && m_styles.constLast().start == m_text.size())
            m_styles.removeLast();  // a style that took no text
        if (m_styles.isEmpty() || !sameStyle(m_styles.constLast()))
            m_styles << StyleStart{m_text.size(), m_group.bold, m_group.italic};
    }

    void readControl()
    {
        const qsizetype n = m_source.size();
        if (m_pos >= n)
            return;
        const char16_t c = m_source.at(m_pos).unicode();
        if (isLetter(c)) {
            const qsizetype start = m_pos;
            while (m_pos < n && isLetter(m_source.at(m_pos).unicode()))
                ++m_pos;
            const QString word = m_source.mid(start, m_pos - start);
            bool hasParameter = false;
            bool negative = false;
            qint64 parameter = 0;
            // A minus sign counts only when a digit follows it; otherwise it is left as text.
            if (m_pos + 1 < n && m_source.at(m_pos) == QLatin1Char('-') && isDigit(m_source.at(m_pos + 1).unicode())) {
                negative = true;
                ++m_pos;
            }
            while (m_pos < n && isDigit(m_source.at(m_pos).unicode())) {
                hasParameter = true;
                // Digits go on being consumed after the value passes one billion, but the value
                // stops growing, which keeps it well within qint64.
                if (parameter < 1000000000)
                    parameter = parameter * 10 + (m_source.at(m_pos).unicode() - u'0');
                ++m_pos;
            }
            if (negative)
                parameter = -parameter;
            // One space after a control word is its delimiter and is not text.
            if (m_pos < n && m_source.at(m_pos) == QLatin1Char(' '))
                ++m_pos;  // the delimiter belongs to the word
            // \binN is followed by N characters of raw data, which are skipped without being
            // parsed.
            if (word == QLatin1String("bin"))
                skipBinary(hasParameter ? parameter : 0);
            else
                controlWord(word, hasParameter, parameter);
            return;
        }
        ++m_pos;
        switch (c) {
        case u'\\':
        case u'{':
        case u'}':
            text(QChar(c));
            break;
        case u'\'': {
            const int high = m_pos < n ? hexValue(m_source.at(m_pos).unicode()) : -1;
            const int low = m_pos + 1 < n ? hexValue(m_source.at(m_pos + 1).unicode()) : -1;
            // An incomplete or non-hex escape consumes only the quote and adds no byte.
            if (high >= 0 && low >= 0) {
                m_pos += 2;
                byte(char(high * 16 + low));
            }
            break;
        }
        // \* marks an ignorable destination, so the whole current group is skipped.
        case u'*':
            m_group.skip = true;
            break;
        case u'~':
            text(QChar(0x00A0));
            break;
        case u'_':
            text(QLatin1Char('-'));
            break;
        // A backslash followed by a line end is read as a paragraph mark.
        case u'\r':
        case u'\n':
            paragraph(true);
            break;
        default:
            break;  // optional hyphens, index marks and the like carry no text
        }
    }

    void controlWord(const QString& word, bool hasParameter, qint64 parameter)
    {
        if (isSkippedDestination(word)) {
            m_group.skip = true;
            return;
        }
        if (word == QLatin1String("u")) {
            // Negative values are the signed 16-bit form that writers use for units above 32767;
            // values outside both ranges are ignored.
            if (!hasParameter || parameter < -32768 || parameter > 65535)
                return;
            m_skipFallback = 0;
            text(QChar(char16_t(parameter < 0 ? parameter + 65536 : parameter)));
            // Inside a skipped group nothing is added, so no fallback count is started.
            if (!m_group.skip)
                m_skipFallback = m_group.uc;
            return;
        }
        // Any other control word ends a pending fallback count.
        m_skipFallback = 0;
        if (word == QLatin1String("b") || word == QLatin1String("i") || word == QLatin1String("plain")) {
            // Bytes already gathered are decoded under the style that was in force when they were
            // read.
            flushBytes();
            // \b and \b1 turn the style on, and \b0 turns it off; \plain clears both.
            const bool on = !hasParameter || parameter != 0;
            if (word == QLatin1String("plain"))
                m_group.bold = m_group.italic = false;
            else
                (word == QLatin1String("b") ? m_group.bold : m_group.italic) = on;
        } else if (word == QLatin1String("uc")) {
            if (hasParameter)
                m_group.uc = int(std::clamp<qint64>(parameter, 0, 16));
        } else if (word == QLatin1String("ansicpg")) {
            if (hasParameter)
                setCodePage(QString::number(parameter));
        } else if (word == QLatin1String("par") || word == QLatin1String("sect") || word == QLatin1String("page") ||
                   word == QLatin1String("row")) {
            paragraph(true);
        } else if (word == QLatin1String("line")) {
            paragraph(false);
        } else if (word == QLatin1String("tab") || word == QLatin1String("cell")) {
            text(QLatin1Char('\t'));
        } else if (word == QLatin1String("emdash")) {
            text(QChar(0x2014));
        } else if (word == QLatin1String("endash")) {
            text(QChar(0x2013));
        } else if (word == QLatin1String("bullet")) {
            text(QChar(0x2022));
        } else if (word == QLatin1String("lquote")) {
            text(QChar(0x2018));
        } else if (word == QLatin1String("rquote")) {
            text(QChar(0x2019));
        } else if (word == QLatin1String("ldblquote")) {
            text(QChar(0x201C));
        } else if (word == QLatin1String("rdblquote")) {
            text(QChar(0x201D));
        } else if (word == QLatin1String("emspace") || word == QLatin1String("enspace") ||
                   word == QLatin1String("qmspace")) {
            text(QLatin1Char(' '));
        }
    }

    void skipBinary(qint64 count)
    {
        // The skip is clamped so that a count too large or negative cannot move past the end or
        // backwards.
        m_pos += std::clamp<qint64>(count, 0, m_source.size() - m_pos);
    }

    void text(QChar ch)
    {
        if (m_group.skip)
            return;
        if (m_skipFallback > 0) {
            --m_skipFallback;
            return;
        }
        flushBytes();
        markStyle();
        m_text += ch;
        m_endsWithParagraph = false;
    }

    void byte(char b)
    {
        if (m_group.skip)
            return;
        if (m_skipFallback > 0) {
            --m_skipFallback;
            return;
        }
        // Bytes are gathered until text, a style change, a group end or a paragraph flushes them.
        m_bytes += b;
        m_endsWithParagraph = false;
    }

    void paragraph(bool isParagraph)
    {
        if (m_group.skip)
            return;
        m_skipFallback = 0;
        flushBytes();
        markStyle();
        m_text += QLatin1Char('\n');
        // \line adds a newline but does not count as a paragraph, so read() does not chop it.
        m_endsWithParagraph = isParagraph;
    }

    // Bytes in a row are decoded together, so a character of a double-byte code page
    // written as two \'hh comes out whole.
    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        markStyle();
        // The encoding name stays empty only when the program's own code page cannot be converted;
        // each byte is then taken as Latin-1.
        if (m_encodingName.isEmpty()) {
            m_text += QString::fromLatin1(m_bytes);
        } else {
            QStringDecoder decoder(m_encodingName.constData(), QStringDecoder::Flag::Stateless);
            m_text += decoder.decode(m_bytes);
        }
        m_bytes.clear();
    }

    void setCodePage(const QString& codePage)
    {
        const QString name = CodePage::encodingName(codePage);
        if (name.isEmpty())
            return;  // a code page we cannot convert: keep the one in use
        flushBytes();
        m_encodingName = name.toLatin1();
    }

    // Only a reference to the source is held, so the source must outlive the Reader; each caller
    // here passes a string that does.
    const QString& m_source;
    const bool m_rawHighAreBytes;
    qsizetype m_pos = 0;
    Group m_group;
    std::vector<Group> m_stack;
    int m_skipFallback = 0;
    QByteArray m_bytes;
    QByteArray m_encodingName;
    QString m_text;
    QList<StyleStart> m_styles;
    bool m_endsWithParagraph = false;
};

bool looksLikeRtf(const QString& text)
{
    return text.trimmed().startsWith(QLatin1String("{\\rtf"));
}

}  // namespace

QString toPlainText(const QString& rtf)
{
    if (!looksLikeRtf(rtf))
        return rtf;
    // The Reader is temporary, so only its text is used and the style runs are discarded.
    return Reader(rtf, false).read();
}

QList<StyledRun> toStyledRuns(const QString& rtf)
{
    if (!looksLikeRtf(rtf))
        return {StyledRun{rtf, false, false}};
    Reader reader(rtf, false);
    reader.read();
    return reader.runs();
}

QList<StyledRun> bytesToStyledRuns(const QByteArray& rtf)
{
    // Latin-1 maps each byte to one character, so the ASCII syntax reads as it stands and bytes at
    // 0x80 and above reach Reader unchanged.
    const QString source = QString::fromLatin1(rtf);
    if (!looksLikeRtf(source))
        return {StyledRun{CodePage::decode(rtf), false, false}};
    Reader reader(source, true);
    reader.read();
    return reader.runs();
}

QString bytesToPlainText(const QByteArray& rtf)
{
    const QString source = QString::fromLatin1(rtf);
    if (!looksLikeRtf(source))
        return CodePage::decode(rtf);
    return Reader(source, true).read();
}

}  // namespace RtfText
