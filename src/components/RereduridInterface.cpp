/*
 * Keeps the Reredurid's audio folders in its group of a settings profile: a count, plus one
 * numbered key per folder starting at 1. Reads go through audioLocationCount, so keys above the
 * count are never seen. Writes go through setAudioLocations and reach the file only on
 * saveLocations. loadProfile must come first, because reads and writes act on the loaded profile.
 */
#include "components/RereduridInterface.h"

#include "components/ComponentDialogs.h"
#include "components/FileUtility.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kGroup = QStringLiteral("Reredurid");
const QString kCount = QStringLiteral("AudioLocationCount");
QString locationKey(int index) { return QStringLiteral("AudioLocation%1").arg(index); }

const QStringList kAudioSuffixes{"wav", "mp2", "mp3", "ogg", "wma", "pcm", "vox", "g721", "g723", "g726", "bwf", "flac"};
const QStringList kPictureSuffixes{"jpg", "jpe", "jpeg", "bmp", "png", "gif"};
const QStringList kTemporarySuffixes{"tmp"};
}  // namespace

RereduridInterface::RereduridInterface(ComponentDialogs& dialogs) : m_dialogs(dialogs) {}

QString RereduridInterface::standardAudioLocation() { return QDir::homePath() + "/Brindle/Reredurid"; }

bool RereduridInterface::loadProfile(const QString& name)
{
    // This is reset before loading, so an interface closed earlier reports open again once a
    // profile loads.
    m_closed = false;
    return m_profile.load(name);
}

SettingsCheck RereduridInterface::checkSettings()
{
    // Only location 1 decides. When it is set, the result is Good or Bad by whether that folder
    // exists. An empty or missing entry falls through to the standard folder.
    const QString primary = audioLocation(1);
    if (!primary.isEmpty())
        return QFileInfo(primary).isDir() ? SettingsCheck::Good : SettingsCheck::Bad;
    if (QFileInfo(standardAudioLocation()).isDir()) {
        // The standard folder is adopted in memory only; saveLocations still has to write it.
        setAudioLocations({standardAudioLocation()});
        return SettingsCheck::Discovered;
    }
    return SettingsCheck::Bad;
}

bool RereduridInterface::showLocationsDialog()
{
    QStringList folders = audioLocations();
    if (folders.isEmpty())
        folders << standardAudioLocation();
    if (!m_dialogs.editAudioLocations(folders))
        return false;
    QStringList kept;
    // Entries are trimmed and blank ones are dropped, so the numbering stays dense. For example,
    // {"a", " ", "b"} is stored as locations 1 and 2.
    for (const QString& folder : folders) {
        const QString f = folder.trimmed();
        if (f.isEmpty())
            continue;
        FileUtility::createFolderPath(f);  // a folder that cannot be made shows up as bad settings
        kept << f;
    }
    setAudioLocations(kept);
    return true;
}

// The count is stored as text. A missing, non-numeric or negative value gives 0, and the int cast
// cuts a fraction, so 2.7 gives 2.
int RereduridInterface::audioLocationCount() const { return qMax(0, int(m_profile.number(kGroup, kCount, 0))); }

QString RereduridInterface::audioLocation(int index) const
{
    if (index < 1 || index > audioLocationCount())
        return {};
    return m_profile.text(kGroup, locationKey(index));
}

QStringList RereduridInterface::audioLocations() const
{
    QStringList out;
    for (int i = 1; i <= audioLocationCount(); ++i)
        out << audioLocation(i);
    return out;
}

void RereduridInterface::setAudioLocations(const QStringList& folders)
{
    // Keys above the new count are removed first, while audioLocationCount still reads the old
    // count. For example, going from 3 folders to 1 removes AudioLocation2 and AudioLocation3.
    for (int i = folders.size() + 1; i <= audioLocationCount(); ++i)
        m_profile.remove(kGroup, locationKey(i));
    for (int i = 0; i < folders.size(); ++i)
        m_profile.setValue(kGroup, locationKey(i + 1), folders.at(i));
    m_profile.setValue(kGroup, kCount, int(folders.size()));
}

bool RereduridInterface::saveLocations() { return m_profile.save(); }

bool RereduridInterface::isAudioFileName(const QString& fileName)
{
    // Only the text after the last dot counts, compared lower-cased: "take.WAV" is audio,
    // "take.wav.bak" is not.
    return kAudioSuffixes.contains(QFileInfo(fileName).suffix().toLower());
}

bool RereduridInterface::isPictureFileName(const QString& fileName)
{
    return kPictureSuffixes.contains(QFileInfo(fileName).suffix().toLower());
}

QStringList RereduridInterface::informationFiles() const
{
    QStringList files;
    if (m_profile.isLoaded()) {
        const QString profileFile = SettingsProfile::fileOf(m_profile.name());
        if (QFileInfo(profileFile).isFile())
            files << profileFile;
    }
    for (const QString& location : audioLocations()) {
        if (location.isEmpty())
            continue;
        // Only plain files at the top of each folder are listed, sorted by name.
        const QFileInfoList entries = QDir(location).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (entry.isSymLink() || isAudioFileName(entry.fileName()) || isPictureFileName(entry.fileName())
                || kTemporarySuffixes.contains(entry.suffix().toLower()))
                continue;
            files << entry.absoluteFilePath();
        }
    }
    return files;
}

void RereduridInterface::close() { m_closed = true; }
