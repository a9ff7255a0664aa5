/*
 * Builds the standard OK/Cancel button box with fixed object names; the dialog variant also wires
 * OK to accept and Cancel to reject. The box is created without a parent.
 */
#include "core/ui/DialogButtons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

QDialogButtonBox* NamedOkCancelButtons()
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
    return buttons;
}

QDialogButtonBox* OkCancelButtons(QDialog& dialog)
{
    QDialogButtonBox* buttons = NamedOkCancelButtons();
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}
