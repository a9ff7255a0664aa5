/*
 * Runs the program's `setup` operation as a separate process with a full set of wizard answers,
 * and checks what it writes: the settings profile, a LocalMachine registry value and the station
 * database's description. The second test changes one answer at a time. It requires the wizard's
 * own message, the matching exit code, and that neither the profile file nor the LocalMachine hive
 * file exists afterwards.
 */
#include "core/Registry.h"
#include "components/SettingsProfile.h"
#include "setup/DAO_DatabaseFunctions.h"
#include "setup/SetupWizard.h"
#include "support/HavrelProgram.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace {

// `havrel setup`, run as a script would run it.
class SetupWizardCommandTest : public HavrelTest {
protected:
    // Returns only the exit code; standard error is handed back through err when a pointer is
    // given.
    static int havrel(const QStringList& args, QString* err = nullptr)
    {
        const HavrelRun run = runHavrel(QStringList{"setup"} + args, 60000);
        if (err)
            *err = run.err;
        return run.exitCode;
    }

    QStringList arguments() const
    {
        // --reredurid is given twice; the second value is the one expected under
        // Reredurid/AudioLocation2.
        return {"--station", "Radio Brindle", "--computer", "Studio B", "--role", "1", "--data", path("data"),
                "--directory", path("directory"), "--reredurid", path("audio"), "--reredurid", path("audio2"),
                "--profile", "Studio"};
    }
};

TEST_F(SetupWizardCommandTest, AppliesWhatTheWizardsFinishApplies)
{
    QString err;
    // --multi-station is added only for this run; the checks that follow expect
    // StationDatabaseChoice 2 in the profile.
    ASSERT_EQ(havrel(arguments() << "--multi-station", &err), 0) << err.toStdString();

    QSettings profile(SettingsProfile::fileOf("Studio"), QSettings::IniFormat);
    EXPECT_EQ(profile.value("Havrel/OnAirMode").toInt(), 255);
    EXPECT_EQ(profile.value("Havrel/StationDatabaseChoice").toInt(), 2);
    EXPECT_EQ(profile.value("Havrel/SetupWizardLevel").toDouble(), 3.0);
    EXPECT_EQ(profile.value("Reredurid/AudioLocation2").toString(), path("audio2"));
    EXPECT_EQ(Registry::readText(Hive::LocalMachine, SetupWizard::registryKey("Studio"), "StationName"), "Radio Brindle");
    DatabaseDescription d;
    // false means the description row of the newly made station database was read.
    ASSERT_FALSE(DAO_DatabaseFunctions::ReadDescription(path("data/Havrel3.mdb"), d, false));
    EXPECT_EQ(d.description, "Radio Brindle");
}

TEST_F(SetupWizardCommandTest, RefusesAnswersWithTheWizardsMessagesAndWritesNothing)
{
    struct Case {
        QStringList change;  // option and value replaced, or appended
        int exitCode;
        QString err;
    };
    const Case cases[] = {
        {{"--station", ""}, 2, "You must enter the name of your Station\n"},
        {{"--role", "5"}, 2, "You must select the 'Role' that best describes what this computer will be used for\n"},
        {{"--directory", " "}, 2, "You must select a folder for the 'Brindle Directory'\n"},
        {{"--profile", "../x"}, 2, "havrel setup: '../x' is not a usable profile name\n"},
        {{"--colour"}, 2, "havrel setup: unknown option '--colour'\n"},
        {{"--data", path("plain/data")}, 1, "There was a problem creating the Data location folder"},
    };
    // A plain file named "plain" means the folder plain/data can't be created, which gives the one
    // case with exit code 1.
    writeFile(path("plain"), "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change.join(' ').toStdString());
        QStringList args = arguments();
        // An option already in the list has its following value replaced; one that is not, such as
        // --colour, is appended as given.
        const qsizetype at = args.indexOf(c.change.first());
        if (at >= 0)
            args[at + 1] = c.change.at(1);
        else
            args << c.change;
        QString err;
        EXPECT_EQ(havrel(args, &err), c.exitCode);
        EXPECT_TRUE(err.startsWith(c.err)) << err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(SettingsProfile::fileOf("Studio")));
        // Neither the profile nor the registry hive file may exist after any refused run, so
        // nothing was written before the answer was refused.
        EXPECT_FALSE(QFileInfo::exists(Registry::hiveFile(Hive::LocalMachine)));
    }
}

}  // namespace
