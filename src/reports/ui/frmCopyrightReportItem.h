#pragma once

#include <QDialog>

class CopyrightReportModel;
class QLabel;
class QLineEdit;

// One row of the copyright report: its cart, the cart's details, when it was played and
// how many plays it stands for. Only a collated row's number of plays can be changed, and
// only in the list: the play logs are never written.
class frmCopyrightReportItem : public QDialog {
    Q_OBJECT
public:
    frmCopyrightReportItem(CopyrightReportModel& model, int row, QWidget* parent = nullptr);

    QLabel* lblHDReference = nullptr;
    QLabel* lblHDDetails = nullptr;
    QLabel* lblPlayed = nullptr;
    QLineEdit* txtNumberPlays = nullptr;

    void accept() override;

private:
    CopyrightReportModel& m_model;
    int m_row;
};
