/*
 * Keeps the import wizard's file list. Rows read through ImportFileInfo::read are appended ticked,
 * and a row is refused when another row with the same "f" + path key is already listed; each new
 * row is then given a title, artist and description by interpret(). The list holds the title
 * processing choice and the two separator texts. Changing either one re-runs interpretNames(0)
 * over every row, while adding a row interprets only that new row. interpret() is static: it works
 * from its arguments alone and writes only the row's title, artist and desc.
 */
#include "import/ImportFileList.h"

#include "core/Prompter.h"
#include "core/SettingsString.h"
#include "import/ImportFileInfo.h"

#include <QFileInfo>

#include <algorithm>

using SettingsString::ReadSettingValue;

namespace {

// The "{space}" marker, in any letter case, stands for one blank. Any other box text is used as
// typed, so an empty box stays empty and interpret() treats it as no separator.
QString separatorText(const QString& box)
{
    return box.compare(ImportFileList::spaceSeparator(), Qt::CaseInsensitive) == 0 ? QStringLiteral(" ") : box;
}

// Underscores and double quotes are dropped from each field taken from the name, so "My_Song"
// becomes "MySong". This runs before any embedded values are taken, so embedded values keep their
// underscores and quotes.
void removeUnwanted(QString& text)
{
    text.remove(u'_');
    text.remove(u'"');
}

}  // namespace

QStringList ImportFileList::titleProcessingEntries()
{
    return {QStringLiteral("Don't interpret the file's name"), QStringLiteral("Use embedded information"),
            QStringLiteral("\"Line 1\"-\"Line 2\"-\"Line 3\""), QStringLiteral("\"Line 2\"-\"Line 1\"-\"Line 3\"")};
}

// The duplicate check runs before ImportFileInfo::read, so a file already listed is not read
// again. add() checks once more against the row's own fileName.
bool ImportFileList::addFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (contains(path)) {
        tellDuplicate(path);
        return false;
    }
    return add(ImportFileInfo::read(path));
}

bool ImportFileList::contains(const QString& path) const
{
    // Rows are matched by key text, so the path must be spelled exactly as it was when the file
    // was added; another spelling of the same file is not found.
    const QString key = QStringLiteral("f") + path;
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [&](const ImportFileRow& r) { return r.key == key; });
}

// A row without a fileName is refused without any message, unlike a duplicate.
bool ImportFileList::add(ImportFileRow row)
{
    if (row.fileName.isEmpty())
        return false;
    if (contains(row.fileName)) {
        tellDuplicate(row.fileName);
        return false;
    }
    // Every added row starts ticked, whatever the read set. Only the new last row is interpreted,
    // so earlier rows keep their values.
    row.ticked = true;
    m_rows << row;
    interpretNames(int(m_rows.size()) - 1);
    return true;
}

void ImportFileList::tellDuplicate(const QString& path)
{
    prompter().message(QStringLiteral("The file '") + QFileInfo(path).fileName() +
                               QStringLiteral("' could not be added to the list as there is already a file that has "
                                              "the same name even though it may be in another directory.\n") +
                               QStringLiteral("If you need to import it, finish this import, then re-run the Import "
                                              "Audio Wizard."),
                           PromptButtons::Ok, PromptIcon::Information);
}

// A negative 'first' is raised to 0, so interpretNames(-1) covers every row.
void ImportFileList::interpretNames(int first)
{
    for (qsizetype i = std::max(0, first); i < m_rows.size(); ++i)
        interpret(m_rows[i], m_titleProcessing, m_separator1, m_separator2);
}

void ImportFileList::setTitleProcessing(int index)
{
    // Out-of-range indexes are clamped to the four TitleProcessing values, so 7 becomes
    // ArtistTitleDesc (3) and -1 becomes DontInterpret.
    m_titleProcessing = std::clamp(index, 0, 3);
    interpretNames(0);
}

void ImportFileList::setSeparators(const QString& first, const QString& second)
{
    m_separator1 = first;
    m_separator2 = second;
    interpretNames(0);
}

void ImportFileList::interpret(ImportFileRow& row, int titleProcessing, const QString& separator1,
                               const QString& separator2)
{
    // completeBaseName drops only the last extension, so "a.b.wav" gives "a.b". A row whose base
    // name is empty keeps its earlier values untouched.
    const QString name = QFileInfo(row.fileName).completeBaseName();
    if (name.isEmpty())
        return;
    QString title = name;
    QString artist;
    QString desc;
    if (titleProcessing == TitleArtistDesc || titleProcessing == ArtistTitleDesc) {
        const QString first = separatorText(separator1);
        const QString second = separatorText(separator2);
        // Separator 1 is used only when it is set and occurs in the name; otherwise separator 2 is
        // used, even when it is absent from the name. In that case split returns the whole name as
        // part 1. Example with TitleArtistDesc and separators "-" and "{space}": "Song - Band -
        // Live" gives title "Song", artist "Band" and desc "Live" after trimming. With
        // ArtistTitleDesc the first two swap. Parts that are missing come back empty from value().
        const QString separator = !first.isEmpty() && name.contains(first) ? first : second;
        if (!separator.isEmpty()) {
            const QStringList parts = name.split(separator);
            const QString part1 = parts.value(0).trimmed();
            const QString part2 = parts.value(1).trimmed();
            title = titleProcessing == TitleArtistDesc ? part1 : part2;
            artist = titleProcessing == TitleArtistDesc ? part2 : part1;
            desc = parts.value(2).trimmed();
        }
    }
    removeUnwanted(title);
    removeUnwanted(artist);
    removeUnwanted(desc);
    // Under UseEmbedded the file's base name stays the title unless the property list has one of
    // these, tried in order: ItemTitle, then CartChunkTitle, then BextChunkDescription. Only the
    // source whose title was taken may replace the artist or description, and only with non-empty
    // values. A description comes only from ItemAlbum.
    if (titleProcessing == UseEmbedded) {
        const auto value = [&](const char* key) { return ReadSettingValue(row.raw, QString::fromLatin1(key)); };
        if (!value("ItemTitle").isEmpty()) {
            title = value("ItemTitle");
            if (!value("ItemArtist").isEmpty())
                artist = value("ItemArtist");
            if (!value("ItemAlbum").isEmpty())
                desc = value("ItemAlbum");
        } else if (!value("CartChunkTitle").isEmpty()) {
            title = value("CartChunkTitle");
            if (!value("CartChunkArtist").isEmpty())
                artist = value("CartChunkArtist");
        } else if (!value("BextChunkDescription").isEmpty()) {
            title = value("BextChunkDescription");
            if (!value("BextChunkOriginator").isEmpty())
                artist = value("BextChunkOriginator");
        }
    }
    // An empty result, for example a name made only of underscores, leaves the row's earlier
    // title, artist and description in place.
    if (title.isEmpty())
        return;
    row.title = title;
    row.artist = artist;
    row.desc = desc;
}

void ImportFileList::remove(const QList<int>& rows)
{
    // Duplicates are dropped and indexes are removed from the highest down, so each removal does
    // not shift the indexes still to come. Out-of-range indexes are skipped.
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (int row : sorted)
        if (row >= 0 && row < m_rows.size())
            m_rows.removeAt(row);
}

void ImportFileList::setTicked(int row, bool ticked)
{
    if (row >= 0 && row < m_rows.size())
        m_rows[row].ticked = ticked;
}

void ImportFileList::untick(const QString& key)
{
    // Every row carrying the key is unticked; an unknown key changes nothing.
    for (ImportFileRow& row : m_rows)
        if (row.key == key)
            row.ticked = false;
}

QList<ImportFileRow> ImportFileList::tickedRows() const
{
    // Copies of the ticked rows, in list order.
    QList<ImportFileRow> ticked;
    for (const ImportFileRow& row : m_rows)
        if (row.ticked)
            ticked << row;
    return ticked;
}
