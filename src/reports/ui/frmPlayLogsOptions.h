#pragma once

#include "reports/PlayLogsOptions.h"

#include <QDialog>

#include <optional>

class PlayoutGeneral;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class ctlDateRange;

// The play logs report's options: the cart range, the period played (recently, or a range),
// collating, and the computers whose plays are listed. OK writes the choice back as a
// settings string holding only these keys.
class frmPlayLogsOptions : public QDialog {
    Q_OBJECT
public:
    // 'general' gives the station's computers and the carts the browse buttons pick from.
    frmPlayLogsOptions(const QString& settings, const PlayoutGeneral* general, const QString& stationDatabaseName,
                       QWidget* parent = nullptr);

    // The choice as a settings string.
    QString settings() const;
    // The dialog's choice as it stands.
    PlayLogsOptions options() const;

    // Shows the dialog; the new settings, or nothing when cancelled.
    static std::optional<QString> ask(const QString& settings, const PlayoutGeneral* general,
                                      const QString& stationDatabaseName, QWidget* parent);

    QLineEdit* txtStartCart = nullptr;
    QLineEdit* txtEndCart = nullptr;
    QPushButton* cmdBrowseCartStart = nullptr;
    QPushButton* cmdBrowseCartEnd = nullptr;
    QRadioButton* optPlayedRecently = nullptr;
    QComboBox* comboPlayedRecently = nullptr;
    QRadioButton* optPlayedRange = nullptr;
    ctlDateRange* dateRange = nullptr;
    QCheckBox* chkCollate = nullptr;
    QListWidget* listComputers = nullptr;
    QComboBox* comboComputers = nullptr;
    QPushButton* cmdAddComputer = nullptr;
    QPushButton* cmdRemoveComputer = nullptr;

    void accept() override;

private:
    QLayout* cartRange();
    QLayout* period();
    QLayout* computers();
    void load(const PlayLogsOptions& options);
    void browseCart(QLineEdit* box, const QString& question);
    void addComputer();
    void removeComputer();
    void addComputerItem(int number);
    void showPeriodChoice();

    const PlayoutGeneral* m_general = nullptr;
    QString m_stationDatabaseName;
};
