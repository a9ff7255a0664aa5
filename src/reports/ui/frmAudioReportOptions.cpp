/*
 * Asks in a modal dialog which carts a cart report lists. The browser's filter controls start from
 * the criteria read out of the given settings string. On OK the chosen criteria are written back
 * out through toSettings with that same string as its base; Cancel gives nothing.
 */
#include "reports/ui/frmAudioReportOptions.h"

#include "core/ui/DialogButtons.h"
#include "components/CartSearch.h"
#include "components/ui/ctlBrowserFilters.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

std::optional<QString> AskCartReportSettings(QWidget* parent, const QString& settings)
{
    // The dialog lives on the stack and its widgets are its children, so all of them go when the
    // function returns.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("frmAudioReportOptions"));
    dialog.setWindowTitle(QStringLiteral("Cart Report Options"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* explanation = new QLabel(QStringLiteral("Choose which carts this Cart Report lists."));
    layout->addWidget(explanation);
    auto* filters = new ctlBrowserFilters(&dialog);
    filters->setCriteria(CartSearchCriteria::fromSettings(settings));
    layout->addWidget(filters);
    layout->addWidget(OkCancelButtons(dialog));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // toSettings is given the incoming string, so the result starts from the settings the dialog
    // opened with.
    return filters->criteria().toSettings(settings);
}
