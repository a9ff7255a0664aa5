#pragma once

#include <QWidget>

class QTextEdit;
class QToolBar;

// The document viewer: a rich-text file shown read-only, with "refresh" (read the file
// again), "print" and "save" (as rich text under a name ending ".rtf", else plain text).
class frmPrintPreview : public QWidget {
    Q_OBJECT
public:
    explicit frmPrintPreview(QWidget* parent = nullptr);

    // Loads 'file' under the caption "Print Preview - " + title. False (and nothing shown)
    // when the file does not exist.
    bool load(const QString& file, const QString& title);
    void command(const QString& key);

    // Writes the document: rich text when the name ends ".rtf", else plain text. False
    // when the file could not be written (reported).
    bool saveTo(const QString& path);
    bool print();

    QToolBar* toolMain = nullptr;
    QTextEdit* rtfFile = nullptr;

private:
    void reload();
    void save();

    QString m_file;
};
