/*
 * Checks at start-up whether this machine can run the program: a Qt platform that shows windows,
 * Qt's SQLite driver, and the FFmpeg codecs for reading and writing audio. Each check returns true
 * or false, and on failure it shows a Stop message through the prompter when the caller asks. The
 * codec check is split into missingCodecs, which returns text, and missingCodecsMessage, so
 * finding the codecs and telling the user can happen at different times. The file also gives the
 * system name and kernel text for the splash window.
 */
#include "components/SystemCheck.h"

#include "core/Prompter.h"
#include "components/FfmpegLibraries.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QStringList>
#include <QSysInfo>
#include <QVariant>


extern "C" {
#include <libavcodec/avcodec.h>
}

namespace SystemCheck {

namespace {
// Nothing is shown when showMessage is false, so checks can run quietly.
void tell(bool showMessage, const QString& text)
{
    if (showMessage)
        prompter().message(text, PromptButtons::Ok, PromptIcon::Stop);
}
}  // namespace

bool platformUsable(bool showMessage)
{
    // A QGuiApplication publishes its platform's name; a plain core application has none.
    const QCoreApplication* app = QCoreApplication::instance();
    // With no application object, or with a core-only application, the platform name is empty and
    // the check fails.
    const QString platform = app ? app->property("platformName").toString() : QString();
    if (!platform.isEmpty())
        return true;
    tell(showMessage, QStringLiteral("The Havrel Manager needs a graphical display to run, and none could be used.\n\n"
                                     "Start it from a desktop session, or under a virtual display (xvfb-run)."));
    return false;
}

bool databaseDriverPresent(bool showMessage)
{
    if (QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return true;
    tell(showMessage, QStringLiteral("The SQLite database driver of Qt is not installed, so the Havrel databases "
                                     "cannot be opened.\n\nInstall the package libqt6sql6-sqlite."));
    return false;
}

QString missingCodecs()
{
    // When the libraries fail to load, the load error is returned in place of codec names, so
    // codecsPresent shows that error inside the missing-codecs message.
    if (!FfmpegLibraries::load())
        return FfmpegLibraries::loadError();
    struct Needed {
        AVCodecID id;
        bool encoder;
        const char* name;
    };
    // PCM and MP2 are needed both ways. MP3 is needed only for decoding.
    static const Needed needed[] = {
        {AV_CODEC_ID_PCM_S16LE, false, "pcm_s16le decoder"}, {AV_CODEC_ID_PCM_S16LE, true, "pcm_s16le encoder"},
        {AV_CODEC_ID_MP2, false, "mp2 decoder"},             {AV_CODEC_ID_MP2, true, "mp2 encoder"},
        {AV_CODEC_ID_MP3, false, "mp3 decoder"},
    };
    QStringList missing;
    for (const Needed& n : needed) {
        const AVCodec* codec = n.encoder ? avcodec_find_encoder(n.id) : avcodec_find_decoder(n.id);
        if (!codec)
            missing << QString::fromLatin1(n.name);
    }
    // An empty result means that every codec was found.
    return missing.join(QStringLiteral(", "));
}

QString missingCodecsMessage(const QString& missing)
{
    return "These audio codecs are missing from the installed FFmpeg libraries: " + missing
           + "\n\nInstall the FFmpeg libraries of your distribution (libavcodec).";
}

bool codecsPresent(bool showMessage)
{
    const QString missing = missingCodecs();
    if (missing.isEmpty())
        return true;
    tell(showMessage, missingCodecsMessage(missing));
    return false;
}

QString platformName() { return QSysInfo::prettyProductName(); }

QString platformVersion()
{
    QString kernel = QSysInfo::kernelVersion();
    // Cuts the kernel text at its first NUL character, if it has one, before "Kernel " is added in
    // front.
    const qsizetype nul = kernel.indexOf(QChar(0));
    if (nul >= 0)
        kernel.truncate(nul);
    return "Kernel " + kernel;
}

}  // namespace SystemCheck
