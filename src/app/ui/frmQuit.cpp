#include "app/ui/frmQuit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

template <typename Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A key that is not offered on screen must not act behind the user's back.
bool available(const QWidget* option, const QWidget* dialog)
{
    return option->isEnabled() && option->isVisibleTo(dialog);
}

// Plain letters only: Alt+letter belongs to the mnemonics and Ctrl+letter to
// whatever shortcuts the owner has.
bool plainLetter(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers extra = event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return extra == Qt::NoModifier;
}

}  // namespace

frmQuit::frmQuit(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmQuit"));
    setWindowTitle(QStringLiteral("Quit From Havrel?"));
    buildLayout();
    optQuit->setChecked(true);

    connect(cmdOK, &QPushButton::clicked, this, &frmQuit::confirmSelected);
    connect(cmdCancel, &QPushButton::clicked, this, &frmQuit::reject);
}

void frmQuit::buildLayout()
{
    lblQuitDescription = named(new QLabel(this), "lblQuitDescription");
    lblQuitDescription->setText(QStringLiteral("If you want to allow another user to Logon, choose Logout to leave "
                                               "any carts running. If you have finished, choose Quit instead."));
    lblQuitDescription->setWordWrap(true);
    lblQuitDescription->setMinimumWidth(360);
    optLogout = named(new QRadioButton(this), "optLogout");
    optLogout->setText(QStringLiteral("&Logout from Havrel, allowing another user to Logon."));
    optQuit = named(new QRadioButton(this), "optQuit");
    optQuit->setText(QStringLiteral("&Quit from Havrel, and return to Windows(TM)."));
    cmdOK = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    cmdCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel");
    cmdOK->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(lblQuitDescription);
    column->addSpacing(6);
    column->addWidget(optLogout);
    column->addWidget(optQuit);
    column->addSpacing(6);
    column->addLayout(buttons);
}

int frmQuit::ask(QWidget* owner)
{
    frmQuit dialog(owner);
    dialog.exec();
    return dialog.answer();
}

void frmQuit::confirm(Answer answer)
{
    m_answer = answer;
    // accept() only hides the dialog, so the owner can still read the answer.
    accept();
}

void frmQuit::confirmSelected()
{
    if (optLogout->isChecked())
        confirm(Logout);
    else if (optQuit->isChecked())
        confirm(Quit);
}

void frmQuit::reject()
{
    m_answer = Cancel;
    QDialog::reject();
}

bool frmQuit::chooseByKey(const QKeyEvent& event)
{
    if (!plainLetter(event))
        return false;
    QRadioButton* option = nullptr;
    Answer answer = Cancel;
    if (event.key() == Qt::Key_L) {
        option = optLogout;
        answer = Logout;
    } else if (event.key() == Qt::Key_Q) {
        option = optQuit;
        answer = Quit;
    }
    if (!option || !available(option, this))
        return false;
    option->setChecked(true);
    confirm(answer);
    return true;
}

// Letters typed on the radio buttons and push buttons are ignored there and
// reach this handler too, so the keys work wherever the focus is.
void frmQuit::keyPressEvent(QKeyEvent* event)
{
    if (chooseByKey(*event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
