#pragma once

#include "components/AudioEncoder.h"
#include "components/PlayoutGeneral.h"
#include "components/CartRecord.h"
#include "components/CartStore.h"
#include "components/DirectoryInterface.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutInterface.h"
#include "components/RereduridInterface.h"
#include "support/ScriptedComponentDialogs.h"
#include "support/TestEnvironment.h"

#include <QStringList>

#include <memory>
#include <vector>

// A workstation ready to record: a Reredurid of one audio location over a Station Database
// file with its station settings, and a Directory whose logged-on user has the personal
// edit area 100 to 109.
class RecorderFixture : public HavrelTest {
protected:
    static constexpr int kRate = 8000;
    static constexpr int kFirstPersonal = 100;
    static constexpr int kLastPersonal = 109;

    void SetUp() override;
    void TearDown() override;

    // Carts kept in the Station Database as another workstation left them.
    void storeCart(int cart, const QString& title, bool withAudio = false);
    CartRecord stored(int cart) const;
    // Every file of the audio location, by name.
    QStringList audioFiles() const;

    // A mono take of 'seconds' of silence and then a steady tone at 'level' of full scale.
    static std::vector<float> silenceThenTone(double silence, double tone, float level = 0.5f);
    // The frames of a file as decoded, mono 16-bit; empty when it does not decode.
    static std::vector<int16_t> decode(const QString& file);

    static AudioCodec::EncoderSettings wavSettings();

    QString audioFolder;
    ScriptedComponentDialogs dialogs;
    std::unique_ptr<RereduridInterface> reredurid;
    std::shared_ptr<PlayoutInterface> playout;
    std::unique_ptr<PlayoutAudio> playoutAudio;
    std::unique_ptr<CartStore> store;
    std::unique_ptr<DirectoryInterface> directory;
    std::unique_ptr<PlayoutGeneral> general;
};
