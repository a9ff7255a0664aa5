#include "app/Havrel3_Common_FN.h"
#include "components/AudioSettings.h"
#include "components/CartRecord.h"
#include "components/HavrelComponents.h"
#include "components/CartSearch.h"
#include "components/CartStore.h"
#include "core/ConfigRoot.h"
#include "components/DayNumber.h"
#include "components/DirectoryInterface.h"
#include "components/PlayRecord.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutLogging.h"
#include "components/ReconciliationSettings.h"
#include "components/SettingsProfile.h"
#include "components/StationDatabase.h"
#include "editor/TimingMarkers.h"
#include "players/QuickRecord.h"
#include "components/MultimediaAPI.h"
#include "reports/Report_FN.h"
#include "setup/DemoStation.h"
#include "support/ScriptedComponentDialogs.h"
#include "support/HavrelProgram.h"
#include "support/TestEnvironment.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QMap>

#include <cmath>
#include <functional>

namespace {

class DemoStationTest : public HavrelTest {
protected:
    // A small demo station made at noon today, and its Station Database opened.
    void makeSmallStation(int carts)
    {
        DemoStationOptions options;
        options.carts = carts;
        options.days = 1;
        options.adminPassword = QStringLiteral("demo password");
        options.now = QDateTime(QDate::currentDate(), QTime(12, 0));
        const DemoStationResult made = DemoStation::make(options);
        ASSERT_TRUE(made.ok) << made.error.toStdString();
        playout = std::make_shared<PlayoutInterface>();
        ASSERT_EQ(playout->openStationFile(PlayoutInterface::stationDatabaseFile(ConfigRoot::path() + "/data"), false),
                  0);
        audio = std::make_unique<PlayoutAudio>(playout);
    }

    // The program's start-up on the station of the configuration root, nobody at the keyboard.
    static bool startOnStation(HavrelComponents& components, ScriptedComponentDialogs& dialogs)
    {
        StartupContext context;
        context.dialogs = &dialogs;
        context.screenHeight = 768;
        return Havrel3_Common_FN::InitialiseHavrel(components, context, Havrel3_Common_FN::kProgramKey, false);
    }

    std::shared_ptr<PlayoutInterface> playout;
    std::unique_ptr<PlayoutAudio> audio;
};

// The WAV format tag of a RIFF file; 0 for any other file.
unsigned riffFormatTag(const QString& file)
{
    MultimediaAPI::WaveFormatEx format;
    uint32_t dataLength = 0;
    return MultimediaAPI::ReadWaveHeader(file, format, dataLength) == 0 ? format.wFormatTag : 0;
}

TEST_F(DemoStationTest, MakesAStationTheProgramStartsOnWithTheAccountLoggedOn)
{
    DemoStationOptions options;
    options.carts = 6;
    options.days = 2;
    const QDateTime noon(QDate::currentDate(), QTime(12, 0));
    options.now = noon;
    const DemoStationResult made = DemoStation::make(options);
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    EXPECT_TRUE(made.passwordGenerated);
    EXPECT_GE(made.adminPassword.size(), 16);
    EXPECT_EQ(made.adminLogin, DirectoryInterface::systemUserName());
    EXPECT_EQ(SettingsProfile::available(), QStringList{"Demo"});

    // A second station is never made over the first.
    EXPECT_FALSE(DemoStation::make(options).ok);

    ScriptedComponentDialogs dialogs;
    HavrelComponents components;
    ASSERT_TRUE(startOnStation(components, dialogs));

    const PlayoutAudio& audio = *components.playoutAudio;
    const QList<int> carts = audio.cartNumbers(1, 99999);
    ASSERT_EQ(carts.size(), 6);
    for (const int cart : carts) {
        SCOPED_TRACE(cart);
        const auto record = audio.cart(cart);
        ASSERT_TRUE(record.has_value());
        EXPECT_FALSE(record->Description.isEmpty());
        EXPECT_GT(audio.cartDuration(cart), 1.0);
    }
    // Plays only in the past: yesterday's whole day, today's until the station was made.
    const int today = DayNumber::fromDate(QDate::currentDate());
    EXPECT_EQ(components.playoutLogging->playsOfDay(today - 1).size(), 40 + 40 + 10);
    const QList<PlayRecord> todays = components.playoutLogging->playsOfDay(today);
    EXPECT_GT(todays.size(), 0);
    EXPECT_LT(todays.size(), 40 + 40 + 10);
    for (const PlayRecord& play : todays)
        EXPECT_LE(play.TimeOfDay + play.PlayedDuration, 12 * 3600.0) << play.PlayReference.toStdString();
    EXPECT_EQ(components.playoutLogging->playsOfDay(today - 2).size(), 0);
    EXPECT_EQ(components.playoutLogging->plays(today + 1, today + 400, 1, 99999).size(), 0);
    // The scheduled log lies ahead.
    const QList<ScheduledItem> scheduled = components.playoutLogging->scheduledItems();
    EXPECT_EQ(scheduled.size(), 6);
    for (const ScheduledItem& item : scheduled)
        EXPECT_GT(DayNumber::toDateTime(item.DayNumber + item.TimeOfDay / 86400.0), noon) << item.Reference.toStdString();
    EXPECT_TRUE(ReconciliationSettings::load(components.playoutGeneral->reconciliationSettingsFile()).has_value());

    DirectoryInterface& directory = *components.directory;
    EXPECT_EQ(directory.users().size(), 3);
    EXPECT_FALSE(directory.contacts().isEmpty());
    EXPECT_TRUE(directory.authenticate(made.adminLogin, made.adminPassword).has_value());
    ASSERT_TRUE(directory.logonAsSystemUser());
    EXPECT_EQ(directory.currentUser()->loginName, made.adminLogin);
    // The administrator can try a quick recording at once: his edit area has a free cart.
    EXPECT_EQ(QuickRecord::FirstFreePersonalCart(directory, *components.playoutAudio), "9201");
    EXPECT_EQ(dialogs.pending(), 0);
    // Its players play on the null device by choice, on a machine with or without sound.
    EXPECT_EQ(components.audioSettings->playerDevice(1), AudioSettings::NullDevice);
    EXPECT_EQ(components.audioSettings->playerDevice(AudioSettings::MaximumPlayers), AudioSettings::NullDevice);
}

// Every cart's markers are as the cart editor would store them; the station's coding is
// MPEG layer 2, and its carts are a mix of that and PCM.
TEST_F(DemoStationTest, CartsAreAMixOfCodingsWithTheirMarkersInTheEditorsOrder)
{
    makeSmallStation(40);
    EXPECT_EQ(PlayoutGeneral(playout).mainAudioFormat().FormatTag, 0x50);
    QMap<unsigned, int> codings;
    int longExtros = 0;
    for (const int cart : audio->cartNumbers(1, 99999)) {
        SCOPED_TRACE(cart);
        const std::optional<CartRecord> record = audio->cart(cart);
        ASSERT_TRUE(record.has_value());
        ++codings[riffFormatTag(record->FileName)];
        CartRecord normalised = *record;
        normaliseMarkers(normalised);
        for (const Marker marker : AllMarkers)
            EXPECT_EQ(markerValue(normalised, marker), markerValue(*record, marker)) << int(marker);
        EXPECT_EQ(normalised.Start, record->Start);
        EXPECT_EQ(normalised.End, record->End);
        EXPECT_LE(record->IntroStart, record->IntroEnd);
        EXPECT_LE(record->IntroEnd, record->Extro);
        EXPECT_LE(record->HookStart, record->HookEnd);
        EXPECT_LE(record->LoopStart, record->LoopEnd);
        EXPECT_TRUE(loopStartRefusal(*record, record->LoopStart > 0).isEmpty());
        EXPECT_TRUE(introOrderRefusal(*record).isEmpty());
        if (record->End - record->Extro > 20)
            ++longExtros;
    }
    EXPECT_GT(codings.value(1), 0) << "PCM carts";
    EXPECT_GT(codings.value(0), codings.value(1)) << "most carts are MPEG files";
    EXPECT_EQ(codings.size(), 2);
    EXPECT_GE(longExtros, 2);
}

// Each built-in cart report finds, on a fresh demo station, at least one cart, and only
// carts that are what the report's name says.
TEST_F(DemoStationTest, EachBuiltInCartReportFindsWhatItsNameSays)
{
    makeSmallStation(10);
    const std::function<bool(const CartRecord&)> meanings[] = {
        // "Show carts with the wrong length"
        [](const CartRecord& r) {
            const std::optional<double> measured = measureAudioFile(r.FileName);
            return !measured || std::fabs(r.Length - *measured) > CartSearchCriteria::LengthTolerance;
        },
        // "Show carts that are not compressed"
        [](const CartRecord& r) { return riffFormatTag(r.FileName) == 1; },
        // "Show carts with long Extros"
        [](const CartRecord& r) { return r.Extro > 0 && (r.End > 0 ? r.End : r.Length) - r.Extro > 20; },
    };
    const QList<Report_FN::SavedReport> reports = Report_FN::BuiltInReportSettings(Report_FN::rkCartReports);
    ASSERT_EQ(reports.size(), 3);
    CartSearch search;
    search.setStationFile(playout->database().file());
    for (int i = 0; i < reports.size(); ++i) {
        SCOPED_TRACE(reports[i].Name.toStdString());
        QList<int> found;
        ASSERT_EQ(search.run(CartSearchCriteria::fromSettings(reports[i].Settings),
                             [&found](const QList<CartSearchRow>& rows) {
                                 for (const CartSearchRow& row : rows)
                                     found << row.CartNumber;
                                 return true;
                             }),
                  0);
        EXPECT_FALSE(found.isEmpty());
        EXPECT_LT(found.size(), 10);
        for (const int cart : found) {
            const std::optional<CartRecord> record = audio->cart(cart);
            ASSERT_TRUE(record.has_value());
            EXPECT_TRUE(meanings[i](*record)) << cart;
        }
    }
}

TEST_F(DemoStationTest, AccountLogonNeedsTheProfileSettingAndAMatchingUser)
{
    ScriptedComponentDialogs dialogs;
    dialogs.answerFirstAdministrator(Credentials{"someone-else", "a long password"});
    SettingsProfile profile;
    ASSERT_TRUE(profile.load("Studio"));
    profile.setValue("Havrel", "DataLocation", path("data"));
    ASSERT_TRUE(profile.save());
    DirectoryInterface directory(dialogs);
    directory.setProfileName("Studio");
    ASSERT_TRUE(directory.openDefaultDirectory(true));

    EXPECT_FALSE(directory.logonAsSystemUser());  // not asked for by the profile
    profile.setValue("Havrel", "LogonWithSystemUser", true);
    ASSERT_TRUE(profile.save());
    EXPECT_FALSE(directory.logonAsSystemUser());  // no user of the account's name
    EXPECT_FALSE(directory.currentUser().has_value());
}

// A station whose making is cut off stays marked unfinished, and the program refuses to
// start on it rather than on half a station.
TEST_F(DemoStationTest, AStationWhoseMakingWasCutOffIsNeverStartedOn)
{
    const QString root = path("station");
    QProcess making;
    making.start(havrelProgram(), {"demo-station", root, "--carts", "40", "--days", "3"});
    ASSERT_TRUE(making.waitForStarted());
    // Killed once its profile is written and its carts are being made.
    QByteArray out;
    const auto cartsMade = [&] {
        return QDir(root + "/reredurid").entryList(QDir::Files).size();
    };
    while (making.state() == QProcess::Running && cartsMade() < 2) {
        making.waitForFinished(20);
        out += making.readAllStandardOutput();
    }
    killHavrel(making);
    ASSERT_FALSE(out.contains("Demo station ready")) << "made before it could be cut off";
    ASSERT_TRUE(QFileInfo::exists(root + "/profiles"));

    qputenv("HAVREL_CONFIG_ROOT", QFile::encodeName(root));
    EXPECT_TRUE(ConfigRoot::isUnfinished());
    ScriptedComponentDialogs dialogs;
    HavrelComponents components;
    EXPECT_FALSE(startOnStation(components, dialogs));
    EXPECT_FALSE(components.playoutAudio) << "nothing of the half-made station was opened";
}

}  // namespace
