#pragma once

// A station ready for imports: its Station Database, one Reredurid location and the cart
// store over them, and audio files the tests write and encode with the real codecs.

#include "GeneratedAudio.h"
#include "components/AudioEncoder.h"
#include "components/CartStore.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutAudio.h"
#include "components/RereduridInterface.h"
#include "components/codec/cCopyAudioFileNCT.h"
#include "support/ScriptedComponentDialogs.h"
#include "support/Station.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <memory>
#include <utility>

// Integrated loudness and true peak of a file as the ffmpeg command's ebur128 filter
// measures them (an independent meter).
inline std::pair<double, double> ffmpegLoudness(const QString& file)
{
    QProcess p;
    p.start("ffmpeg", {"-nostats", "-hide_banner", "-i", file, "-af", "ebur128=peak=true", "-f", "null", "-"});
    EXPECT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardError());
    const QString summary = text.mid(text.lastIndexOf("Summary:"));
    const auto number = [&](const char* pattern) {
        const QRegularExpressionMatch m = QRegularExpression(pattern).match(summary);
        EXPECT_TRUE(m.hasMatch()) << pattern << summary.toStdString();
        return m.captured(1).toDouble();
    };
    return {number(R"(I:\s+(-?[\d.]+) LUFS)"), number(R"(True peak:\s+Peak:\s+(-?[\d.]+) dBFS)")};
}

class ImportStationTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        ASSERT_TRUE(prepareStation(station, root()));
        playout = std::make_shared<PlayoutInterface>();
        ASSERT_EQ(playout->openStationFile(PlayoutInterface::stationDatabaseFile(station.dataLocation), true), 0);
        general = std::make_unique<PlayoutGeneral>(playout);
        audio = std::make_unique<PlayoutAudio>(playout);
        reredurid = std::make_unique<RereduridInterface>(dialogs);
        ASSERT_TRUE(reredurid->loadProfile(station.profile));
        store = std::make_unique<CartStore>(*reredurid, *audio);
        QDir().mkpath(path("in"));
    }

    // A WAV tone in the "in" folder.
    QString wav(const QString& name, double seconds = 1.0, int rate = 22050, int channels = 1)
    {
        return generated::writeTone(path("in/" + name), rate, channels, seconds);
    }
    // A tone encoded into the format its name's extension says.
    QString encoded(const QString& name, int type, double seconds = 1.0)
    {
        const QString source = generated::writeTone(path("work-" + name + ".wav"), 22050, 1, seconds);
        AudioFormatNCT format;
        format.FormatType = type;
        cCopyAudioFileNCT copier;
        const QString target = path("in/" + name);
        EXPECT_EQ(copier.CopyAudioFile(source, target, format), 0) << copier.GetLastErrorDescription().toStdString();
        QFile::remove(source);
        return target;
    }
    // A FLAC file of a tone, written by the codec library directly.
    QString flac(const QString& name, double seconds = 1.0)
    {
        AudioCodec::EncoderSettings settings;
        settings.container = QStringLiteral("flac");
        settings.encoder = QStringLiteral("flac");
        settings.sampleRate = 22050;
        settings.channels = 1;
        AudioCodec::Encoder encoder;
        const QString target = path("in/" + name);
        EXPECT_TRUE(encoder.open(target, settings)) << encoder.errorText().toStdString();
        std::vector<int16_t> frames(size_t(seconds * 22050));
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = int16_t(8000 * std::sin(2 * M_PI * 441.0 * double(i) / 22050));
        EXPECT_TRUE(encoder.write(frames.data(), int(frames.size())));
        EXPECT_TRUE(encoder.finish());
        return target;
    }
    // Gives the cart a record with audio.
    void fillCart(int cart, const QString& description = QStringLiteral("Already here"))
    {
        ASSERT_EQ(store->importAudio(cart, generated::writeTone(path("fill.wav"), 8000, 1, 0.5), false), 0);
        ASSERT_EQ(store->saveCart(cart, [&](CartRecord& r) { r.Description = description; }), 0);
    }
    // The files in the Reredurid location (audio and any work file left behind).
    QStringList locationFiles() const
    {
        return QDir(station.audioLocation).entryList(QDir::Files, QDir::Name);
    }

    ReadyStation station;
    ScriptedComponentDialogs dialogs;
    std::shared_ptr<PlayoutInterface> playout;
    std::unique_ptr<PlayoutGeneral> general;
    std::unique_ptr<PlayoutAudio> audio;
    std::unique_ptr<RereduridInterface> reredurid;
    std::unique_ptr<CartStore> store;
};
