/*
 * Implements the prompter interface with real Qt dialogs. Each method shows a modal dialog over
 * the active window under an arrow cursor, then turns the dialog's result into the prompter's
 * answer types. Message prompts map the prompter's button, icon and answer enums onto QMessageBox
 * values in both directions, and a refused answer stands in for a box closed without a button.
 * Cancelling a file, folder, print or colour prompt returns an empty name or no value, and an
 * empty title is replaced by a fixed product name.
 */
#include "core/ui/QtPrompter.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace {

const char* const productName = "Havrel";

QString titleOr(const QString& title) { return title.isEmpty() ? QString::fromLatin1(productName) : title; }

// The caller may be showing a busy cursor for the work that waits on this answer;
// the user still needs an ordinary pointer to give it.
class ArrowCursor {
public:
    // Override cursors stack in Qt, so restoring in the destructor puts back whatever cursor the
    // caller had, however the method leaves.
    ArrowCursor() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~ArrowCursor() { QApplication::restoreOverrideCursor(); }
    ArrowCursor(const ArrowCursor&) = delete;
    ArrowCursor& operator=(const ArrowCursor&) = delete;
};

QMessageBox::StandardButtons standardButtons(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::Ok: return QMessageBox::Ok;
    case PromptButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon boxIcon(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::None: return QMessageBox::NoIcon;
    case PromptIcon::Information: return QMessageBox::Information;
    case PromptIcon::Exclamation: return QMessageBox::Warning;
    case PromptIcon::Question: return QMessageBox::Question;
    case PromptIcon::Stop: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton standardButton(PromptAnswer answer)
{
    switch (answer) {
    case PromptAnswer::Ok: return QMessageBox::Ok;
    case PromptAnswer::Cancel: return QMessageBox::Cancel;
    case PromptAnswer::Yes: return QMessageBox::Yes;
    case PromptAnswer::No: return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

// Yes/No sets start with Yes and the others with Ok; this is used when no usable default was asked
// for.
QMessageBox::StandardButton firstButton(PromptButtons buttons)
{
    return buttons == PromptButtons::YesNo || buttons == PromptButtons::YesNoCancel ? QMessageBox::Yes
                                                                                    : QMessageBox::Ok;
}

// A requested default that is not in the set falls back to the first button
// rather than leaving Enter with nothing to press.
QMessageBox::StandardButton defaultButton(const MessagePrompt& prompt)
{
    // Example: a YesNo prompt asking for Ok as its default gets Yes, since Ok is not among its
    // buttons.
    if (prompt.defaultButton) {
        const QMessageBox::StandardButton wanted = standardButton(*prompt.defaultButton);
        if (standardButtons(prompt.buttons).testFlag(wanted))
            return wanted;
    }
    return firstButton(prompt.buttons);
}

// The same answer the program gets when nobody is there: Cancel, or No when
// there is no Cancel to press.
QMessageBox::StandardButton escapeButton(PromptButtons buttons)
{
    return standardButton(refusedAnswer(buttons));
}

// A box closed without any button (it cannot normally be) counts as refused.
PromptAnswer answerFor(QMessageBox::StandardButton button, PromptButtons buttons)
{
    switch (button) {
    case QMessageBox::Ok: return PromptAnswer::Ok;
    case QMessageBox::Cancel: return PromptAnswer::Cancel;
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    default: return refusedAnswer(buttons);
    }
}

// Null when the application has no active window, which gives a top-level dialog.
QWidget* dialogParent() { return QApplication::activeWindow(); }

// A proposed file name is passed inside the starting folder so the dialog selects it.
QString startPath(const FilePrompt& prompt)
{
    if (prompt.fileName.isEmpty())
        return prompt.folder;
    // Example: folder C:/Logs and file day.txt give C:/Logs/day.txt; with no folder, the bare file
    // name is passed.
    return prompt.folder.isEmpty() ? prompt.fileName : QDir(prompt.folder).filePath(prompt.fileName);
}

}  // namespace

std::unique_ptr<QMessageBox> buildMessageBox(const MessagePrompt& prompt, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(titleOr(prompt.title));
    box->setText(prompt.text);
    box->setIcon(boxIcon(prompt.icon));
    box->setStandardButtons(standardButtons(prompt.buttons));
    // QMessageBox also presses the escape button when the window's close button is used, so Escape
    // and closing both give the refused answer.
    box->setDefaultButton(defaultButton(prompt));
    box->setEscapeButton(escapeButton(prompt.buttons));
    return box;
}

PromptAnswer QtPrompter::message(const MessagePrompt& prompt)
{
    ArrowCursor arrow;
    const std::unique_ptr<QMessageBox> box = buildMessageBox(prompt, dialogParent());
    box->exec();
    // clickedButton is null if nothing was clicked; standardButton of null is NoButton, which
    // answerFor maps to the refused answer.
    return answerFor(box->standardButton(box->clickedButton()), prompt.buttons);
}

std::optional<QString> QtPrompter::input(const InputPrompt& prompt)
{
    ArrowCursor arrow;
    QInputDialog dialog(dialogParent());
    dialog.setWindowTitle(titleOr(prompt.title));
    dialog.setLabelText(prompt.prompt);
    dialog.setTextValue(prompt.defaultText);
    dialog.setTextEchoMode(prompt.password ? QLineEdit::Password : QLineEdit::Normal);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QStringList QtPrompter::openFiles(const FilePrompt& prompt, bool multiple)
{
    ArrowCursor arrow;
    const QString title = titleOr(prompt.title);
    if (multiple)
        return QFileDialog::getOpenFileNames(dialogParent(), title, startPath(prompt), prompt.filter);
    const QString file = QFileDialog::getOpenFileName(dialogParent(), title, startPath(prompt), prompt.filter);
    // A cancelled single-file dialog returns an empty name, turned into an empty list so both
    // modes report a cancel the same way.
    return file.isEmpty() ? QStringList() : QStringList{file};
}

QString QtPrompter::saveFile(const FilePrompt& prompt)
{
    ArrowCursor arrow;
    return QFileDialog::getSaveFileName(dialogParent(), titleOr(prompt.title), startPath(prompt), prompt.filter);
}

SaveFileChoice QtPrompter::saveFileOfType(const FilePrompt& prompt)
{
    ArrowCursor arrow;
    QFileDialog dialog(dialogParent(), titleOr(prompt.title), prompt.folder, prompt.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(prompt.defaultExtension);
    const QStringList types = prompt.filter.split(QStringLiteral(";;"));
    // filterIndex counts from 1 and is clamped into the filter list; split always yields at least
    // one entry, so the bounds hold. Example: "Text (*.txt);;All (*)" with index 5 selects "All
    // (*)".
    const int first = qBound(1, prompt.filterIndex, int(types.size()));
    dialog.selectNameFilter(types.value(first - 1));
    if (!prompt.fileName.isEmpty())
        dialog.selectFile(prompt.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {QString(), prompt.filterIndex};
    // The chosen filter's position plus one, back in 1-based form; a filter text not found in the
    // list gives 0.
    return {dialog.selectedFiles().constFirst(), int(types.indexOf(dialog.selectedNameFilter())) + 1};
}

std::optional<PrintChoice> QtPrompter::print(const PrintPrompt& prompt)
{
    ArrowCursor arrow;
    QPrinter printer;
    QPrintDialog dialog(&printer, dialogParent());
    dialog.setWindowTitle(titleOr(prompt.title));
    // The Selection range is offered only when the prompt allows it; the printer's range
    // afterwards tells whether it was picked.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, prompt.selectionAllowed);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    PrintChoice choice;
    choice.selectionOnly = printer.printRange() == QPrinter::Selection;
    choice.copies = printer.copyCount();
    // Printing to a PDF file reports the file name; otherwise the printer's name is reported.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        choice.pdfFile = printer.outputFileName();
    else
        choice.printerName = printer.printerName();
    return choice;
}

QString QtPrompter::folder(const FolderPrompt& prompt)
{
    ArrowCursor arrow;
    return QFileDialog::getExistingDirectory(dialogParent(), titleOr(prompt.title), prompt.folder);
}

std::optional<unsigned> QtPrompter::colour(unsigned initial, const QString& title)
{
    ArrowCursor arrow;
    // Only the low 24 bits are used as RGB. QColor built from a QRgb is fully opaque, and the
    // result is masked back to 24 bits so the alpha byte never reaches the caller. Example:
    // 0x12345678 is shown as 0x345678.
    const QColor chosen = QColorDialog::getColor(QColor(QRgb(initial & 0xFFFFFFu)), dialogParent(), titleOr(title));
    // An invalid colour means the dialog was cancelled.
    if (!chosen.isValid())
        return std::nullopt;
    return unsigned(chosen.rgb() & 0xFFFFFFu);
}
