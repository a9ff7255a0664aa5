#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

// Asks whether to log out (leaving carts running for the next user) or quit.
// L and Q choose and confirm in one key press.
class frmQuit : public QDialog {
    Q_OBJECT
public:
    enum Answer { Cancel = 0, Logout = 1, Quit = 2 };

    explicit frmQuit(QWidget* parent = nullptr);

    // Cancel until an option is confirmed.
    int answer() const { return m_answer; }

    // Shows the dialog modally over owner and answers what was chosen.
    static int ask(QWidget* owner);

    QRadioButton* optLogout = nullptr;
    QRadioButton* optQuit = nullptr;
    QLabel* lblQuitDescription = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

public Q_SLOTS:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildLayout();
    bool chooseByKey(const QKeyEvent& event);
    void confirm(Answer answer);
    void confirmSelected();

    int m_answer = Cancel;
};
