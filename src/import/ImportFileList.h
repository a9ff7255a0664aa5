#pragma once

#include "import/ImportFileRow.h"

#include <QList>
#include <QString>

// The import wizard's list of files (page 2): rows keyed "f" + path, a second row of the
// same key refused, and the title, artist and description of each row derived from the
// file's name or its embedded information by the title processing choice.
class ImportFileList {
public:
    enum TitleProcessing { DontInterpret = 0, UseEmbedded = 1, TitleArtistDesc = 2, ArtistTitleDesc = 3 };
    // The entries of the title processing box, in order.
    static QStringList titleProcessingEntries();
    // The text that stands for one blank in a separator box.
    static QString spaceSeparator() { return QStringLiteral("{space}"); }

    // Reads the file and adds its row (see add(ImportFileRow)). Empty paths are ignored.
    bool addFile(const QString& path);
    // Adds a row read by ImportFileInfo::read, ticked, and interprets its name. A row whose
    // key is already listed is refused with the "could not be added" message. False when
    // nothing was added.
    bool add(ImportFileRow row);
    bool contains(const QString& path) const;

    // Re-derives title, artist and description from row 'first' (from 0) to the end.
    void interpretNames(int first = 0);
    void setTitleProcessing(int index);
    int titleProcessing() const { return m_titleProcessing; }
    // The texts of separator boxes 1 and 2 ("{space}" for a blank).
    void setSeparators(const QString& first, const QString& second);

    void remove(const QList<int>& rows);
    void clear() { m_rows.clear(); }
    void setTicked(int row, bool ticked);
    void untick(const QString& key);

    const QList<ImportFileRow>& rows() const { return m_rows; }
    int size() const { return int(m_rows.size()); }
    QList<ImportFileRow> tickedRows() const;

    // The title, artist and description of one row under the given choice (static so the
    // command line and tests can apply the rule directly).
    static void interpret(ImportFileRow& row, int titleProcessing, const QString& separator1, const QString& separator2);

private:
    static void tellDuplicate(const QString& path);

    QList<ImportFileRow> m_rows;
    int m_titleProcessing = UseEmbedded;
    QString m_separator1;
    QString m_separator2;
};
