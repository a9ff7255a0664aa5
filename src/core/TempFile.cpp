#include "core/TempFile.h"

#include "core/DiagnosticLog.h"
#include "core/Prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

namespace brGeneral {

namespace {

// Enough tries to get past any crowd of leftovers, few enough to give up quickly when
// the folder itself is the problem.
constexpr int kNameAttempts = 1000;
constexpr int kExtensionRounds = 100;

enum class Claim { Done, NameTaken, Failed };

QString namePrefix()
{
    const QString prefix = QCoreApplication::applicationName().toUpper().remove(' ');
    return prefix.isEmpty() ? QStringLiteral("HAVREL") : prefix;
}

bool createEmptyExclusively(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

// A new empty PREFIX<hex>.TMP in the folder. Claimed exclusively, so two processes
// asking at the same moment never share a name.
QString createUniqueTmp(const QString& folder, const QString& prefix)
{
    const QDir dir(QDir::cleanPath(QDir(folder).absolutePath()));
    quint32 unique = QRandomGenerator::global()->generate();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt, ++unique) {
        const QString hex = QString::number(unique, 16).toUpper().rightJustified(8, '0');
        const QString name = dir.filePath(prefix + hex + QStringLiteral(".TMP"));
        if (createEmptyExclusively(name))
            return name;
        if (!QFileInfo::exists(name))
            return {};  // the folder cannot take a file: another name will not help
    }
    return {};
}

// Swaps the claimed .TMP for the same name with the caller's extension. A file already
// there with content belongs to someone else; an empty one is as good as ours.
Claim claimWithExtension(const QString& tmpName, const QString& extension, QString& name)
{
    QFile::remove(tmpName);
    name = tmpName.chopped(3) + extension;
    const QFileInfo existing(name);
    if (existing.exists())
        return existing.isFile() && existing.size() == 0 ? Claim::Done : Claim::NameTaken;
    if (createEmptyExclusively(name))
        return Claim::Done;
    return QFileInfo::exists(name) ? Claim::NameTaken : Claim::Failed;
}

QString userTempFolder()
{
    WriteDebugLine(QStringLiteral("Get the user's temp path"));
    const QString folder = QDir::tempPath();
    if (folder.isEmpty()) {
        prompter().message(QStringLiteral("Error getting a temporary file name :") + QString::number(errno),
                           PromptButtons::Ok, PromptIcon::Stop);
    }
    return folder;
}

QString findTempFile(const QString& folder, const QString& extension)
{
    for (int round = 0; round < kExtensionRounds; ++round) {
        WriteDebugLine(QStringLiteral("Assign a string"));
        const QString where = folder.isEmpty() ? userTempFolder() : folder;
        if (where.isEmpty())
            return {};
        WriteDebugLine(QStringLiteral("AlphaNum the app.title"));
        const QString prefix = namePrefix();
        WriteDebugLine(QStringLiteral("Call GetTempFilename"));
        const QString tmpName = createUniqueTmp(where, prefix);
        if (tmpName.isEmpty())
            return {};
        WriteDebugLine(QStringLiteral("Process the return"));
        if (extension.compare(QStringLiteral("TMP"), Qt::CaseInsensitive) == 0)
            return tmpName;
        QString name;
        switch (claimWithExtension(tmpName, extension, name)) {
        case Claim::Done:
            return name;
        case Claim::Failed:
            return {};
        case Claim::NameTaken:
            break;
        }
    }
    return {};
}

}  // namespace

QString GetTempFile(const QString& folder, const QString& extension)
{
    WriteDebugLine(QStringLiteral("Start GetTempFile"), dbmNormal, brIndent);
    const QString name = findTempFile(folder, extension);
    WriteDebugLine(QStringLiteral("End GetTempFile"), dbmNormal, brOutdent);
    return name;
}

}  // namespace brGeneral
