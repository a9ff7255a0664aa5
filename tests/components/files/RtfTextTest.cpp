/*
 * Exercises RtfText in both directions. fromPlainText and fromStyledRuns write RTF for a code
 * page, while toPlainText, bytesToPlainText and toStyledRuns read it back. Round trips must return
 * the input text or runs unchanged, and documents from other writers must reduce to their visible
 * text. Malformed or random input must still give some text without failing.
 */
#include "components/files/RtfText.h"

#include "core/CodePage.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include "support/TestEnvironment.h"

namespace {

TEST(RtfText, WriterMakesAMinimalDocument)
{
    const QString rtf = RtfText::fromPlainText("Caf\u00e9 {50%} C:\\Jingles\n\u20ac", "1252");
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0")) << rtf.toStdString();
    EXPECT_TRUE(rtf.endsWith("\\par\n}")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("Caf\\u233\\'e9 \\{50%\\} C:\\\\Jingles\\par\n\\u8364\\'80\\par")) << rtf.toStdString();
    // The document itself is plain ASCII, whatever the text held.
    for (QChar ch : rtf)
        ASSERT_LT(ch.unicode(), 0x80);
    // A character the code page cannot hold falls back to "?"; one beyond 0xFFFF goes as
    // two signed halves.
    EXPECT_TRUE(RtfText::fromPlainText("\u0416", "1252").contains("\\u1046?"));
    EXPECT_TRUE(RtfText::fromPlainText("\u0416", "1251").contains("\\u1046\\'c6"));
    // The two UTF-16 halves, 0xD83C and 0xDFB5, are written as signed 16-bit numbers: 0xD83C -
    // 0x10000 = -10180 and 0xDFB5 - 0x10000 = -8267.
    EXPECT_TRUE(RtfText::fromPlainText("\U0001F3B5", "1252").contains("\\u-10180?\\u-8267?"));
}

TEST(RtfText, RoundTripKeepsTheText)
{
    const QString texts[] = {
        "",
        "One line",
        "Line one\nLine two\n\nAfter a blank line",
        "Trailing newline\n",
        "\nLeading newline",
        "Tabs\tbetween\t\tcolumns",
        "Braces {like} these } { and back\\slashes \\par \\u233 ",
        "Accents: \u00e9\u00e8\u00ea\u00fc\u00df \u00c5ngstr\u00f6m",
        "Cyrillic \u0416\u0443\u0440\u043d\u0430\u043b, Greek \u03a9\u03bc\u03ad\u03b3\u03b1, CJK \u97f3\u697d",
        "Euro \u20ac and a note \U0001F3B5 beyond the plane",
        "  spaces  kept  ",
        "12345 digits after \u00e9123 and ?\u00e9?",
    };
    // The empty code page is tried too; reading must recover the text whichever page the writer
    // used.
    for (const char* page : {"1252", "1251", ""}) {
        for (const QString& text : texts) {
            SCOPED_TRACE(testing::Message() << page << ": " << text.toStdString());
            EXPECT_EQ(RtfText::toPlainText(RtfText::fromPlainText(text, page)), text);
        }
    }
    // CR LF and lone CR line ends both come back as LF after the round trip.
    EXPECT_EQ(RtfText::toPlainText(RtfText::fromPlainText("a\r\nb\rc")), "a\nb\nc");
}

TEST(RtfText, ReadsDocumentsOfOtherWriters)
{
    struct Case {
        const char* rtf;
        QString expected;
    };
    const Case cases[] = {
        {R"({\rtf1\ansi\ansicpg1252\deff0\deflang2057{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fnil Symbol;}}
{\colortbl ;\red255\green0\blue0;}
{\stylesheet{\s0 Normal;}}{\info{\title Notes}{\author Someone}}
{\*\generator Riched20 10.0.19041}\viewkind4\uc1\pard\f0\fs20 Caf\'e9 \b bold\b0  costs \u8364? 5\par
Next\tab line\line end\par
})",
         QString("Caf\u00e9 bold costs \u20ac 5\nNext\tline\nend")},
        {R"({\rtf1{\b{\i nested {deeper} groups}} stay\par}})", "nested deeper groups stay"},
        {R"({\rtf1\uc2 A\u8364\'80\'80B\uc0\u8364 C})", QString("A\u20ac" "B\u20ac" "C")},
        {R"({\rtf1 {\*\unknowndest hidden text}shown {\pict\pngblip 89504e47}after})", "shown after"},
        {R"({\rtf1\ansi\ansicpg1251 \'c6\'e8\'e2})", QString("\u0416\u0438\u0432")},
        {R"({\rtf1 a\~b\-c\_d\emdash e\bullet\lquote q\rquote})", QString("a\u00a0bc-d\u2014e\u2022\u2018q\u2019")},
        {R"({\rtf1 {\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt link}} text})", "link text"},
        {R"({\rtf1 x\bin4 {}\\y})", "xy"},
        {R"({\rtf1 keep \unknownword42 going\par\par})", "keep going\n"},
        {R"({\rtf1 \u-10180?\u-8267?})", QString("\U0001F3B5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf);
        EXPECT_EQ(RtfText::toPlainText(QString::fromLatin1(c.rtf)), c.expected);
    }
}

TEST(RtfText, BytesOfAFileAreReadInTheDocumentsCodePage)
{
    // The raw bytes are decoded with the page named by \ansicpg, so byte 0xE9 under 1252 and 0xC6
    // under 1251 read like their \' escapes. Bytes without an RTF opening still come back as text.
    EXPECT_EQ(RtfText::bytesToPlainText(QByteArray("{\\rtf1\\ansi\\ansicpg1252 Caf\xe9 \\'e9}")), QString("Caf\u00e9 \u00e9"));
    EXPECT_EQ(RtfText::bytesToPlainText(QByteArray("{\\rtf1\\ansi\\ansicpg1251 \xc6}")), QString("\u0416"));
    EXPECT_EQ(RtfText::bytesToPlainText(QByteArray("Not rich text \xe9")), QString("Not rich text \u00e9"));
}

TEST(RtfText, MalformedInputGivesSomeTextAndNoFailure)
{
    struct Case {
        const char* rtf;
        const char* expected;
    };
    const Case cases[] = {
        {"{\\rtf1 unclosed {group text", "unclosed group text"},
        {"{\\rtf1 too many closers}}}} after", "too many closers after"},
        {"{\\rtf1 trailing backslash \\", "trailing backslash "},
        {"{\\rtf1 bad hex \\'zz and \\'4", "bad hex zz and 4"},
        {"{\\rtf1 \\u \\u99999999999999 \\uc-5 x \\bin-3 y \\bin999999 z", "x y "},
        {"{\\rtf1 {\\fonttbl unfinished table", ""},
        {"{\\rtf1 \\par", ""},
        {"plain text with \\ and { braces }", "plain text with \\ and { braces }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf);
        EXPECT_EQ(RtfText::toPlainText(QString::fromLatin1(c.rtf)), QString::fromLatin1(c.expected));
    }

    // Random bytes after a proper opening, and a very deep nest: read to the end.
    QRandomGenerator random(7);
    // A fixed seed keeps the 200 random documents the same on every run; only that the calls
    // return is checked.
    for (int round = 0; round < 200; ++round) {
        QByteArray junk("{\\rtf1 ");
        const int size = int(random.bounded(400));
        for (int i = 0; i < size; ++i) {
            static const char alphabet[] = "{}\\'*uUcbinpar0123456789-? \r\nxyz\xe9\xff";
            junk += alphabet[random.bounded(int(sizeof alphabet - 1))];
        }
        (void)RtfText::bytesToPlainText(junk);
        (void)RtfText::toPlainText(QString::fromLatin1(junk));
    }
    // 200000 nested groups must still be read to the end and yield the inner text.
    const QString deep = "{\\rtf1 " + QString(200000, '{') + "deep" + QString(200000, '}');
    EXPECT_EQ(RtfText::toPlainText(deep), "deep");
}

}  // namespace

TEST(RtfText, BoldAndItalicAreReadInRunsKeptToTheirGroups)
{
    using Run = RtfText::StyledRun;
    struct Case {
        const char* rtf;
        QList<Run> runs;
    } cases[] = {
        {"{\\rtf1 plain {\\b bold} after}", {Run{"plain ", false, false}, Run{"bold", true, false}, Run{" after", false, false}}},
        {"{\\rtf1 \\b on\\b0  off \\i slanted\\i0}", {Run{"on", true, false}, Run{" off ", false, false}, Run{"slanted", false, true}}},
        {"{\\rtf1 \\b\\i both\\plain  none}", {Run{"both", true, true}, Run{" none", false, false}}},
        {"{\\rtf1 {\\b }text}", {Run{"text", false, false}}},
        {"not rtf at all", {Run{"not rtf at all", false, false}}},
    };
    // \b and \i switch styles on, and \b0, \i0 or \plain switch them off; a style also ends with
    // its group. A group left empty after its control word's delimiting space gives no run, and
    // text that is not RTF is one plain run.
    for (const Case& c : cases)
        EXPECT_EQ(RtfText::toStyledRuns(QString::fromLatin1(c.rtf)), c.runs) << c.rtf;
}

TEST(RtfText, StyledRunsWrittenAndReadBackAreTheSame)
{
    const QList<RtfText::StyledRun> runs{{"Title", true, false},
                                         {"\nA line with {braces}, ", false, false},
                                         {QString::fromUtf8("café"), false, true},
                                         {" and both", true, true}};
    // Braces, a line break and a non-ASCII character must survive the write, and toPlainText of
    // the same document simply joins the runs.
    const QString rtf = RtfText::fromStyledRuns(runs, "1252");
    EXPECT_EQ(RtfText::toStyledRuns(rtf), runs) << rtf.toStdString();
    EXPECT_EQ(RtfText::toPlainText(rtf), QString::fromUtf8("Title\nA line with {braces}, café and both"));
}
