/*
 * Builds a wizard dialog: a banner with a heading and a question above a stack of pages, and a row
 * of Back, Next, Finish and Cancel buttons. Each page's heading and question are kept in two lists
 * at the same index as the page in the stack. Back and Next go through goToPage, which asks the
 * virtual pageChanging whether to stay or where to go instead, then showPage switches the stack,
 * fills the banner, sets the buttons and calls pageChanged. Finish accepts only on the last page,
 * and only when finishing() agrees.
 */
#include "core/ui/WizardFrame.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Gives the widget an object name so it can be found by name later, and returns the same pointer
// so a widget can be created and named in one expression.
template <typename Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

WizardFrame::WizardFrame(QWidget* parent) : QDialog(parent)
{
    lblHeading = named(new QLabel(this), "lblHeading");
    QFont bold = lblHeading->font();
    bold.setBold(true);
    lblHeading->setFont(bold);
    lblQuestion = named(new QLabel(this), "lblQuestion");
    lblQuestion->setWordWrap(true);
    lblQuestion->setContentsMargins(16, 0, 0, 0);

    auto* banner = named(new QFrame(this), "fraBanner");
    banner->setAutoFillBackground(true);
    banner->setBackgroundRole(QPalette::Base);
    auto* bannerColumn = new QVBoxLayout(banner);
    bannerColumn->addWidget(lblHeading);
    bannerColumn->addWidget(lblQuestion);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    stkPages = named(new QStackedWidget(this), "stkPages");

    cmdBack = named(new QPushButton(QStringLiteral("< &Back"), this), "cmdBack");
    cmdNext = named(new QPushButton(QStringLiteral("&Next >"), this), "cmdNext");
    cmdFinish = named(new QPushButton(QStringLiteral("&Finish"), this), "cmdFinish");
    cmdCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel");
    // With auto-default off, a button does not become the default just because it has focus. Only
    // Next or Finish, chosen in showPage, then answers the Enter key.
    for (QPushButton* button : {cmdBack, cmdNext, cmdFinish, cmdCancel})
        button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdBack);
    buttons->addWidget(cmdNext);
    buttons->addWidget(cmdFinish);
    buttons->addSpacing(8);
    buttons->addWidget(cmdCancel);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->addWidget(banner);
    column->addWidget(rule);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 0);
    body->addWidget(stkPages, 1);
    body->addLayout(buttons);
    column->addLayout(body, 1);

    connect(cmdBack, &QPushButton::clicked, this, &WizardFrame::back);
    connect(cmdNext, &QPushButton::clicked, this, &WizardFrame::next);
    connect(cmdFinish, &QPushButton::clicked, this, &WizardFrame::finish);
    connect(cmdCancel, &QPushButton::clicked, this, &WizardFrame::reject);
    // There are no pages yet, so the banner is cleared and Back, Next and Finish are all disabled
    // until the first page is added.
    showPage(-1);
}

int WizardFrame::addPage(QWidget* page, const QString& heading, const QString& question)
{
    const int index = stkPages->addWidget(page);
    // addWidget appends, so index equals the lists' size here: the insert acts as an append and
    // keeps both lists parallel to the stack.
    m_headings.insert(index, heading);
    m_questions.insert(index, question);
    // The first page is shown at once. A later page leaves the current page alone but refreshes
    // the buttons: with one page Finish is enabled; after a second is added, Next is enabled and
    // Finish disabled.
    showPage(index == 0 ? 0 : currentPage());
    return index;
}

void WizardFrame::setBanner(int index, const QString& heading, const QString& question)
{
    // An index with no page is ignored, so the two lists never grow here.
    if (index < 0 || index >= pageCount())
        return;
    m_headings[index] = heading;
    m_questions[index] = question;
    if (index == currentPage()) {
        lblHeading->setText(heading);
        lblQuestion->setText(question);
    }
}

int WizardFrame::pageCount() const { return stkPages->count(); }

int WizardFrame::currentPage() const { return stkPages->currentIndex(); }

QWidget* WizardFrame::page(int index) const { return stkPages->widget(index); }

bool WizardFrame::goToPage(int index)
{
    const int from = currentPage();
    // A move to the page already shown is refused without asking pageChanging.
    if (index < 0 || index >= pageCount() || index == from)
        return false;
    bool cancel = false;
    int target = index;
    // An override may set cancel, or change target to redirect the move; a redirect outside the
    // pages is refused below.
    pageChanging(from, index, cancel, target);
    if (cancel || target < 0 || target >= pageCount())
        return false;
    showPage(target);
    return true;
}

// On the first page this asks for page -1, which goToPage refuses.
void WizardFrame::back() { goToPage(currentPage() - 1); }

void WizardFrame::next() { goToPage(currentPage() + 1); }

void WizardFrame::finish()
{
    // finish is a public slot and can be called on any page, so the last-page check is made again
    // here, not only through the button's enabled state.
    if (currentPage() == pageCount() - 1 && finishing())
        accept();
}

// By default every move is allowed and goes where it was asked.
void WizardFrame::pageChanging(int, int, bool&, int&) {}

void WizardFrame::pageChanged(int) {}

void WizardFrame::showPage(int index)
{
    const bool valid = index >= 0 && index < pageCount();
    if (valid)
        stkPages->setCurrentIndex(index);
    lblHeading->setText(valid ? m_headings.at(index) : QString());
    lblQuestion->setText(valid ? m_questions.at(index) : QString());
    // With no valid page, last is false, so Finish is disabled along with Back and Next.
    const bool last = valid && index == pageCount() - 1;
    cmdBack->setEnabled(valid && index > 0);
    cmdNext->setEnabled(valid && !last);
    cmdFinish->setEnabled(last);
    // Enter advances on every page but the last, where it finishes.
    cmdNext->setDefault(!last);
    cmdFinish->setDefault(last);
    if (valid)
        pageChanged(index);
}
