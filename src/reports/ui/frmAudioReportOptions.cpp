#include "reports/ui/frmAudioReportOptions.h"

#include "components/CartSearch.h"
#include "components/ui/ctlBrowserFilters.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

std::optional<QString> AskCartReportSettings(QWidget* parent, const QString& settings)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("frmAudioReportOptions"));
    dialog.setWindowTitle(QStringLiteral("Cart Report Options"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* explanation = new QLabel(QStringLiteral("Choose which carts this Cart Report lists."));
    layout->addWidget(explanation);
    auto* filters = new ctlBrowserFilters(&dialog);
    filters->setCriteria(CartSearchCriteria::fromSettings(settings));
    layout->addWidget(filters);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return filters->criteria().toSettings(settings);
}
