#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QStackedWidget;

// The suite's wizard frame: a banner (heading and question) over a stack of pages, with
// Back, Next, Finish and Cancel. A wizard derives from it, adds its pages and decides in
// pageChanging whether a move may happen, or where it goes instead.
class WizardFrame : public QDialog {
    Q_OBJECT
public:
    explicit WizardFrame(QWidget* parent = nullptr);

    // Adds a page with its banner; answers its index.
    int addPage(QWidget* page, const QString& heading, const QString& question);
    void setBanner(int index, const QString& heading, const QString& question);
    int pageCount() const;
    int currentPage() const;
    QWidget* page(int index) const;

    // Moves to a page through pageChanging; false when the move was refused.
    bool goToPage(int index);

    QLabel* lblHeading = nullptr;
    QLabel* lblQuestion = nullptr;
    QStackedWidget* stkPages = nullptr;
    QPushButton* cmdBack = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdFinish = nullptr;
    QPushButton* cmdCancel = nullptr;

public Q_SLOTS:
    void back();
    void next();
    void finish();

protected:
    // Before leaving 'from' for 'to': set cancel to stay, or redirect to another page.
    virtual void pageChanging(int from, int to, bool& cancel, int& redirect);
    // After a page was shown; the buttons have been set for it and may be changed here.
    virtual void pageChanged(int index);
    // Finish on the last page; false keeps the wizard open.
    virtual bool finishing() { return true; }

private:
    void showPage(int index);

    QStringList m_headings;
    QStringList m_questions;
};
