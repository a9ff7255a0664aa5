#include "reports/ui/frmCopyrightReportItem.h"

#include "core/Prompter.h"
#include "reports/CopyrightReportModel.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

frmCopyrightReportItem::frmCopyrightReportItem(CopyrightReportModel& model, int row, QWidget* parent)
    : QDialog(parent), m_model(model), m_row(row)
{
    setObjectName(QStringLiteral("frmCopyrightReportItem"));
    setWindowTitle(QStringLiteral("Copyright Report Item"));
    const auto label = [this](const QString& name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    using C = int;
    lblHDReference = label(QStringLiteral("lblHDReference"), model.cell(row, C(CopyrightColumn::CartNumber)));
    // The product title, music title and performer are stacked on three lines of one label.
    lblHDDetails = label(QStringLiteral("lblHDDetails"), model.cell(row, C(CopyrightColumn::ProductTitle)) + u'\n' +
                                                              model.cell(row, C(CopyrightColumn::MusicTitle)) + u'\n' +
                                                              model.cell(row, C(CopyrightColumn::Performer)));
    lblPlayed = label(QStringLiteral("lblPlayed"), model.cell(row, C(CopyrightColumn::AirDate)) + u' ' +
                                                        model.cell(row, C(CopyrightColumn::AirTime)));
    txtNumberPlays = new QLineEdit(this);
    txtNumberPlays->setObjectName(QStringLiteral("txtNumberPlays"));
    // The pattern lets only digits in, and it also accepts an empty text, so an empty box still
    // reaches accept and is left to setPlayCount to judge.
    txtNumberPlays->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    // In an uncollated list each row is a single play, so the box shows the model's not-applicable
    // text and is disabled.
    if (model.isCollated()) {
        txtNumberPlays->setText(model.cell(row, C(CopyrightColumn::PlayCount)));
    } else {
        txtNumberPlays->setText(CopyrightReportModel::notApplicable());
        txtNumberPlays->setEnabled(false);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Cart:"), lblHDReference);
    form->addRow(QStringLiteral("Details:"), lblHDDetails);
    form->addRow(QStringLiteral("Played:"), lblPlayed);
    form->addRow(QStringLiteral("Number of plays:"), txtNumberPlays);
    form->addRow(buttons);
}

void frmCopyrightReportItem::accept()
{
    // For an uncollated model nothing is written and the dialog simply closes; for a collated one,
    // a false from setPlayCount shows the message and leaves the dialog open with the typed text
    // still in the box.
    if (m_model.isCollated() && !m_model.setPlayCount(m_row, txtNumberPlays->text())) {
        prompter().message(QStringLiteral("You must enter the number of plays"), PromptButtons::Ok,
                           PromptIcon::Exclamation);
        return;
    }
    QDialog::accept();
}
