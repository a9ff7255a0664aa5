#pragma once

#include "app/ui/frmMain.h"
#include "support/ScriptedComponentDialogs.h"
#include "support/Station.h"
#include "support/TestEnvironment.h"

#include <QList>

#include <memory>

class CartRecord;

// A test that drives the real main window: its component dialogs answer from a script and
// any dialog the test did not foresee fails it.
class MainWindowTest : public HavrelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    frmMain& makeWindow(const QString& commandLine, int screenHeight = 768);
    static bool splashShown();
    // Loads a ready station and waits until its administrator is logged on.
    frmMain& loggedOnWindow(const QString& commandLine = {});
    // The same on a station whose Station Database holds these carts.
    frmMain& loggedOnWindowWithCarts(const QList<CartRecord>& carts);
    // The actions of the station's Directory history, oldest first, read through a
    // Directory of the test's own (after the window has closed its own).
    QList<int> historyActions();
    // The main window closed through all its closing steps: hidden, its components released.
    static bool unloaded(frmMain& w);

    ScriptedComponentDialogs dialogs;
    ReadyStation station;
    std::unique_ptr<frmMain> window;
};
