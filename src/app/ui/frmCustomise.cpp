/*
 * Builds a modal dialog on the stack, filled from the given settings: a priority combo, a
 * scripts-folder line with a browse button, and a two-column table of caption and address rows.
 * Only when the dialog is accepted does it write all three back into the settings. Every widget
 * reaches the dialog through its layouts, so each lives exactly as long as edit runs. The
 * unnamed-namespace helpers convert between WebPageLink values and table rows in both directions.
 */
#include "app/ui/frmCustomise.h"

#include "app/MainWindowSettings.h"
#include "core/Prompter.h"
#include "core/ui/DialogButtons.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace frmCustomise {
namespace {

struct PriorityChoice {
    const char* caption;
    unsigned value;
};

// Each combo item carries its value as item data, so the chosen setting is read back with
// currentData, never from the caption.
constexpr PriorityChoice kPriorities[] = {
    {"Low (Idle)", MainWindowSettings::IdlePriority},
    {"Below Normal", MainWindowSettings::BelowNormalPriority},
    {"Normal", MainWindowSettings::NormalPriority},
    {"Above Normal", MainWindowSettings::AboveNormalPriority},
    {"High", MainWindowSettings::HighPriority},
};

// The object name lets the button be found by name, the same way the other widgets here are named.
QPushButton* button(const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Reads the table top to bottom and keeps the row order. A row is skipped if either cell is
// missing or trims to empty, so a row added and left blank disappears on save.
QList<WebPageLink> pagesOf(const QTableWidget& table)
{
    QList<WebPageLink> pages;
    for (int row = 0; row < table.rowCount(); ++row) {
        const auto text = [&table, row](int column) {
            const QTableWidgetItem* item = table.item(row, column);
            return item ? item->text().trimmed() : QString();
        };
        if (!text(0).isEmpty() && !text(1).isEmpty())
            pages.append(WebPageLink{text(0), text(1)});
    }
    return pages;
}

void addPageRow(QTableWidget& table, const WebPageLink& page)
{
    const int row = table.rowCount();
    table.insertRow(row);
    // The table takes ownership of each new item.
    table.setItem(row, 0, new QTableWidgetItem(page.caption));
    table.setItem(row, 1, new QTableWidgetItem(page.address));
}

}  // namespace

bool edit(QWidget* parent, MainWindowSettings& settings)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("frmCustomise"));
    dialog.setWindowTitle(QStringLiteral("Customise Havrel"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;

    auto* priority = new QComboBox;
    priority->setObjectName(QStringLiteral("cmbPriority"));
    for (const PriorityChoice& choice : kPriorities) {
        priority->addItem(QString::fromLatin1(choice.caption), choice.value);
        // If the stored priority matches no entry, the combo stays on its first item, which the
        // first addItem made current. Accepting the dialog then stores that first entry's value.
        if (choice.value == settings.processPriority)
            priority->setCurrentIndex(priority->count() - 1);
    }
    form->addRow(QStringLiteral("Program &priority:"), priority);

    auto* scripts = new QLineEdit(settings.scriptsFolder);
    scripts->setObjectName(QStringLiteral("txtScriptsFolder"));
    scripts->setPlaceholderText(QStringLiteral("(the Scripts folder of the data location)"));
    auto* browse = button("cmdBrowseScripts", QStringLiteral("&Browse..."));
    auto* scriptsRow = new QHBoxLayout;
    scriptsRow->addWidget(scripts, 1);
    scriptsRow->addWidget(browse);
    form->addRow(QStringLiteral("Live Read &Scripts folder:"), scriptsRow);
    // An empty answer from the folder prompt is taken as cancelled and leaves the typed text as it
    // was.
    QObject::connect(browse, &QPushButton::clicked, &dialog, [scripts] {
        const QString chosen = prompter().folder({QStringLiteral("Live Read Scripts folder"), scripts->text()});
        if (!chosen.isEmpty())
            scripts->setText(chosen);
    });
    layout->addLayout(form);

    auto* pages = new QTableWidget(0, 2);
    pages->setObjectName(QStringLiteral("grdWebPages"));
    pages->setHorizontalHeaderLabels({QStringLiteral("Caption"), QStringLiteral("Address")});
    pages->horizontalHeader()->setStretchLastSection(true);
    pages->verticalHeader()->setVisible(false);
    for (const WebPageLink& page : settings.webPages)
        addPageRow(*pages, page);
    auto* add = button("cmdAddWebPage", QStringLiteral("&Add Web Page"));
    auto* remove = button("cmdRemoveWebPage", QStringLiteral("&Remove"));
    QObject::connect(add, &QPushButton::clicked, pages, [pages] {
        // An empty WebPageLink gives a blank row, and its caption cell opens for editing at once.
        addPageRow(*pages, {});
        pages->editItem(pages->item(pages->rowCount() - 1, 0));
    });
    QObject::connect(remove, &QPushButton::clicked, pages, [pages] {
        // currentRow is -1 when no cell is current, so a click with nothing selected removes
        // nothing.
        if (pages->currentRow() >= 0)
            pages->removeRow(pages->currentRow());
    });
    auto* pageButtons = new QHBoxLayout;
    pageButtons->addWidget(add);
    pageButtons->addWidget(remove);
    pageButtons->addStretch();
    layout->addWidget(pages, 1);
    layout->addLayout(pageButtons);

    layout->addWidget(OkCancelButtons(dialog));
    dialog.resize(520, 360);

    // A cancelled dialog returns here, before anything is read, so the settings are left
    // untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The folder is trimmed, so a folder made only of spaces is stored as an empty string.
    settings.processPriority = priority->currentData().toUInt();
    settings.scriptsFolder = scripts->text().trimmed();
    settings.webPages = pagesOf(*pages);
    return true;
}

}  // namespace frmCustomise
