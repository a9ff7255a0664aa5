/*
 * Drives Recorder through whole takes against the fixture's store and directory. Each test starts
 * a Take, feeds it float frames or lets an input deliver them, then stops, abandons or destroys
 * the recorder. It then checks the stored cart, the decoded audio, the files left in the audio
 * folder and the directory history. Other tests write partial files with RecordingFile directly,
 * cut off or killed mid-write in a child process, and check that Recorder::finishLeftRecordings
 * turns files of ended processes into their carts but leaves the current process's file.
 * RecordedCart::lengthText is checked as the text the history shows for lengths.
 */
#include "players/Recorder.h"

#include "components/DirectoryRecords.h"
#include "players/PlayerEvents.h"
#include "players/RecordedCart.h"
#include "players/RecordingFile.h"
#include "players/RecorderFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <chrono>
#include <cmath>
#include <csignal>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class RecorderTest : public RecorderFixture {
protected:
    // User and computer names are fixed, so stored description lines read "By Pat Presenter" and
    // "On STUDIO-PC".
    Recorder::Take takeInto(int cart, bool newCart = true, const QString& titleAtStart = {}) const
    {
        Recorder::Take take;
        take.cart = cart;
        take.newCart = newCart;
        take.titleAtStart = titleAtStart;
        take.userName = "Pat Presenter";
        take.computerName = "STUDIO-PC";
        return take;
    }

    // The recorder's entries in the history since the test began: action text, notes and
    // whether each is a system event.
    QList<std::tuple<QString, QString, bool>> recorderEntries()
    {
        QList<DirectoryHistoryEvent> events;
        EXPECT_TRUE(directory->history(DirectoryHistoryQuery{}, events)) << directory->lastError().toStdString();
        QList<std::tuple<QString, QString, bool>> entries;
        for (const DirectoryHistoryEvent& e : events)
            if (e.actionCode >= DirectoryAction::RecordingStarted && e.actionCode <= DirectoryAction::RecordingAbandoned)
                entries << std::tuple{e.actionText, e.notes, e.systemEvent};
        return entries;
    }

    // A process id that has ended: a partial file named for it is a killed run's.
    static qint64 endedProcessId()
    {
        QProcess process;
        // The process has ended once waitForFinished returns. If processId() then gives no
        // positive id, 999999 is used as the number in the partial file's name.
        process.start("true", {});
        process.waitForFinished();
        return process.processId() > 0 ? process.processId() : 999999;
    }
};

TEST_F(RecorderTest, ALevelTriggeredTakeBeginsAtTheFirstFramePassingTheLevel)
{
    struct Case {
        const char* what;
        bool useTrigger;
        int percent;
        double expectedSeconds;
    };
    // Half a second of silence, then two seconds of a tone at half of full scale.
    const QList<Case> cases{
        {"the tone passes 30%", true, 30, 2.0},
        {"the level is the tone's own", true, 50, 2.0},
        {"without the trigger the silence is recorded too", false, 30, 2.5},
    };
    // Carts from 100 up are new carts in the presenter's personal area, 100 to 109; each case
    // takes the next one.
    int cart = 100;
    for (const Case& c : cases) {
        Recorder recorder(*store, directory.get());
        Recorder::Take take = takeInto(cart);
        take.useTrigger = c.useTrigger;
        take.triggerPercent = c.percent;
        ASSERT_TRUE(recorder.start(take, wavSettings())) << recorder.errorText().toStdString();
        EXPECT_EQ(recorder.state(), c.useTrigger ? Recorder::State::Waiting : Recorder::State::Recording) << c.what;
        // 0.5 s of silence is 4000 frames, followed by 16000 tone frames, 20000 in all. Blocks of
        // 1500 start at 0, 1500, 3000, and so on, so the third block holds frames 3000 to 4499 and
        // crosses the tone's start at 4000. The last block is the 500 frames left over, hence the
        // min.
        const std::vector<float> input = silenceThenTone(0.5, 2.0);
        // Fed in the device's small blocks, one crossing the silence's end.
        for (size_t at = 0; at < input.size(); at += 1500)
            ASSERT_TRUE(recorder.feed(input.data() + at, qint64(std::min<size_t>(1500, input.size() - at))));
        // By now both kinds of take are recording: a trigger fires inside the third block.
        EXPECT_EQ(recorder.state(), Recorder::State::Recording) << c.what;
        ASSERT_TRUE(recorder.stop()) << recorder.errorText().toStdString();

        const CartRecord record = stored(cart);
        // With the trigger the take starts at frame 4000 and keeps 16000 frames, 2.0 s; without
        // it, it keeps all 20000, 2.5 s. The 50% case shows that a tone exactly at the level fires
        // the trigger.
        EXPECT_NEAR(record.Length, c.expectedSeconds, 0.001) << c.what;
        const std::vector<int16_t> audio = decode(record.FileName);
        ASSERT_EQ(qint64(audio.size()), qint64(std::lround(c.expectedSeconds * kRate))) << c.what;
        // A tone at 0.5 of full scale decodes near 16384 in 16-bit, so at least 16000 means the
        // first frame is tone. Without the trigger the first frame is silence, 0.
        if (c.useTrigger)
            EXPECT_GE(std::abs(int(audio.front())), 16000) << c.what << ": the take begins with the tone";
        else
            EXPECT_EQ(audio.front(), 0) << c.what;
        ++cart;
    }
}

TEST_F(RecorderTest, EachStateAndMomentOfATakeIsReportedByItsEventCode)
{
    using namespace RecorderEvent;
    struct Case {
        const char* what;
        bool useTrigger;
        float toneLevel;  // the trigger is at 30%
        bool abandon;
        QList<int> events;
    };
    // A trigger that never fires still reports Started after Waiting. Stopping such a take reports
    // Abandoned, not Ended.
    const QList<Case> cases{
        {"recorded at once, stopped", false, 0.5f, false, {Recording, Started, Idle, Ended}},
        {"waiting for the level, then recording", true, 0.5f, false, {Waiting, Started, Recording, Idle, Ended}},
        {"the level never reached", true, 0.1f, false, {Waiting, Started, Idle, Abandoned}},
        {"abandoned", false, 0.5f, true, {Recording, Started, Idle, Abandoned}},
    };
    int cart = 100;
    for (const Case& c : cases) {
        Recorder recorder(*store, directory.get());
        QList<int> events;
        QObject::connect(&recorder, &Recorder::recorderEvent, [&events](int code) { events << code; });
        Recorder::Take take = takeInto(cart++);
        take.useTrigger = c.useTrigger;
        take.triggerPercent = 30;
        ASSERT_TRUE(recorder.start(take, wavSettings())) << recorder.errorText().toStdString();
        // 0.2 s of silence then 0.5 s of tone, fed in one block. The 0.1 tone stays under the 30%
        // trigger.
        const std::vector<float> input = silenceThenTone(0.2, 0.5, c.toneLevel);
        ASSERT_TRUE(recorder.feed(input.data(), qint64(input.size())));
        if (c.abandon)
            recorder.abandon();
        else
            ASSERT_TRUE(recorder.stop()) << recorder.errorText().toStdString();
        EXPECT_EQ(events, c.events) << c.what;
    }
}

TEST_F(RecorderTest, ATakeThatNeverReachesTheLevelIsAbandonedAndLeavesTheCartAsItWas)
{
    storeCart(300, "Studio ident", true);
    // The cart is seeded with audio, so the take (newCart false) records over an existing cart,
    // and before holds what must survive.
    const CartRecord before = stored(300);
    const QByteArray audioBefore = readFile(before.FileName);
    Recorder recorder(*store, directory.get());
    Recorder::Take take = takeInto(300, false, "Studio ident");
    take.useTrigger = true;
    take.triggerPercent = 80;
    ASSERT_TRUE(recorder.start(take, wavSettings()));
    const std::vector<float> quiet = silenceThenTone(1.0, 1.0, 0.5f);
    ASSERT_TRUE(recorder.feed(quiet.data(), qint64(quiet.size())));
    EXPECT_EQ(recorder.state(), Recorder::State::Waiting);
    // Stopping a take that never triggered keeps description, lines, length and file bytes as they
    // were, and no .recording- file is left.
    ASSERT_TRUE(recorder.stop());

    const CartRecord after = stored(300);
    EXPECT_EQ(after.Description, "Studio ident");
    EXPECT_EQ(after.DescriptionLine, before.DescriptionLine);
    EXPECT_EQ(after.Length, before.Length);
    EXPECT_EQ(readFile(after.FileName), audioBefore);
    EXPECT_FALSE(audioFiles().join(' ').contains(".recording-"));
}

TEST_F(RecorderTest, AbandoningATakeLeavesTheCartAsItWasNeverTitledRecording)
{
    storeCart(301, "Traffic bed", true);
    const CartRecord before = stored(301);
    const QByteArray audioBefore = readFile(before.FileName);
    Recorder recorder(*store, directory.get());
    // Without useTrigger the take records from the first fed frame.
    ASSERT_TRUE(recorder.start(takeInto(301, false, "Traffic bed"), wavSettings()));
    const std::vector<float> tone = silenceThenTone(0, 1.5);
    ASSERT_TRUE(recorder.feed(tone.data(), qint64(tone.size())));
    EXPECT_EQ(stored(301).Description, "Traffic bed") << "nothing is stored while recording";
    recorder.abandon();

    EXPECT_EQ(stored(301).Description, "Traffic bed");
    EXPECT_EQ(stored(301).Length, before.Length);
    EXPECT_EQ(readFile(stored(301).FileName), audioBefore);
    EXPECT_FALSE(audioFiles().join(' ').contains(".recording-"));
    // Both entries are system events whose notes hold just the cart number.
    EXPECT_EQ(recorderEntries(), (QList<std::tuple<QString, QString, bool>>{{"Recorded Cart (Start)", "301", true},
                                                                             {"Recorded Cart (Abandoned)", "301", true}}));
}

TEST_F(RecorderTest, TheEndStoresAudioTitleAndRecordingLinesAndTheHistoryEntries)
{
    Recorder recorder(*store, directory.get());
    ASSERT_TRUE(recorder.start(takeInto(104), wavSettings()));
    // 62.25 s at 8000 is 498000 frames, fed in one block.
    const std::vector<float> tone = silenceThenTone(0, 62.25);
    ASSERT_TRUE(recorder.feed(tone.data(), qint64(tone.size())));
    ASSERT_TRUE(recorder.stop()) << recorder.errorText().toStdString();

    const CartRecord record = stored(104);
    EXPECT_EQ(record.Description, "New Audio Recorded");
    EXPECT_EQ(record.DescriptionLine[0], "By Pat Presenter");
    EXPECT_EQ(record.DescriptionLine[1], "On STUDIO-PC");
    EXPECT_NEAR(record.Length, 62.25, 0.001);
    // The take lands in a file named for the cart with the container's extension. It is the only
    // file left in the folder, so no partial file remains.
    EXPECT_EQ(QFileInfo(record.FileName).fileName(), "104.wav");
    EXPECT_EQ(audioFiles(), QStringList{"104.wav"});
    // 1:02.3 is 62.25 s to the tenth: 1 minute, and 2.25 s rounding up to 2.3. Only "New Cart
    // Recorded" is a user event, and it comes because newCart was true, as the next test shows by
    // its absence.
    EXPECT_EQ(recorderEntries(), (QList<std::tuple<QString, QString, bool>>{
                                     {"Recorded Cart (Start)", "104", true},
                                     {"Recorded Cart (End)", "104 - Length: 1:02.3", true},
                                     {"New Cart Recorded", "104 - Length: 1:02.3", false},
                                 }));
}

TEST_F(RecorderTest, RecordingOverACartKeepsWhatAnotherWorkstationWroteMeanwhile)
{
    storeCart(302, "Old promo", true);
    Recorder recorder(*store, directory.get());
    ASSERT_TRUE(recorder.start(takeInto(302, false, "Old promo"), wavSettings()));
    const std::vector<float> tone = silenceThenTone(0, 1.0);
    ASSERT_TRUE(recorder.feed(tone.data(), qint64(tone.size())));
    // Meanwhile another workstation retitles the cart and changes its notes.
    ASSERT_EQ(store->saveCart(302, [](CartRecord& record) {
        record.Description = "Summer promo";
        record.Notes = "Changed elsewhere";
    }),
              0);
    // Stop does not write back the record as it was at start: the outside edits to description and
    // notes survive, and the length becomes the take's 1.0 s.
    ASSERT_TRUE(recorder.stop());

    const CartRecord record = stored(302);
    EXPECT_EQ(record.Description, "Summer promo");
    EXPECT_EQ(record.Notes, "Changed elsewhere");
    EXPECT_NEAR(record.Length, 1.0, 0.001);
    // An overwritten cart that was not new leaves no "New Cart Recorded" entry.
    EXPECT_EQ(recorderEntries().size(), 2);
    EXPECT_EQ(std::get<0>(recorderEntries().last()), "Recorded Cart (End)");
}

TEST_F(RecorderTest, ARecorderThatGoesMidTakeKeepsWhatWasRecorded)
{
    {
        Recorder recorder(*store, directory.get());
        ASSERT_TRUE(recorder.start(takeInto(106), wavSettings()));
        const std::vector<float> tone = silenceThenTone(0, 3.0);
        ASSERT_TRUE(recorder.feed(tone.data(), qint64(tone.size())));
    }
    // Leaving the block destroyed the recorder with the take still running. The cart then holds
    // all 3.0 s as a new recorded cart.
    EXPECT_NEAR(stored(106).Length, 3.0, 0.001);
    EXPECT_EQ(stored(106).Description, "New Audio Recorded");
}

// The input's device delivers on its own thread however long the window thread is held up:
// what finds no room in the input's ring is lost and counted, never piled up in memory.
TEST_F(RecorderTest, AnInputTheRecorderFallsBehindLosesOnlyWhatFindsNoRoomAndSaysSo)
{
    // Logging is enabled before the take so both "fell behind" messages are captured.
    enableLog();
    NullAudioInput input;
    // A ring of 0.25 s holds 2000 frames at 8000.
    input.setBufferSeconds(0.25);
    Recorder recorder(*store, directory.get());
    ASSERT_TRUE(recorder.start(takeInto(107), wavSettings(), &input));
    // The window thread is held up for a second: nothing takes the frames away meanwhile.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(recorder.stop()) << recorder.errorText().toStdString();

    // About 8000 frames arrive during the held-up second. At most 2000 + 800 (a tenth of a second
    // of slack) are kept, and at least 4000 are lost.
    const qint64 delivered = input.framesRecorded() + input.framesLost();
    EXPECT_GE(delivered, kRate) << "the device delivered in real time all along";
    EXPECT_LE(input.framesRecorded(), kRate / 4 + kRate / 10) << "the ring's quarter second, and what came after";
    EXPECT_GE(input.framesLost(), kRate / 2);
    EXPECT_EQ(recorder.framesLost(), input.framesLost());
    EXPECT_NEAR(stored(107).Length, double(input.framesRecorded()) / kRate, 0.001) << "the cart took what was kept";
    EXPECT_EQ(logTexts().filter("fell behind").size(), 2) << "when it began, and the whole at the end";
}

// A writer stopped without its end is what a killed program leaves: the file plays as far
// as its last second, and the next start finishes it into its cart.
TEST_F(RecorderTest, AWriterCutOffLeavesADecodableFileTheNextStartFinishesIntoItsCart)
{
    struct Case {
        const char* container;
        const char* encoder;
        const char* extension;
        int cart;
    };
    const QList<Case> cases{
        {"wav", "pcm_s16le", "wav", 107},
        {"mp2", "mp2", "mp2", 108},
    };
    // One ended process id serves both cases. Each case has its own cart and extension, so the
    // partial paths differ.
    const qint64 ended = endedProcessId();
    for (const Case& c : cases) {
        AudioCodec::EncoderSettings settings = wavSettings();
        settings.container = c.container;
        settings.encoder = c.encoder;
        // The mp2 case runs at 32000, so its 2.5 s tone is 80000 frames, against 20000 for wav.
        settings.sampleRate = c.container == QString("mp2") ? 32000 : kRate;
        const QString partial = RecordingFile::partialPath(audioFolder, c.cart, c.extension, ended);
        {
            RecordingFile file;
            ASSERT_TRUE(file.open(partial, settings)) << file.errorText().toStdString();
            const std::vector<float> tone(size_t(settings.sampleRate * 2.5), 0.25f);
            ASSERT_TRUE(file.write(tone.data(), qint64(tone.size())));
            // cutOff leaves the file without its end, as a killed program would. The decode bounds
            // of 1.9 to 2.6 s allow for whatever was not yet flushed.
            file.cutOff();
        }
        const std::vector<int16_t> cut = decode(partial);
        EXPECT_GE(double(cut.size()) / settings.sampleRate, 1.9) << c.container << ": at least the flushed seconds play";
        EXPECT_LE(double(cut.size()) / settings.sampleRate, 2.6) << c.container;
    }
    // A recording going on in a running process of this workstation is left alone.
    const QString running = RecordingFile::partialPath(audioFolder, 109, "wav", QCoreApplication::applicationPid());
    // Four bytes suffice: the name carries this running process's id, so finishLeftRecordings must
    // pass the file over.
    writeFile(running, QByteArray("RIFF"));

    // The carts come back in the order 107, 108, and each is finished as a new recording under
    // this computer's name.
    const QList<int> finished = Recorder::finishLeftRecordings(*store, "STUDIO-PC");
    EXPECT_EQ(finished, (QList<int>{107, 108}));
    for (const Case& c : cases) {
        const CartRecord record = stored(c.cart);
        EXPECT_GE(record.Length, 1.9) << c.container;
        EXPECT_EQ(record.Description, "New Audio Recorded");
        EXPECT_EQ(record.DescriptionLine[1], "On STUDIO-PC");
        EXPECT_EQ(QFileInfo(record.FileName).fileName(), QString::number(c.cart) + "." + c.extension);
        EXPECT_FALSE(decode(record.FileName).empty());
    }
    EXPECT_TRUE(QFile::exists(running));
    EXPECT_EQ(audioFiles().filter(".recording-"), QStringList{QFileInfo(running).fileName()});
}

// The real thing: a child process records and is killed mid-take.
TEST_F(RecorderTest, AKilledRecordingProcessLeavesAFileTheNextStartFinishes)
{
    const QString folder = audioFolder;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child uses no test assertions. It ends itself by SIGKILL; _exit, which skips exit
    // handlers, is reached only if the kill does not take effect.
    if (child == 0) {
        RecordingFile file;
        if (file.open(RecordingFile::partialPath(folder, 103, "wav", getpid()), wavSettings())) {
            // The device's blocks: three seconds are handed over, the last 1234 frames not.
            const std::vector<float> tone(800, 0.25f);
            for (int block = 0; block < 30; ++block)
                file.write(tone.data(), qint64(tone.size()));
            file.write(tone.data(), 1234 - 800);
            file.write(tone.data(), 800);
        }
        ::kill(getpid(), SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The parent confirms the child died by SIGKILL, so the file was never closed normally.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    const QStringList left = audioFiles().filter(".recording-");
    ASSERT_EQ(left.size(), 1);
    const std::vector<int16_t> cut = decode(QDir(audioFolder).filePath(left.first()));
    // 25234 frames were written, but the decoded partial holds exactly 24000, the 3 whole seconds.
    EXPECT_EQ(qint64(cut.size()), qint64(3 * kRate)) << "the file plays up to its last whole second";

    // finishLeftRecordings returns the carts it completed, and the partial file turned into cart
    // 103 is gone afterwards.
    EXPECT_EQ(Recorder::finishLeftRecordings(*store, "STUDIO-PC"), QList<int>{103});
    EXPECT_NEAR(stored(103).Length, 3.0, 0.01);
    EXPECT_TRUE(audioFiles().filter(".recording-").isEmpty());
}

TEST_F(RecorderTest, LengthsReadAsTheHistoryShowsThem)
{
    // 0.05 rounds up to 0.1, and 59.96 carries into a whole minute as 1:00.0. 3725.4 s stays in
    // minutes, 62:05.4, with no hours field.
    const QList<std::pair<double, QString>> cases{
        {0.0, "0:00.0"}, {0.04, "0:00.0"}, {0.05, "0:00.1"}, {59.96, "1:00.0"}, {62.25, "1:02.3"}, {3725.4, "62:05.4"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(RecordedCart::lengthText(seconds), text) << seconds;
}

}  // namespace
