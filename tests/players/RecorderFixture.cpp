/*
 * Builds a workstation for each recorder test from files in the test's own folder. A "Studio"
 * profile gets a single audio location, the audio subfolder, and a Reredurid is loaded from it. A
 * newly opened station database is shared by PlayoutAudio and PlayoutGeneral, and a CartStore is
 * built on the Reredurid and PlayoutAudio. A directory file is then created with a first
 * administrator, who adds the presenter and hands the logon to that presenter. Helpers seed carts
 * through the store, read them back, list the audio folder, and make or decode mono test audio at
 * kRate.
 */
#include "players/RecorderFixture.h"

#include "components/AudioDecoder.h"
#include "components/SettingsProfile.h"
#include "components/CartStoreTestFiles.h"

#include <QDir>

void RecorderFixture::SetUp()
{
    HavrelTest::SetUp();
    // The folder is created before the profile names it as AudioLocation1.
    audioFolder = path("audio");
    QDir().mkpath(audioFolder);
    SettingsProfile profile;
    ASSERT_TRUE(profile.load("Studio"));
    profile.setValue("Reredurid", "AudioLocationCount", 1);
    profile.setValue("Reredurid", "AudioLocation1", audioFolder);
    ASSERT_TRUE(profile.save());
    reredurid = std::make_unique<RereduridInterface>(dialogs);
    ASSERT_TRUE(reredurid->loadProfile("Studio"));

    QDir().mkpath(path("data"));
    playout = std::make_shared<PlayoutInterface>();
    ASSERT_EQ(playout->openStationFile(path("data/Havrel3.mdb"), true), 0) << playout->lastError().toStdString();
    playoutAudio = std::make_unique<PlayoutAudio>(playout);
    general = std::make_unique<PlayoutGeneral>(playout);
    store = std::make_unique<CartStore>(*reredurid, *playoutAudio);

    directory = std::make_unique<DirectoryInterface>(dialogs);
    // The first administrator's credentials are scripted ahead of openDirectoryFile, so this line
    // must stay before that call.
    dialogs.answerFirstAdministrator(Credentials{"Admin", "first admin password"});
    ASSERT_TRUE(directory->openDirectoryFile(path("data/Directory.db"), true)) << directory->lastError().toStdString();
    ASSERT_TRUE(directory->startHistory("havrelv3"));
    const auto admin = directory->authenticate("Admin", "first admin password");
    // The presenter is added while the administrator is logged on and then takes over the logon.
    // Tests therefore act as a user with RightsAll and the personal area kFirstPersonal to
    // kLastPersonal.
    ASSERT_TRUE(admin && directory->logonAs(*admin));
    DirectoryUser presenter{"presenter", "Pat Presenter", RightsAll, kFirstPersonal, kLastPersonal};
    ASSERT_TRUE(directory->addUser(presenter, "presenter password")) << directory->lastError().toStdString();
    ASSERT_TRUE(directory->logonAs(presenter));
}

void RecorderFixture::TearDown()
{
    directory.reset();
    // store was made from *reredurid and *playoutAudio, so it is released before both. playout
    // goes after the two objects built on it.
    store.reset();
    playoutAudio.reset();
    general.reset();
    playout.reset();
    reredurid.reset();
    HavrelTest::TearDown();
}

void RecorderFixture::storeCart(int cart, const QString& title, bool withAudio)
{
    if (withAudio) {
        const QString source = path("source-" + QString::number(cart) + ".wav");
        writeFile(source, cartfiles::sineWav(500, kRate));
        // A non-zero return fails the test. The source file is named by cart number, so two seeded
        // carts never share one source.
        ASSERT_EQ(store->importAudio(cart, source, false), 0);
    }
    ASSERT_EQ(store->saveCart(cart, [&title](CartRecord& record) {
        record.Description = title;
        // record.CartNumber is read inside the callback as the store hands the record over, so the
        // notes name the cart actually being saved.
        record.Notes = QStringLiteral("Notes of cart ") + QString::number(record.CartNumber);
    }),
              0);
}

CartRecord RecorderFixture::stored(int cart) const
{
    const std::optional<CartRecord> record = store->lookUp(cart);
    // EXPECT rather than ASSERT: a missing cart is reported, and the caller gets a default
    // CartRecord instead of stopping.
    EXPECT_TRUE(record.has_value()) << "cart " << cart;
    return record.value_or(CartRecord{});
}

QStringList RecorderFixture::audioFiles() const
{
    // QDir::Hidden lists dot-named files too, and the names come sorted, so tests can compare the
    // list directly.
    return QDir(audioFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

std::vector<float> RecorderFixture::silenceThenTone(double silence, double tone, float level)
{
    // Frame counts are truncated. 0.5 s at 8000 gives 4000 zero frames, and 2.0 s gives 16000 tone
    // frames after them.
    std::vector<float> frames(size_t(silence * kRate), 0.0f);
    // The sign flips every 20 frames, a 40-frame period: frames 0 to 19 are +level, frames 20 to
    // 39 are -level, and so on.
    const size_t toneFrames = size_t(tone * kRate);
    // A square wave: every frame of the tone is at the level, so its first frame fires it.
    for (size_t i = 0; i < toneFrames; ++i)
        frames.push_back((i / 20) % 2 ? -level : level);
    return frames;
}

std::vector<int16_t> RecorderFixture::decode(const QString& file)
{
    AudioCodec::Decoder decoder;
    std::vector<int16_t> frames;
    // A file that does not open yields an empty vector, which tests read as not decodable.
    if (!decoder.open(file, true))
        return frames;
    decoder.setOutput(0, 1);
    int16_t block[4096];
    int got = 0;
    // Reading stops at the first call returning zero or less. Each block adds only the got frames
    // it filled, not the whole 4096.
    while ((got = decoder.read(block, 4096)) > 0)
        frames.insert(frames.end(), block, block + got);
    return frames;
}

AudioCodec::EncoderSettings RecorderFixture::wavSettings()
{
    // 16-bit little-endian PCM in WAV, one channel at kRate, so a decoded frame count is seconds ×
    // 8000.
    AudioCodec::EncoderSettings settings;
    settings.container = "wav";
    settings.encoder = "pcm_s16le";
    settings.formatTag = 1;
    settings.sampleRate = kRate;
    settings.channels = 1;
    return settings;
}
