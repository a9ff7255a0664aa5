/*
 * Checks QuickRecord::Prepare, which turns the cart text a user typed into a Recorder::Take, or
 * into nothing, asking questions through the fixture's prompts on the way. RecorderFixture
 * supplies the directory, playout audio, general settings, cart store and queued prompt answers,
 * along with helpers that store carts and list audio files. The tests show four behaviours. A
 * missing or invalid cart number takes the user's first free personal cart. A cart already in use
 * asks before it is overwritten. The level-trigger mode decides whether the take waits for the
 * level. Refusing at any prompt leaves the store and the audio files as they were.
 */
#include "players/QuickRecord.h"

#include "players/RecorderFixture.h"

namespace {

class QuickRecordTest : public RecorderFixture {
protected:
    std::optional<Recorder::Take> prepare(const QString& cartText)
    {
        // The computer name passed here comes back as the take's computerName.
        return QuickRecord::Prepare(cartText, QuickRecord::Sources{*directory, *playoutAudio, *general, "STUDIO-PC"});
    }

    // The exact wording expected for the overwrite question, with the cart's title in brackets.
    QString overwriteQuestion(const QString& title) const
    {
        return "This cart is already in use (" + title + ")\n\nDo you want to overwrite it?";
    }
};

TEST_F(QuickRecordTest, WithoutAFreePersonalCartTheUserIsToldAndNothingIsRecorded)
{
    struct Case {
        const char* what;
        int first;
        int last;
    };
    const QList<Case> cases{
        {"a user without a personal edit area", 0, 0},
        {"an edit area whose every cart is taken", 100, 101},
    };
    storeCart(100, "Taken");
    storeCart(101, "Taken too");
    const QStringList filesBefore = audioFiles();
    for (const Case& c : cases) {
        // The edit area spans carts first to last. 0 to 0 gives no personal area, and 100 to 101
        // holds only the two carts stored above.
        DirectoryUser user{QStringLiteral("user%1").arg(c.first), "A User", RightsAll, c.first, c.last};
        ASSERT_TRUE(directory->addUser(user, "user password")) << directory->lastError().toStdString();
        ASSERT_TRUE(directory->logonAs(user));
        // Queues Ok for the information prompt that reports no free cart.
        prompts.answer(PromptAnswer::Ok);
        EXPECT_FALSE(prepare(QString())) << c.what;
        ASSERT_FALSE(prompts.records().isEmpty());
        EXPECT_EQ(prompts.records().last().text, QuickRecord::kNoFreeCarts) << c.what;
        EXPECT_EQ(prompts.records().last().icon, PromptIcon::Information);
        EXPECT_EQ(prompts.records().last().buttons, PromptButtons::Ok);
    }
    // No audio file was made and no cart was added by either failed prepare.
    EXPECT_EQ(audioFiles(), filesBefore);
    EXPECT_EQ(store->cartNumbers(1, CartRecord::MaxCartNumber), (QList<int>{100, 101}));
}

TEST_F(QuickRecordTest, TheFirstFreePersonalCartIsTakenWhenNoValidCartIsGiven)
{
    storeCart(100, "Taken");
    storeCart(102, "Taken too");
    // An empty, zero, non-numeric or negative text each counts as no cart given.
    for (const QString& text : {QString(), QString("0"), QString("not a cart"), QString("-5")}) {
        const std::optional<Recorder::Take> take = prepare(text);
        ASSERT_TRUE(take) << text.toStdString();
        // Carts 100 and 102 are taken, so 101 is the first free one.
        EXPECT_EQ(take->cart, 101);
        EXPECT_TRUE(take->newCart);
        EXPECT_EQ(take->userName, "Pat Presenter");
        EXPECT_EQ(take->computerName, "STUDIO-PC");
    }
    // The first free personal cart is also given as text, and finding it asks no question.
    EXPECT_EQ(QuickRecord::FirstFreePersonalCart(*directory, *playoutAudio), "101");
    EXPECT_TRUE(prompts.records().isEmpty());
}

TEST_F(QuickRecordTest, OverwriteDeclinedAndTriggerCancelledChangeNothing)
{
    storeCart(500, "Morning jingle", true);
    const CartRecord before = stored(500);
    const QStringList filesBefore = audioFiles();

    // The overwrite question is answered No, so nothing goes on to the trigger question.
    prompts.answer(PromptAnswer::No);
    EXPECT_FALSE(prepare("500"));
    ASSERT_EQ(prompts.records().size(), 1);
    EXPECT_EQ(prompts.records()[0].text, overwriteQuestion("Morning jingle"));
    EXPECT_EQ(prompts.records()[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(prompts.records()[0].icon, PromptIcon::Question);
    EXPECT_EQ(prompts.records()[0].defaultButton, PromptAnswer::No);

    ASSERT_EQ(general->setLevelTriggerMode(PlayoutGeneral::LevelTriggerAsk), 0);
    ASSERT_EQ(general->setLevelTriggerLevel(12.5), 0);
    // Yes to the overwrite and then Cancel to the trigger question. The third prompt recorded is
    // the trigger question, and it shows the level as 12.5%.
    prompts.answer(PromptAnswer::Yes).answer(PromptAnswer::Cancel);
    EXPECT_FALSE(prepare("500"));
    ASSERT_EQ(prompts.records().size(), 3);
    EXPECT_EQ(prompts.records()[2].text, "Do you want to use the Level Trigger (12.5%)?");
    EXPECT_EQ(prompts.records()[2].buttons, PromptButtons::YesNoCancel);
    EXPECT_EQ(prompts.records()[2].defaultButton, PromptAnswer::No);

    // Cancelling after agreeing to overwrite still leaves cart 500 and its audio as they were.
    EXPECT_EQ(stored(500).Description, before.Description);
    EXPECT_EQ(stored(500).Length, before.Length);
    EXPECT_EQ(stored(500).FileName, before.FileName);
    EXPECT_EQ(audioFiles(), filesBefore);
}

TEST_F(QuickRecordTest, TheTriggerModeDecidesWhetherTheTakeWaitsForTheLevel)
{
    struct Case {
        int mode;
        std::optional<PromptAnswer> answer;  // to the question, when it is asked
        bool waits;
    };
    // Mode 0 never waits and asks nothing, mode 1 asks and follows the answer, and mode 2 always
    // waits without asking.
    const QList<Case> cases{
        {0, std::nullopt, false},
        {1, PromptAnswer::Yes, true},
        {1, PromptAnswer::No, false},
        {2, std::nullopt, true},
    };
    // The trigger level is 40 for every mode, even when the take does not wait.
    ASSERT_EQ(general->setLevelTriggerLevel(40), 0);
    for (const Case& c : cases) {
        ASSERT_EQ(general->setLevelTriggerMode(c.mode), 0);
        // The prompts counted before this case, so that only this prepare's questions are counted.
        const qsizetype asked = prompts.records().size();
        if (c.answer)
            prompts.answer(*c.answer);
        // Cart 105 is not stored, so no overwrite question comes, and the only prompt possible is
        // the trigger question.
        const std::optional<Recorder::Take> take = prepare("105");
        ASSERT_TRUE(take) << "mode " << c.mode;
        EXPECT_EQ(take->useTrigger, c.waits) << "mode " << c.mode;
        EXPECT_EQ(take->triggerPercent, 40);
        EXPECT_EQ(prompts.records().size() - asked, c.answer ? 1 : 0) << "mode " << c.mode;
    }
}

}  // namespace
