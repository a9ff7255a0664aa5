/*
 * Shows a rich-text file read-only and lets the user reload it from disk, print it or save it.
 * RtfText turns the file's bytes into styled runs of text, each marked bold or italic, and fill
 * lays those runs into the editor's document. Saving goes the other way: runsOf reads the
 * document's fragments back into runs for rich text, or the plain text is written with CRLF line
 * ends. Printing copies the selection, or the whole document, into a separate document set in a
 * fixed-pitch Courier font, and printFault paints it page by page. load sets the file that
 * "refresh" reads again.
 */
#include "reports/ui/frmPrintPreview.h"

#include "core/NearestLetters.h"
#include "core/ErrorReport.h"
#include "core/Prompter.h"
#include "core/ui/KeyedActions.h"
#include "components/files/RtfText.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Walks every block and each of its fragments in order, putting a "\n" run between blocks but not
// before the first. A document with paragraphs A and B gives A's runs, then "\n", then B's runs.
// Only bold (a weight of Bold or heavier) and italic survive.
QList<RtfText::StyledRun> runsOf(const QTextDocument& document)
{
    QList<RtfText::StyledRun> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            runs << RtfText::StyledRun{QStringLiteral("\n"), false, false};
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            runs << RtfText::StyledRun{fragment.text(), format.fontWeight() >= QFont::Bold, format.fontItalic()};
        }
    }
    return runs;
}

// Prints the document page by page; what went wrong, or empty when it was printed. A printer
// that cannot start (a PDF file in a missing folder, a printer gone), take a new page or finish
// is a fault, never a print.
QString printFault(QTextDocument& document, QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("The printer could not be started");
    // Laying out against the printer measures the text in printer units, and the page size is the
    // printer's page, so pageCount matches the sheets that will come out.
    document.documentLayout()->setPaintDevice(&printer);
    const QSizeF page(printer.width(), printer.height());
    document.setPageSize(page);
    for (int i = 0; i < document.pageCount(); ++i) {
        if (i > 0 && !printer.newPage())
            return QStringLiteral("A new page could not be started");
        painter.save();
        // Page i is drawn by shifting the painter up i page heights and clipping to that page's
        // rectangle. With pages 1000 units high, page 2 draws document y 2000 to 3000 at the top
        // of the sheet.
        painter.translate(0, -i * page.height());
        document.drawContents(&painter, QRectF(QPointF(0, i * page.height()), page));
        painter.restore();
    }
    if (!painter.end())
        return QStringLiteral("The printer could not finish the document");
    return {};
}

// Clears the document first, then inserts each run at the cursor with only weight and italic set,
// so no formatting from the previous content carries over.
void fill(QTextDocument& document, const QList<RtfText::StyledRun>& runs)
{
    document.clear();
    QTextCursor cursor(&document);
    for (const RtfText::StyledRun& run : runs) {
        QTextCharFormat format;
        format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(run.italic);
        cursor.insertText(run.text, format);
    }
}

}  // namespace

frmPrintPreview::frmPrintPreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmPrintPreview"));
    // The window deletes itself when closed, so a caller must not keep its pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    toolMain = new QToolBar(this);
    toolMain->setObjectName(QStringLiteral("toolMain"));
    toolMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const auto add = [this](const QString& key, const QString& text, const QString& icon) {
        // Every toolbar button passes its key to command, which is the single dispatch point for
        // refresh, print and save.
        AddKeyedAction(*toolMain, key, text, icon, {}, [this](const QString& pressed) { command(pressed); });
    };
    add(QStringLiteral("refresh"), QStringLiteral("Refresh"), QStringLiteral("view-refresh"));
    add(QStringLiteral("print"), QStringLiteral("Print"), QStringLiteral("document-print"));
    add(QStringLiteral("save"), QStringLiteral("Save"), QStringLiteral("document-save"));
    rtfFile = new QTextEdit(this);
    rtfFile->setObjectName(QStringLiteral("rtfFile"));
    rtfFile->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolMain);
    layout->addWidget(rtfFile, 1);
    resize(760, 560);
}

bool frmPrintPreview::load(const QString& file, const QString& title)
{
    // Only an existing regular file is loaded. A missing path or a folder gives false and leaves
    // the caption and the previous file unchanged.
    if (!QFileInfo(file).isFile())
        return false;
    m_file = file;
    setWindowTitle(QStringLiteral("Print Preview - ") + title);
    reload();
    return true;
}

void frmPrintPreview::reload()
{
    QFile file(m_file);
    // A file that cannot be opened leaves the shown document exactly as it was, with no message.
    if (!file.open(QIODevice::ReadOnly))
        return;
    fill(*rtfFile->document(), RtfText::bytesToStyledRuns(file.readAll()));
}

void frmPrintPreview::command(const QString& key)
{
    if (key == QLatin1String("refresh"))
        reload();
    else if (key == QLatin1String("print"))
        print();
    else if (key == QLatin1String("save"))
        save();
}

void frmPrintPreview::save()
{
    FilePrompt prompt;
    prompt.title = QStringLiteral("Select File to Save to");
    prompt.filter = QStringLiteral("Rich Text Files (*.rtf);;Text files (*.txt);;All Files (*)");
    prompt.filterIndex = 1;
    prompt.defaultExtension = QStringLiteral("rtf");
    const SaveFileChoice choice = prompter().saveFileOfType(prompt);
    if (!choice.path.isEmpty())
        saveTo(choice.path);
}

bool frmPrintPreview::saveTo(const QString& path)
{
    // Only the suffix decides the format: "a.RTF" is saved as rich text, while "a.txt" or a name
    // with no suffix is saved as plain text.
    const bool rich = QFileInfo(path).suffix().compare(QLatin1String("rtf"), Qt::CaseInsensitive) == 0;
    const QString text = rich ? RtfText::fromStyledRuns(runsOf(*rtfFile->document()))
                              : rtfFile->document()->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QSaveFile file(path);
    // Rich text is written as Latin-1 and plain text through NearestLetters::encode. QSaveFile
    // replaces the target only on commit, so a failed write leaves any existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(rich ? text.toLatin1() : NearestLetters::encode(text)) < 0 ||
        !file.commit()) {
        brGeneral::ErrorText(QStringLiteral("saving the document"), file.errorString());
        return false;
    }
    return true;
}

bool frmPrintPreview::print()
{
    QTextCursor cursor = rtfFile->textCursor();
    const std::optional<PrintChoice> choice =
        prompter().print(PrintPrompt{QStringLiteral("Print Document"), cursor.hasSelection()});
    if (!choice)
        return false;
    // With no selection, or when the user did not ask for the selection only, the whole document
    // is printed.
    if (!choice->selectionOnly || !cursor.hasSelection())
        cursor.select(QTextCursor::Document);
    QPrinter printer(QPrinter::HighResolution);
    // A PDF file name takes precedence over a printer name. With neither, the printer keeps its
    // default.
    if (!choice->pdfFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(choice->pdfFile);
    } else if (!choice->printerName.isEmpty()) {
        printer.setPrinterName(choice->printerName);
    }
    printer.setCopyCount(choice->copies);
    if (!printer.isValid()) {
        brGeneral::ErrorText(QStringLiteral("while printing."), QStringLiteral("The printer is not available"));
        return false;
    }
    // Printing from a copy means the font change below never touches the shown document.
    QTextDocument selected;
    QTextCursor(&selected).insertFragment(cursor.selection());
    QFont courier(QStringLiteral("Courier"));
    courier.setStyleHint(QFont::TypeWriter);
    courier.setFixedPitch(true);
    selected.setDefaultFont(courier);
    QTextCursor all(&selected);
    all.select(QTextCursor::Document);
    QTextCharFormat family;
    // A default font applies only where a fragment names no family, so the family is also merged
    // into every character to force Courier throughout.
    family.setFontFamilies({courier.family()});
    family.setFontStyleHint(QFont::TypeWriter);
    all.mergeCharFormat(family);
    if (const QString fault = printFault(selected, printer); !fault.isEmpty()) {
        brGeneral::ErrorText(QStringLiteral("while printing."), fault);
        return false;
    }
    return true;
}
