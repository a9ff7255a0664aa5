/*
 * Tests NearestLetters, which encodes text into the current code page. A character the code page
 * cannot hold is written as its nearest plain letters, or as a question mark when there are none.
 * Those letters come from the Unicode decomposition or from a table of letters with strokes. Each
 * case switches the code page, so TearDown restores the default.
 */
#include "core/NearestLetters.h"

#include "core/CodePage.h"
#include "support/TestEnvironment.h"

namespace {

class NearestLettersTest : public HavrelTest {
protected:
    void TearDown() override
    {
        CodePage::setCurrent(QString::number(CodePage::kDefaultCodePage));
        HavrelTest::TearDown();
    }
};

}  // namespace

TEST_F(NearestLettersTest, ACharacterTheCodePageCannotHoldIsWrittenAsItsNearestLetterElseAQuestionMark)
{
    struct Case {
        const char* codePage;
        const char* text;  // UTF-8
        QByteArray bytes;
    };
    const QList<Case> cases{
        {"1252", "Zoë Łukasz", "Zo\xEB Lukasz"},
        {"1252", "plain ASCII, kept", "plain ASCII, kept"},
        {"1252", "Øre Æsir Œuvre ß", "\xD8re \xC6sir \x8Cuvre \xDF"},  // the code page holds these
        {"1252", "Đakovo Ħal ıd ő ﬁne", "Dakovo Hal id o fine"},
        {"1252", "Ω日😀", "???"},
        {"1251", "Zoë Łódź Øre ßÆþ", "Zoe Lodz Ore ssAEth"},
        {"1251", "Москва", "\xCC\xEE\xF1\xEA\xE2\xE0"},
        {"932", "Zoë Ł日", "Zoe L\x93\xFA"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(CodePage::setCurrent(c.codePage));
        const QByteArray bytes = NearestLetters::encode(QString::fromUtf8(c.text));
        EXPECT_EQ(bytes, c.bytes) << c.codePage << ": " << c.text;
        // The control byte 0x1A must never appear in the output; a character that cannot be mapped
        // becomes a question mark instead.
        EXPECT_FALSE(bytes.contains('\x1A')) << c.codePage << ": " << c.text;
    }
}

TEST_F(NearestLettersTest, TheNearestLettersComeFromTheDecompositionOrTheStrokeLettersTable)
{
    // A character that is already plain, or that has no nearer letters, gives an empty string.
    const QList<std::pair<char32_t, QString>> cases{
        {U'é', "e"}, {U'Ç', "C"}, {U'ő', "o"},  {U'ﬁ', "fi"}, {U'Ł', "L"}, {U'ł', "l"},  {U'Ø', "O"},
        {U'ø', "o"}, {U'Đ', "D"}, {U'đ', "d"},  {U'Ħ', "H"},  {U'ħ', "h"}, {U'ı', "i"},  {U'Œ', "OE"},
        {U'œ', "oe"}, {U'ß', "ss"}, {U'Æ', "AE"}, {U'æ', "ae"}, {U'Þ', "TH"}, {U'þ', "th"}, {U'a', ""},
        {U'日', ""},  {U'Ω', ""},
    };
    for (const auto& [character, letters] : cases)
        EXPECT_EQ(NearestLetters::of(character), letters) << QString::fromUcs4(&character, 1).toStdString();
}
