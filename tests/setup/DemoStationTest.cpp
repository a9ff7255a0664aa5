#include "app/Havrel3_Common_FN.h"
#include "app/HavrelComponents.h"
#include "components/DayNumber.h"
#include "components/DirectoryInterface.h"
#include "components/Playout.h"
#include "components/ReconciliationSettings.h"
#include "components/SettingsProfile.h"
#include "setup/DemoStation.h"
#include "support/ScriptedComponentDialogs.h"
#include "support/TestEnvironment.h"

#include <QDate>

namespace {

class DemoStationTest : public HavrelTest {};

TEST_F(DemoStationTest, MakesAStationTheProgramStartsOnWithTheAccountLoggedOn)
{
    DemoStationOptions options;
    options.carts = 6;
    options.days = 2;
    const DemoStationResult made = DemoStation::make(options);
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    EXPECT_TRUE(made.passwordGenerated);
    EXPECT_GE(made.adminPassword.size(), 16);
    EXPECT_EQ(made.adminLogin, DirectoryInterface::systemUserName());
    EXPECT_EQ(SettingsProfile::available(), QStringList{"Demo"});

    // A second station is never made over the first.
    EXPECT_FALSE(DemoStation::make(options).ok);

    ScriptedComponentDialogs dialogs;
    StartupContext context;
    context.dialogs = &dialogs;
    context.screenHeight = 768;
    HavrelComponents components;
    ASSERT_TRUE(Havrel3_Common_FN::InitialiseHavrel(components, context, Havrel3_Common_FN::kProgramKey, false));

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
    const int today = DayNumber::fromDate(QDate::currentDate());
    EXPECT_EQ(components.playoutLogging->plays(today - 1, today, 1, 99999).size(), 2 * (40 + 40 + 10));
    EXPECT_EQ(components.playoutLogging->playsOfDay(today - 2).size(), 0);
    EXPECT_TRUE(ReconciliationSettings::load(components.playoutGeneral->reconciliationSettingsFile()).has_value());

    DirectoryInterface& directory = *components.directory;
    EXPECT_EQ(directory.users().size(), 3);
    EXPECT_FALSE(directory.contacts().isEmpty());
    EXPECT_TRUE(directory.authenticate(made.adminLogin, made.adminPassword).has_value());
    ASSERT_TRUE(directory.logonAsSystemUser());
    EXPECT_EQ(directory.currentUser()->loginName, made.adminLogin);
    EXPECT_EQ(dialogs.pending(), 0);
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

}  // namespace
