/*
 * Checks ArrivedFile, which judges whether an audio file that has appeared is ready to import.
 * incompleteness returns an empty text for a whole file and a description otherwise. An
 * ArrivedFile object reports Whole, Incomplete or InUse. Test files are a generated tone, encoded
 * copies made with cCopyAudioFileNCT, and truncated or header-zeroed variants. A writer still at
 * work is imitated with an exclusive flock.
 */
#include "GeneratedAudio.h"
#include "import/ArrivedFile.h"
#include "components/codec/cCopyAudioFileNCT.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

class ArrivedFileTest : public HavrelTest {
protected:
    // The tone encoded into 'name' (its format from the extension, at 44.1 kHz stereo).
    QString encoded(const QString& wav, const QString& name, int type)
    {
        AudioFormatNCT format;
        format.FormatType = type;
        format.SampleRate = 44100;
        format.Channels = 2;
        cCopyAudioFileNCT copier;
        // CopyAudioFile returns 0 on success.
        EXPECT_EQ(copier.CopyAudioFile(wav, path(name), format), 0);
        return path(name);
    }

    // The first 'share' of the file's bytes, as a writer that paused leaves it.
    QString cut(const QString& whole, const QString& name, double share)
    {
        const QByteArray bytes = readFile(whole);
        // Keeps the first floor(size × share) bytes.
        return writeFile(path(name), bytes.left(qsizetype(bytes.size() * share)));
    }
};

TEST_F(ArrivedFileTest, AFileIsWholeWhenItDecodesAsLongAsItsHeaderSays)
{
    const QString wav = generated::writeTone(path("whole.wav"), 44100, 2, 6.0);
    QByteArray unfinished = readFile(wav);
    // In a WAV file, the four bytes after the "data" tag hold that chunk's length.
    unfinished.replace(unfinished.indexOf("data") + 4, 4, QByteArray(4, '\0'));  // a writer's header not yet filled in
    const QString mp3 = encoded(wav, "whole.mp3", AudioFormatNCT::TypeMp3);
    struct Case {
        QString file;
        bool whole;
    };
    const Case cases[] = {
        {wav, true},
        {cut(wav, "half.wav", 0.5), false},
        {writeFile(path("unfinished.wav"), unfinished), false},
        {mp3, true},
        {cut(mp3, "half.mp3", 0.5), false},
        {encoded(wav, "whole.mp2", AudioFormatNCT::TypeMp2), true},
        {encoded(wav, "whole.ogg", AudioFormatNCT::TypeOggVorbis), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString problem = ArrivedFile::incompleteness(c.file);
        // On failure the problem text is printed next to the assertion.
        EXPECT_EQ(problem.isEmpty(), c.whole) << problem.toStdString();
        const ArrivedFile arrived(c.file);
        EXPECT_EQ(arrived.state(), c.whole ? ArrivedFile::State::Whole : ArrivedFile::State::Incomplete);
    }
}

TEST_F(ArrivedFileTest, AFileAWriterHoldsLockedIsInUseAndTheLookHoldsItUntilDone)
{
    const QString wav = generated::writeTone(path("held.wav"), 22050, 1, 1.0);
    const int writer = ::open(QFile::encodeName(wav).constData(), O_RDONLY);
    ASSERT_GE(writer, 0);
    // LOCK_NB makes the lock attempt fail at once instead of blocking the test.
    ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
    // A file that another descriptor holds under an exclusive lock is judged InUse, not judged by
    // its content.
    EXPECT_EQ(ArrivedFile(wav).state(), ArrivedFile::State::InUse);
    ::close(writer);
    {
        const ArrivedFile arrived(wav);
        EXPECT_EQ(arrived.state(), ArrivedFile::State::Whole);
        // While it is looked at and imported, a writer taking the lock waits.
        const int late = ::open(QFile::encodeName(wav).constData(), O_RDONLY);
        // While arrived exists it holds a lock on the file, so another non-blocking exclusive lock
        // fails.
        EXPECT_NE(::flock(late, LOCK_EX | LOCK_NB), 0);
        ::close(late);
    }
    const int after = ::open(QFile::encodeName(wav).constData(), O_RDONLY);
    // Once arrived is destroyed the lock is gone and a writer can take it.
    EXPECT_EQ(::flock(after, LOCK_EX | LOCK_NB), 0);
    ::close(after);
}

}  // namespace
