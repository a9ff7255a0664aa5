#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QHBoxLayout;
class QLabel;

// The window shown while the program starts: product, version and system details,
// a caption for what is being done now, and a row of status icons that light up
// as each part of the system comes up.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

    // A floating splash stays above every other window.
    bool Floating() const;
    void setFloating(bool floating);

    int NumberIcons() const { return int(m_icons.size()); }
    void setNumberIcons(int count);

    // index counts from 1; an index out of range is ignored.
    void SetIconInfo(int index, const QString& pictureKey, const QString& description);
    QString iconKey(int index) const;
    QString iconDescription(int index) const;

    int LastIconChangedIndex() const { return m_lastIconChanged; }
    void setLastIconChangedIndex(int index) { m_lastIconChanged = index; }

    void setCurrentAction(const QString& text);

    QLabel* lblCurrentAction = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblCompany = nullptr;
    QLabel* lblCopyright = nullptr;
    QLabel* lblPlatform = nullptr;
    QLabel* lblServicePack = nullptr;

private:
    struct StatusIcon {
        QWidget* box = nullptr;
        QLabel* image = nullptr;
        QLabel* caption = nullptr;
        QString key;
    };

    void buildLayout();
    void fillCaptions();
    StatusIcon makeIcon(int number);
    const StatusIcon* iconAt(int index) const;

    std::vector<StatusIcon> m_icons;
    QHBoxLayout* m_iconRow = nullptr;
    int m_lastIconChanged = 0;
};
