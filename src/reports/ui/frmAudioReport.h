#pragma once

#include "components/ui/SelectedCartSource.h"

#include <QWidget>

class QToolBar;
class QAction;
class ctlBrowser;

// The cart report: a Reredurid browser run with a report's settings, named in the caption,
// whose settings can be saved as a named cart report.
class frmAudioReport : public QWidget, public SelectedCartSource {
    Q_OBJECT
public:
    explicit frmAudioReport(QWidget* parent = nullptr);

    // The report's name (the caption and the name suggested when saving) and settings.
    void setReport(const QString& name, const QString& settings);
    QString reportName() const { return m_name; }
    // Searches with the browser's settings.
    void run();
    // "Save this Report's Settings": true when a new set was added (the window takes its name).
    bool saveSettings();
    QString selectedCartNumber() const override;
    void setReportsFolder(const QString& folder) { m_reportsFolder = folder; }

    QToolBar* toolMain = nullptr;
    QAction* save = nullptr;
    ctlBrowser* browser = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void updateCaption();

    QString m_name;
    QString m_reportsFolder;
};
