/*
 * A frameless splash window showing the program name, a three-number version, the platform and
 * kernel, a current-action line and a centred row of status icons. The constructor builds the
 * layout first and then fills the fixed captions, which need the labels to exist. Callers set how
 * many icons there are with setNumberIcons and then fill them by 1-based index with SetIconInfo.
 * Lookups outside 1 to the icon count are ignored or answer an empty string. setFloating switches
 * stay-on-top and shows the window again if it was up.
 */
#include "app/ui/frmSplash.h"

#include "app/ui/StatusIcons.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSysInfo>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Each icon image is a square of this side, and the status pixmap is requested at the same size.
constexpr int iconSize = 32;
// Captions wrap within this fixed width, so long descriptions grow downwards rather than widening
// the row.
constexpr int iconCaptionWidth = 88;

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text = {})
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// Scales the label's current point size; bold is always set, so passing false clears any bold the
// font had.
void scaleFont(QLabel* label, qreal factor, bool bold = false)
{
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    label->setFont(font);
}

// Always three numbers, even when the program was given a shorter version.
QString versionText()
{
    const QStringList parts = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    QStringList numbers;
    for (int i = 0; i < 3; ++i)
        numbers << QString::number(i < parts.size() ? parts[i].toInt() : 0);
    return QStringLiteral("Version ") + numbers.join(QLatin1Char('.'));
}

// Some systems report the kernel version with NUL padding from a fixed-size field.
QString kernelText()
{
    QString version = QSysInfo::kernelVersion();
    // Everything from the first NUL on is cut, so "5.10" followed by padding becomes "5.10"; a
    // string with no NUL is kept whole.
    const qsizetype nul = version.indexOf(QChar(0));
    if (nul >= 0)
        version.truncate(nul);
    return QStringLiteral("Kernel ") + version;
}

}  // namespace

frmSplash::frmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(480, 300);
    buildLayout();
    fillCaptions();
}

void frmSplash::buildLayout()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // A frameless window needs its own edge or it melts into whatever is behind it.
    auto* border = new QFrame(this);
    border->setFrameShape(QFrame::Box);
    border->setFrameShadow(QFrame::Raised);
    outer->addWidget(border);

    auto* title = makeLabel(border, QStringLiteral("lblTitle"), QStringLiteral("Havrel"));
    scaleFont(title, 2.6, true);
    lblVersion = makeLabel(border, QStringLiteral("lblVersion"));
    lblCurrentAction = makeLabel(border, QStringLiteral("lblCurrentAction"));
    lblCompany = makeLabel(border, QStringLiteral("lblCompany"));
    lblCopyright = makeLabel(border, QStringLiteral("lblCopyright"));
    lblCopyright->setWordWrap(true);
    scaleFont(lblCopyright, 0.85);
    lblPlatform = makeLabel(border, QStringLiteral("lblPlatform"));
    lblServicePack = makeLabel(border, QStringLiteral("lblServicePack"));

    // Two stretches with nothing between them yet; setNumberIcons inserts the icons between them.
    m_iconRow = new QHBoxLayout;
    m_iconRow->addStretch();
    m_iconRow->addStretch();

    auto* column = new QVBoxLayout(border);
    column->setContentsMargins(16, 12, 16, 12);
    column->addWidget(title);
    column->addWidget(lblVersion);
    column->addSpacing(8);
    column->addLayout(m_iconRow);
    column->addStretch();
    column->addWidget(lblCurrentAction);
    column->addSpacing(6);
    column->addWidget(lblCompany);
    column->addWidget(lblCopyright);
    column->addWidget(lblPlatform);
    column->addWidget(lblServicePack);
}

void frmSplash::fillCaptions()
{
    lblVersion->setText(versionText());
    lblCompany->setText(QStringLiteral("Brindle"));
    lblCopyright->setText(QStringLiteral(
        "Copyright (C) Brindle. Licensed under the GNU General Public License, version 3 or later."));
    lblPlatform->setText(QSysInfo::prettyProductName());
    lblServicePack->setText(kernelText());
}

bool frmSplash::Floating() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

void frmSplash::setFloating(bool floating)
{
    // Doing nothing when the state already matches avoids the hide and show that changing flags
    // causes.
    if (floating == Floating())
        return;
    const bool wasShown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, floating);
    // Changing a window's flags hides it; the splash must stay up while starting.
    if (wasShown)
        show();
}

// number is the icon's 1-based position, used only in the object names of its image and caption;
// the box is parented to the splash, which owns it.
frmSplash::StatusIcon frmSplash::makeIcon(int number)
{
    StatusIcon icon;
    icon.box = new QWidget(this);
    icon.image = makeLabel(icon.box, QStringLiteral("imgIcon%1").arg(number));
    icon.image->setFixedSize(iconSize, iconSize);
    icon.caption = makeLabel(icon.box, QStringLiteral("lblIcon%1").arg(number));
    icon.caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    icon.caption->setWordWrap(true);
    icon.caption->setFixedWidth(iconCaptionWidth);

    auto* stack = new QVBoxLayout(icon.box);
    stack->setContentsMargins(2, 0, 2, 0);
    stack->addWidget(icon.image, 0, Qt::AlignHCenter);
    stack->addWidget(icon.caption, 0, Qt::AlignHCenter);
    return icon;
}

void frmSplash::setNumberIcons(int count)
{
    // A negative count is treated as zero, removing every icon.
    count = std::max(count, 0);
    // Deleted at once, not later, so the names of removed icons are free again.
    while (NumberIcons() > count) {
        // Icons are removed from the end; deleting the box also deletes its labels and takes it
        // out of the row.
        delete m_icons.back().box;
        m_icons.pop_back();
    }
    while (NumberIcons() < count) {
        // The new icon is numbered one past the icons already present, so names run from 1 upwards
        // without gaps.
        m_icons.push_back(makeIcon(NumberIcons() + 1));
        // Between the two stretches, so the row stays centred.
        m_iconRow->insertWidget(m_iconRow->count() - 1, m_icons.back().box);
    }
}

// Indexes are 1-based: with three icons, 1 to 3 are valid and 0 or 4 give null.
const frmSplash::StatusIcon* frmSplash::iconAt(int index) const
{
    if (index < 1 || index > NumberIcons())
        return nullptr;
    return &m_icons[size_t(index - 1)];
}

void frmSplash::SetIconInfo(int index, const QString& pictureKey, const QString& description)
{
    if (!iconAt(index))
        return;
    // The index was checked just above, so this element exists; it is taken non-const to change
    // it.
    StatusIcon& icon = m_icons[size_t(index - 1)];
    icon.key = pictureKey;
    icon.image->setPixmap(statusIcon(pictureKey, iconSize));
    icon.caption->setText(description);
    m_lastIconChanged = index;
}

QString frmSplash::iconKey(int index) const
{
    const StatusIcon* icon = iconAt(index);
    return icon ? icon->key : QString();
}

QString frmSplash::iconDescription(int index) const
{
    // The description is read back from the caption label rather than stored separately.
    const StatusIcon* icon = iconAt(index);
    return icon ? icon->caption->text() : QString();
}

void frmSplash::setCurrentAction(const QString& text) { lblCurrentAction->setText(text); }
