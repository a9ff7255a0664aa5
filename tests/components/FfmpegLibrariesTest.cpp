/*
 * Checks that the FFmpeg codec libraries are brought in on first use rather than by the system
 * loader at start. One test reads each built program's dynamic section. The other calls an FFmpeg
 * function directly, then checks the loader's state and the files mapped into the process.
 */
#include "components/FfmpegLibraries.h"
#include "support/HavrelProgram.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

extern "C" {
#include <libavcodec/avcodec.h>
}

using FfmpegLibrariesTest = HavrelTest;

// The libraries come in on first use: neither program names them among the libraries the
// system loader brings in at start.
TEST_F(FfmpegLibrariesTest, ProgramsDoNotLoadTheCodecLibrariesAtStart)
{
    // The programs are looked for in the src folder beside the test binary's folder in the build
    // tree.
    const QString folder = QCoreApplication::applicationDirPath() + "/../src/";
    for (const QString program : {QStringLiteral("havrel"), QStringLiteral("havrel-manager")}) {
        QProcess readelf;
        readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), folder + program});
        ASSERT_TRUE(readelf.waitForFinished(30000));
        ASSERT_EQ(readelf.exitCode(), 0) << program.toStdString();
        const QString needed = QString::fromLocal8Bit(readelf.readAllStandardOutput());
        // libQt6Core must show up, which proves that readelf listed the needed libraries at all.
        EXPECT_TRUE(needed.contains(QStringLiteral("libQt6Core"))) << needed.toStdString();
        EXPECT_FALSE(needed.contains(QStringLiteral("libavcodec"))) << needed.toStdString();
        EXPECT_FALSE(needed.contains(QStringLiteral("libavformat"))) << needed.toStdString();
    }
}

TEST_F(FfmpegLibrariesTest, FirstUseLoadsThemAndTheCallsReachTheLibrary)
{
    // The checks after this direct call show that it loaded the library, and that a later load()
    // returns true with an empty error.
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MP2);
    ASSERT_NE(encoder, nullptr);
    EXPECT_STREQ(encoder->name, "mp2");
    EXPECT_TRUE(FfmpegLibraries::isLoaded());
    EXPECT_TRUE(FfmpegLibraries::load());
    EXPECT_EQ(FfmpegLibraries::loadError(), "");

    // On Linux, /proc/self/maps lists every file mapped into the process, so libavcodec.so
    // appearing there shows the library really was loaded.
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_TRUE(maps.readAll().contains("libavcodec.so"));
}
