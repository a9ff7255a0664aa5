#pragma once

#include "components/CartStore.h"
#include "components/ComponentDialogs.h"
#include "components/HavrelLibrary.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutInterface.h"
#include "components/RereduridInterface.h"

#include <QString>

#include <memory>

// The settings profile a command works with: the one named with --profile, or the only one
// the workstation has. Empty, with 'problem' saying why, when there is neither.
QString chooseCliProfile(const QString& named, QString& problem);

// The CSV rule of the program's exports: a value holding the separator, a double quote or
// a line break is written in double quotes, a quote inside doubled.
QString csvValue(const QString& value);

// What a command opens of the workstation: the profile's Havrel library and the Station
// Database it names (a file in the data location, or on the station's server). No dialog
// is ever shown: a command has none.
class CliStation {
public:
    // Empty when open; otherwise what failed, to be told to the user.
    QString open(const QString& profile);

    ComponentDialogs& dialogs() { return m_dialogs; }
    const HavrelLibrary& library() const { return m_library; }
    PlayoutGeneral& general() { return m_general; }
    const std::shared_ptr<PlayoutInterface>& playout() const { return m_playout; }

    // After open(): the carts of the profile's Reredurid locations, for commands that read or
    // write audio. Empty when ready, otherwise what failed.
    QString openCarts(const QString& profile);
    CartStore& carts() { return *m_carts; }

private:
    NoComponentDialogs m_dialogs;
    HavrelLibrary m_library{m_dialogs};
    std::shared_ptr<PlayoutInterface> m_playout = std::make_shared<PlayoutInterface>();
    PlayoutGeneral m_general{m_playout};
    RereduridInterface m_reredurid{m_dialogs};
    PlayoutAudio m_audio{m_playout};
    std::unique_ptr<CartStore> m_carts;
};
