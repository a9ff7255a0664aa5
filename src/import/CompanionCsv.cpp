/*
 * Finds and reads the CSV file lying beside an audio file. readFor locates it with pathFor, reads
 * one record through cCSVFile, maps its columns to title, artist and album in one of two layouts,
 * and turns the Intro column into seconds with parseTime.
 */
#include "import/CompanionCsv.h"

#include "components/files/cCSVFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString CompanionCsv::pathFor(const QString& audioPath)
{
    const QFileInfo audio(audioPath);
    const QString wanted = audio.completeBaseName() + QStringLiteral(".csv");
    const QDir folder = audio.absoluteDir();
    // The exact upper-case name first (the usual one), then any case.
    const QString upper = folder.filePath(audio.completeBaseName() + QStringLiteral(".CSV"));
    if (QFileInfo(upper).isFile())
        return upper;
    // The scan includes hidden files and returns the first case-insensitive match in the listing's
    // order.
    const QStringList names = folder.entryList({QStringLiteral("*")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names)
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return folder.filePath(name);
    return {};
}

std::optional<double> CompanionCsv::parseTime(const QString& text)
{
    QString t = text.trimmed();
    t.replace(u'\'', u':');
    const QStringList fields = t.split(u':');
    if (t.isEmpty() || fields.size() > 3)
        return std::nullopt;
    double seconds = 0;
    double unit = 1;
    // Walks from the right, multiplying the unit by 60 each step: "1:02:03.5" is 3.5 + 2·60 +
    // 1·3600 = 3723.5 s. Only the rightmost field may carry a fraction; signs or blanks fail the
    // match.
    for (qsizetype i = fields.size() - 1; i >= 0; --i) {
        const QString& field = fields[i];
        static const QRegularExpression secondsField(QStringLiteral("^\\d+(\\.\\d+)?$"));
        static const QRegularExpression wholeField(QStringLiteral("^\\d+$"));
        const bool last = i == fields.size() - 1;
        if (!(last ? secondsField : wholeField).match(field).hasMatch())
            return std::nullopt;
        seconds += field.toDouble() * unit;
        unit *= 60;
    }
    return seconds;
}

std::optional<CompanionCsv> CompanionCsv::readFor(const QString& audioPath)
{
    const QString path = pathFor(audioPath);
    // A companion of zero bytes is treated like none.
    if (path.isEmpty() || QFileInfo(path).size() <= 0)
        return std::nullopt;
    cCSVFile file;
    if (file.OpenForRead(path) != cCSVFile::csvNoError)
        return std::nullopt;
    QStringList record;
    const int read = file.ReadRecord(record);
    if (read != cCSVFile::csvNoError) {
        file.CloseFile();
        return std::nullopt;
    }
    // A column counts as present only at a positive field index.
    const auto has = [&](const char* name) { return file.FieldIndex(QString::fromLatin1(name)) > 0; };
    const auto value = [&](const char* name) { return file.FieldValue(QString::fromLatin1(name), record).trimmed(); };
    CompanionCsv csv;
    // Without an Interpret column only the title is taken, a non-empty ItemTitle winning over
    // Title; artist and album stay empty.
    if (!has("Interpret")) {
        csv.title = has("ItemTitle") && !value("ItemTitle").isEmpty() ? value("ItemTitle") : value("Title");
    } else {
        csv.title = value("Title");
        csv.artist = value("Interpret");
        const QString author = value("Author");
        const QString composer = value("Composer");
        // Album joins Author and Composer with " / "; the trim afterwards removes the trailing
        // blank left when only Author is given.
        if (!author.isEmpty() && !composer.isEmpty())
            csv.album = author + QStringLiteral(" / ") + composer;
        else if (!author.isEmpty())
            csv.album = author + QStringLiteral(" / ");
        else
            csv.album = composer;
        csv.album = csv.album.trimmed();
    }
    // An Intro that does not parse leaves intro absent, not zero.
    if (has("Intro") && !value("Intro").isEmpty())
        csv.intro = parseTime(value("Intro"));
    file.CloseFile();
    return csv;
}
