#pragma once

#include "components/ui/SelectedCartSource.h"

#include <QWidget>

class ctlBrowser;

// The audio browser: the Reredurid browser always at hand. Its close box and Escape hide
// it, keeping its search for the next time it is shown; it is unloaded only with the
// program.
class frmAudioBrowser : public QWidget, public SelectedCartSource {
    Q_OBJECT
public:
    // Its width: 4565 twips.
    static constexpr int kWidthPixels = 4565 / 15;

    explicit frmAudioBrowser(QWidget* parent = nullptr);

    // Lets the next close unload the window instead of hiding it.
    void allowUnload() { m_unloading = true; }

    QString selectedCartNumber() const override;

    ctlBrowser* browser = nullptr;

Q_SIGNALS:
    // Asks its host to hide it (the host may hold it in a frame of its own).
    void hideRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_unloading = false;
};
