/*
 * Tests the checks and corrections run on the transform dialogs' inputs, and the stored list of
 * time-stretch presets. Each check returns an empty string to accept, or the message to show. The
 * presets are stored as a single settings text of "title,length,flag" pieces joined by '|'. parse
 * and format convert that text. load, add and remove go through EditorSettings and the fixture's
 * scripted prompter. The stored text and the in-memory list are expected to change together or not
 * at all.
 */
#include "editor/TransformParameters.h"

#include "core/Registry.h"
#include "editor/EditorSettings.h"
#include "support/TestEnvironment.h"

#include <QDir>

namespace {

using namespace TransformParameters;

// These are the five defaults, used when the setting is empty or blank, each with flag 0.
const QString kDefaultText = "10 Seconds,10,0|20 Seconds,20,0|30 Seconds,30,0|40 Seconds,40,0|60 Seconds,60,0";

// Reads the raw stored setting, so tests can check exactly what add and remove wrote.
QString storedPresets()
{
    return EditorSettings::readText("EditorTimeStretchPresets");
}

TEST(TransformParameters, NormaliseLevelAtOk)
{
    struct Case {
        double level;
        bool accepted;
    };
    // 0.5 is accepted even though the message quotes 1 to 100. Zero, negative values and anything
    // above 100 are refused.
    const Case cases[] = {{0, false}, {0.5, true}, {1, true}, {100, true}, {100.01, false}, {101, false}, {-5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(checkNormalise(c.level), c.accepted ? "" : "You must enter a number from 1 to 100");
    }
}

TEST(TransformParameters, StretchAtOk)
{
    struct Case {
        double newLength;
        double current;
        const char* refusal;
    };
    // The new length must be positive and at most 4 times the current one. Exactly 4 × 183.37
    // passes, while 40.001 against 10 fails. A current length of 0 makes any new length exceed the
    // limit.
    const Case cases[] = {
        {40, 10, ""},
        {40.001, 10, "You cannot stretch the audio to more than 4 times its original length"},
        {0.1, 10, ""},
        {0, 10, "You must enter a new length for the audio"},
        {-3, 10, "You must enter a new length for the audio"},
        {1, 0, "You cannot stretch the audio to more than 4 times its original length"},
        {4 * 183.37, 183.37, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.newLength << " of " << c.current);
        EXPECT_EQ(checkStretch(c.newLength, c.current), c.refusal);
    }
}

TEST(TransformParameters, MixPasteQuotesTheSliderRange)
{
    // The default range is 1..300, and the original audio is checked first, so (301, 0) reports
    // the original. The last call passes its own range of 10..200, which the message then quotes.
    EXPECT_EQ(checkMixPaste(1, 300), "");
    EXPECT_EQ(checkMixPaste(0, 50), "You must enter a number for the original audio from 1 to 300");
    EXPECT_EQ(checkMixPaste(301, 0), "You must enter a number for the original audio from 1 to 300");
    EXPECT_EQ(checkMixPaste(50, 301), "You must enter a number for the new audio from 1 to 300");
    EXPECT_EQ(checkMixPaste(50, 250, 10, 200), "You must enter a number for the new audio from 10 to 200");
}

TEST(TransformParameters, CorrectionsOnLeavingABox)
{
    struct Case {
        QString (*correct)(const QString&);
        const char* typed;
        const char* expected;
    };
    // On leaving a box, amplify is clamped to 1..2000 and rounded (99.6 → 100), normalise to
    // 1..100, and the silence threshold to 0..92. The silence duration only stops at 0 and keeps
    // 250. Empty or non-numeric text becomes the lower bound.
    const Case cases[] = {
        {correctAmplifyLevel, "150", "150"},     {correctAmplifyLevel, "0", "1"},
        {correctAmplifyLevel, "2001", "2000"},   {correctAmplifyLevel, "99.6", "100"},
        {correctAmplifyLevel, "", "1"},          {correctNormaliseLevel, "0", "1"},
        {correctNormaliseLevel, "250", "100"},   {correctNormaliseLevel, "75", "75"},
        {correctSilenceThreshold, "93", "92"},   {correctSilenceThreshold, "-4", "0"},
        {correctSilenceThreshold, "40", "40"},   {correctSilenceDuration, "-20", "0"},
        {correctSilenceDuration, "250", "250"},  {correctSilenceDuration, "", "0"},
        {correctSilenceDuration, "junk", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(c.correct(c.typed), c.expected);
    }
}

TEST(TransformParameters, CautionOutsideFivePercentWithPitchPreserved)
{
    struct Case {
        bool preserve;
        double newLength;
        bool highlighted;
    };
    // The caution shows only when pitch is preserved and the new length differs from the current
    // one by more than 5%: 106 and 94 of 100 trigger it, while 105 and 95 do not.
    const Case cases[] = {{true, 104, false}, {true, 106, true},  {true, 105, false}, {true, 95, false},
                          {true, 94, true},   {true, 100, false}, {false, 106, false}, {false, 50, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.preserve << " " << c.newLength);
        EXPECT_EQ(cautionHighlighted(c.preserve, c.newLength, 100), c.highlighted);
    }
    // A non-round length shows the limit is a ratio of the current length, not a fixed number of
    // seconds.
    EXPECT_TRUE(cautionHighlighted(true, 19.1 * 1.06, 19.1));
    EXPECT_FALSE(cautionHighlighted(true, 19.1 * 1.04, 19.1));
}

TEST(TimeStretchPresetsText, ParseAndFormat)
{
    // Empty or blank text gives the five defaults, and formatting them reproduces the default text
    // exactly.
    const QList<TimeStretchPreset> defaults = TimeStretchPresets::parse("");
    ASSERT_EQ(defaults.size(), 5);
    EXPECT_EQ(defaults.first(), (TimeStretchPreset{"10 Seconds", "10", false}));
    EXPECT_EQ(defaults.last(), (TimeStretchPreset{"60 Seconds", "60", false}));
    EXPECT_EQ(TimeStretchPresets::format(defaults), kDefaultText);
    EXPECT_EQ(TimeStretchPresets::parse("   "), defaults);

    const QString text = "Jingle,12.5,1|Bed,30,0";
    EXPECT_EQ(TimeStretchPresets::parse(text),
              (QList<TimeStretchPreset>{{"Jingle", "12.5", true}, {"Bed", "30", false}}));
    EXPECT_EQ(TimeStretchPresets::format(TimeStretchPresets::parse(text)), text);

    // Broken pieces are left out rather than shown as nonsense.
    EXPECT_EQ(TimeStretchPresets::parse("Good,20,1||NoLength|,15,0|Bad,abc,0|Short,8"),
              (QList<TimeStretchPreset>{{"Good", "20", true}, {"Short", "8", false}}));
}

// The HavrelTest base provides the prompts recorder and the settings the presets are stored in.
class TimeStretchPresetsTest : public HavrelTest {};

TEST_F(TimeStretchPresetsTest, EmptySettingGivesTheFiveDefaults)
{
    // With no setting stored, load gives the defaults; writing an empty text does the same.
    EXPECT_EQ(TimeStretchPresets::load().text(), kDefaultText);
    ASSERT_TRUE(EditorSettings::writeText("EditorTimeStretchPresets", ""));
    EXPECT_EQ(TimeStretchPresets::load().items().size(), 5);
}

TEST_F(TimeStretchPresetsTest, AddAsksForATitleAndStoresThePreset)
{
    TimeStretchPresets presets = TimeStretchPresets::load();
    prompts.answerInput(QString("Promo cut"));
    // The new preset is appended after the existing ones, written to the setting at once, and a
    // fresh load matches the in-memory list.
    ASSERT_TRUE(presets.add("29.5", true));
    ASSERT_EQ(prompts.records().size(), 1);
    const ScriptedPrompter::Record& asked = prompts.records().first();
    EXPECT_EQ(asked.kind, ScriptedPrompter::Kind::Input);
    EXPECT_EQ(asked.text, "What do you want to call this Preset?");
    EXPECT_EQ(asked.title, "Add Time Stretch Preset");
    EXPECT_EQ(asked.defaultText, "");
    EXPECT_EQ(storedPresets(), kDefaultText + "|Promo cut,29.5,1");
    EXPECT_EQ(presets.items().size(), 6);
    EXPECT_EQ(TimeStretchPresets::load().items(), presets.items());
}

TEST_F(TimeStretchPresetsTest, AddRefusals)
{
    struct Case {
        const char* length;
        std::optional<QString> title;  // nullopt: cancelled; not asked when there is no length
        const char* message;           // empty: none
    };
    // An empty or "." length is refused before any title is asked. A cancelled title is refused
    // with no message. A title with a comma or a pipe gets an exclamation message. A blank title
    // is refused silently.
    const Case cases[] = {
        {"", std::nullopt, "You must enter a length to add a Preset"},
        {".", std::nullopt, "You must enter a length to add a Preset"},
        {"30", std::nullopt, ""},
        {"30", QString("Long, slow"), "You cannot use commas or pipe ('|') characters in Preset's Titles"},
        {"30", QString("Long|slow"), "You cannot use commas or pipe ('|') characters in Preset's Titles"},
        {"30", QString("   "), ""},
    };
    ASSERT_TRUE(EditorSettings::writeText("EditorTimeStretchPresets", "Mine,15,1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.title.value_or("(cancel)").toStdString());
        prompts.clear();
        // Queues an input answer only when the code is expected to ask for a title, so each case
        // gets exactly the prompts it uses.
        const bool asks = QString(c.length).trimmed().toDouble() > 0;
        if (asks)
            prompts.answerInput(c.title);
        if (*c.message)
            prompts.answer(PromptAnswer::Ok);
        TimeStretchPresets presets = TimeStretchPresets::load();
        EXPECT_FALSE(presets.add(c.length, false));
        if (*c.message) {
            ASSERT_FALSE(prompts.records().isEmpty());
            EXPECT_EQ(prompts.records().last().text, c.message);
            EXPECT_EQ(prompts.records().last().icon, PromptIcon::Exclamation);
        }
        // One prompt for the title question if asked, plus one for a message if any. In every case
        // the stored and in-memory text stay "Mine,15,1".
        EXPECT_EQ(prompts.records().size(), int(asks) + int(*c.message != 0));
        EXPECT_EQ(storedPresets(), "Mine,15,1");
        EXPECT_EQ(presets.text(), "Mine,15,1");
    }
}

TEST_F(TimeStretchPresetsTest, DeleteRemovesThePresetWithoutAQuestion)
{
    TimeStretchPresets presets = TimeStretchPresets::load();
    // Removing index 1 drops the second default. Afterwards only indices 0..3 exist, so 4 and -1
    // are refused; no question is asked.
    ASSERT_TRUE(presets.remove(1));
    EXPECT_EQ(storedPresets(), "10 Seconds,10,0|30 Seconds,30,0|40 Seconds,40,0|60 Seconds,60,0");
    EXPECT_FALSE(presets.remove(4));
    EXPECT_FALSE(presets.remove(-1));
    EXPECT_EQ(presets.items().size(), 4);
    EXPECT_TRUE(prompts.records().isEmpty());
}

TEST_F(TimeStretchPresetsTest, UnwritableSettingsChangeNothing)
{
    ASSERT_TRUE(EditorSettings::writeText("EditorTimeStretchPresets", "Mine,15,1|Yours,20,0"));
    TimeStretchPresets presets = TimeStretchPresets::load();
    // The user hive's file replaced by a folder: every write fails, as on a full or
    // read-only disk, and reads give nothing.
    ASSERT_TRUE(QFile::remove(Registry::hiveFile(Hive::CurrentUser)));
    ASSERT_TRUE(QDir().mkpath(Registry::hiveFile(Hive::CurrentUser)));

    // Answers are queued in the order prompts appear: the remove error, the add title, then the
    // add error.
    prompts.answer(PromptAnswer::Ok);
    EXPECT_FALSE(presets.remove(0));
    prompts.answerInput(QString("Third")).answer(PromptAnswer::Ok);
    EXPECT_FALSE(presets.add("25", false));

    // Neither the failed remove nor the failed add changes the in-memory list, and each shows the
    // save problem message.
    EXPECT_EQ(presets.text(), "Mine,15,1|Yours,20,0");
    const QStringList texts = prompts.texts();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts.at(0).startsWith("There was a problem saving the Time Stretch Presets")) << texts.at(0).toStdString();
    EXPECT_TRUE(texts.at(2).startsWith("There was a problem saving the Time Stretch Presets"));
}

}  // namespace
