// Makes a configuration root on which the manager starts straight to its main window:
// the settings profile "Bench" with a data location, the setup wizard done, one audio
// location, and a Directory holding one administrator. Usage: prepare_station DIR
//
// The administrator's password is taken from HAVREL_BENCH_PASSWORD when set, else made
// up at random; the start-up being measured never logs on, so it is not printed.
#include "app/Havrel3_Common_FN.h"
#include "components/ComponentDialogs.h"
#include "components/DirectoryInterface.h"
#include "core/Registry.h"
#include "components/SettingsProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>

#include <cstdio>

namespace {

const QString kProfile = QStringLiteral("Bench");

QString randomPassword()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString password;
    for (int i = 0; i < 24; ++i)
        password += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))]);
    return password;
}

// Answers the new Directory's question for its first administrator, once; every other
// dialog is cancelled.
class FirstAdministratorOnly final : public NoComponentDialogs {
public:
    explicit FirstAdministratorOnly(Credentials credentials) : m_credentials(std::move(credentials)) {}

    std::optional<Credentials> askFirstAdministrator(const QString& problem) override
    {
        if (!problem.isEmpty())
            std::fprintf(stderr, "prepare_station: %s\n", problem.toLocal8Bit().constData());
        if (m_asked)
            return std::nullopt;
        m_asked = true;
        return m_credentials;
    }

private:
    Credentials m_credentials;
    bool m_asked = false;
};

int fail(const QString& text)
{
    std::fprintf(stderr, "prepare_station: %s\n", text.toLocal8Bit().constData());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("Usage: prepare_station DIR\n", stderr);
        return 2;
    }
    const QString root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // Before anything reads the configuration root.
    qputenv("HAVREL_CONFIG_ROOT", QFile::encodeName(root));
    QCoreApplication app(argc, argv);

    const QString data = root + "/data";
    const QString audio = root + "/audio";
    if (!QDir().mkpath(data) || !QDir().mkpath(audio))
        return fail("cannot create folders under " + root);

    SettingsProfile profile;
    if (!profile.load(kProfile))
        return fail(QStringLiteral("cannot open the profile"));
    profile.setValue(QStringLiteral("Havrel"), QStringLiteral("DataLocation"), data);
    profile.setValue(QStringLiteral("Havrel"), QStringLiteral("SetupWizardLevel"), 3.0);
    profile.setValue(QStringLiteral("Reredurid"), QStringLiteral("AudioLocationCount"), 1);
    profile.setValue(QStringLiteral("Reredurid"), QStringLiteral("AudioLocation1"), audio);
    if (!profile.save())
        return fail("cannot write " + SettingsProfile::fileOf(kProfile));

    // A workstation that has started once has been told about a low screen (the
    // offscreen platform's screen is low) and declined to hear it again.
    if (!Registry::writeNumber(Hive::CurrentUser, Havrel3_Common_FN::kProgramKey,
                               QStringLiteral("ResolutionRecommendation"), 1))
        return fail(QStringLiteral("cannot write the user settings"));

    QString password = qEnvironmentVariable("HAVREL_BENCH_PASSWORD");
    if (password.isEmpty())
        password = randomPassword();
    FirstAdministratorOnly dialogs({QStringLiteral("bench"), password});
    DirectoryInterface directory(dialogs);
    directory.setProfileName(kProfile);
    directory.setProductName(Havrel3_Common_FN::kProductName);
    if (!directory.openDefaultDirectory(true))
        return fail("cannot make the Directory: " + directory.lastError());
    const int users = directory.userCount();
    directory.close();
    if (users != 1)
        return fail(QStringLiteral("the Directory has %1 users, not 1").arg(users));

    std::printf("%s\n", root.toLocal8Bit().constData());
    return 0;
}
