/*
 * Builds a complete demonstration station under the configuration root and reports the outcome in
 * a DemoStationResult. make() runs a Builder, whose steps run in a fixed order: set up the
 * workstation profile, fill a new Directory with an administrator, two users and contacts,
 * configure the Station Database, generate and import tone carts, then log past plays and a
 * scheduled log. Each step returns false through fail(), which stores the message in the result
 * and stops the chain. The station is repeatable because carts and plays come from fixed-seed
 * generators. Which carts are special is chosen by demoCartPlan(), and writeToneWav() produces
 * their audio.
 */
#include "setup/DemoStation.h"

#include "components/AudioSettings.h"
#include "components/CartRecord.h"
#include "components/CartStore.h"
#include "components/ComponentDialogs.h"
#include "core/ConfigRoot.h"
#include "components/DayNumber.h"
#include "components/DirectoryInterface.h"
#include "components/PlayRecord.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutLogging.h"
#include "components/ReconciliationSettings.h"
#include "components/RereduridInterface.h"
#include "components/SettingsProfile.h"
#include "components/codec/cCopyAudioFileNCT.h"
#include "setup/SetupWizard.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtMath>

#include <memory>

namespace DemoStation {

namespace {

// Demo carts are numbered from here, so cart i is 1001 + i and lies inside the 1–99999 range that
// fillStation() sets.
constexpr int kFirstCart = 1001;
// The administrator's personal edit area, beside the demo users' (9001 on).
constexpr int kAdministratorFirstCart = 9201;

// The station's coding: MPEG layer 2 at the rate and channels of the generated audio.
constexpr int kTagMpeg = 0x50;
constexpr int kSampleRate = 22050;
constexpr int kBitRateKbps = 64;

// The length of a long-extro cart and where its extro starts: 22.5 s of extro.
constexpr double kLongExtroCartSeconds = 23.5;
constexpr float kLongExtroStart = 1.0f;

const char* const kTitles[] = {"Morning Glory", "Coastline", "Paper Lanterns", "Northern Lights", "Slow River",
                               "City of Glass", "Harbour Wind", "Quiet Engine", "Golden Hour", "Second Chance",
                               "Blue Meridian", "Open Road", "Weather Report", "Tin Roof Rain", "Long Way Home",
                               "Bright Side", "Signal Fires", "Autumn Parade", "Low Tide", "Velvet Sky"};
const char* const kArtists[] = {"The Marram Grass", "Ellis Wren", "Nova Harbour", "Juniper Vale", "The Tinkers",
                                "Maddie Coyle", "Orchard Street", "Sable & Finch", "Kit Lowry", "The Longshore"};
const char* const kLabels[] = {"Fernhill Records", "Saltmarsh Music", "Brightwater", "Lantern Sound"};
const char* const kIdents[] = {"Station Ident", "News Jingle", "Weather Sting", "Traffic Bed", "Sweeper"};

// Picks a uniformly random entry: bounded(size) gives an index from 0 to size - 1.
QString pick(const char* const* list, int size, QRandomGenerator& random)
{
    return QString::fromLatin1(list[random.bounded(size)]);
}

// Lets callers pass a fixed array; N is deduced, so pick(kTitles, random) draws from all 20
// titles.
template <int N>
QString pick(const char* const (&list)[N], QRandomGenerator& random)
{
    return pick(list, N, random);
}

// Draws from the system-seeded generator rather than the fixed-seed ones, so passwords differ on
// every run even though the station's content does not.
QString generatedPassword()
{
    // 56 symbols, leaving out l, o, I, O, 0 and 1; sizeof counts the terminating NUL, which is why
    // 1 is subtracted below.
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString password;
    for (int i = 0; i < 16; ++i)
        password += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return password;
}

// Answers the first-administrator question of a new Directory once.
class FirstAdministrator final : public NoComponentDialogs {
public:
    explicit FirstAdministrator(Credentials admin) : m_admin(std::move(admin)) {}
    std::optional<Credentials> askFirstAdministrator(const QString&) override
    {
        // std::exchange hands the credentials over and clears them, so a second question gets
        // nullopt.
        return std::exchange(m_admin, std::nullopt);
    }

private:
    std::optional<Credentials> m_admin;
};

class Builder {
public:
    // Keeps references to the options and result, so both must outlive the Builder, as they do in
    // make(). An invalid options.now means the current time.
    Builder(const DemoStationOptions& options, DemoStationResult& result)
        : m_options(options), m_result(result),
          m_now(options.now.isValid() ? options.now : QDateTime::currentDateTime())
    {
    }

    // The station is made in place (its settings and databases name their own folders), so
    // it is marked unfinished until its last step: a run cut off half way leaves nothing
    // that the program or a later run takes for a station.
    bool run()
    {
        // The && chain stops at the first false step. isNew() comes first so an existing station
        // is never marked unfinished. setUp() must precede fillDirectory(), which opens the
        // Directory at the location set up there. fillCarts() needs the helpers made by
        // openStation(), and fillPlays() and finish() need the cart list that fillCarts() builds.
        return isNew() && markUnfinished() && setUp() && fillDirectory() && openStation() && fillStation() && fillCarts()
            && fillPlays() && finish() && markFinished();
    }

private:
    void progress(const QString& text) const
    {
        if (m_options.progress)
            m_options.progress(text);
    }
    // Always returns false, so a step can write "return fail(...)" and stop the chain in the same
    // statement.
    bool fail(const QString& text)
    {
        m_result.error = text;
        return false;
    }
    QString folder(const QString& name) const { return ConfigRoot::path() + '/' + name; }

    bool markUnfinished()
    {
        // An empty marker file; only its presence matters, and markFinished() deletes it.
        QFile marker(ConfigRoot::unfinishedMarker());
        if (!QDir().mkpath(ConfigRoot::path()) || !marker.open(QIODevice::WriteOnly))
            return fail("The configuration root " + ConfigRoot::path() + " cannot be written");
        return true;
    }

    bool markFinished()
    {
        if (!QFile::remove(ConfigRoot::unfinishedMarker()))
            return fail("The station in " + ConfigRoot::path() + " could not be marked finished");
        return true;
    }

    bool isNew()
    {
        // Any existing settings profile counts as a station, so the build refuses to run over it
        // instead of mixing with it.
        if (!SettingsProfile::available().isEmpty())
            return fail("The configuration root " + ConfigRoot::path() + " already holds a station");
        return true;
    }

    bool setUp()
    {
        progress(QStringLiteral("Setting up the workstation"));
        SetupWizard wizard(m_options.profile);
        wizard.load();
        SetupAnswers& answers = wizard.answers();
        answers.stationName = QStringLiteral("Havrel Demo Radio");
        answers.computerName = QStringLiteral("Management Office");
        answers.role = 4;  // administration: logs on with the computer account's name
        answers.singleStation = true;
        answers.dataLocation = folder("data");
        answers.directoryLocation = folder("directory");
        answers.rereduridLocations = {folder("reredurid")};
        QString message;
        // A failed apply stops everything before any Directory or database is made; the wizard's
        // message is passed on in the error.
        if (!wizard.apply(true, &message))
            return fail("The workstation could not be set up: " + message);
        // The demonstration plays on the null device, chosen, so it runs (and logs its plays)
        // on a machine without sound; the Audio Settings name a sound card instead.
        AudioSettings audio;
        audio.loadProfile(m_options.profile);
        audio.setOutputDevice(AudioSettings::NullDevice);
        if (!audio.saveProfile())
            return fail(QStringLiteral("The workstation's sound output could not be stored"));
        return true;
    }

    bool fillDirectory()
    {
        progress(QStringLiteral("Filling the Directory"));
        m_result.adminLogin = DirectoryInterface::systemUserName();
        // An empty option means a generated password, and the result records which case applied so
        // the caller knows to show it.
        m_result.passwordGenerated = m_options.adminPassword.isEmpty();
        m_result.adminPassword = m_result.passwordGenerated ? generatedPassword() : m_options.adminPassword;
        // The dialogs answer the new Directory's request for a first administrator with these
        // credentials, exactly once.
        FirstAdministrator dialogs(Credentials{m_result.adminLogin, m_result.adminPassword});
        DirectoryInterface directory(dialogs);
        directory.setProfileName(m_options.profile);
        if (!directory.openDefaultDirectory(true))
            return fail("The Directory could not be made: " + directory.lastError());
        // Logon happens before the user and contact changes below, which rely on the
        // administrator's rights.
        directory.logon();  // the new administrator, so that his rights allow the rest
        // The administrator gets a personal edit area too, so a quick recording can be tried
        // straight away.
        if (std::optional<DirectoryUser> admin = directory.findUser(m_result.adminLogin)) {
            // Carts 9201–9300, beside the presenter's 9001–9100 and the producer's 9101–9200, so
            // no two edit areas overlap.
            admin->firstCart = kAdministratorFirstCart;
            admin->lastCart = kAdministratorFirstCart + 99;
            if (!directory.saveUser(*admin))
                return fail("The administrator's edit area could not be set: " + directory.lastError());
        }
        // Each user gets a 100-cart range starting at firstCart. Their passwords are generated
        // inline and not kept in the result.
        const struct {
            const char* login;
            const char* name;
            unsigned rights;
            int firstCart;
        } users[] = {
            {"presenter", "Morning Presenter", RightViewMenu | RightChangePassword | RightSavePersonalContacts, 9001},
            {"producer", "Production Team", RightViewMenu | RightChangePassword | RightAddCarts | RightSaveContacts,
             9101},
        };
        for (const auto& u : users) {
            DirectoryUser user{QString::fromLatin1(u.login), QString::fromLatin1(u.name), u.rights, u.firstCart,
                               u.firstCart + 99};
            if (!directory.addUser(user, generatedPassword()))
                return fail("The user " + user.loginName + " could not be added: " + directory.lastError());
        }
        const char* const contacts[][4] = {
            {"Alex Mercer", "Sales Manager", "Havrel Demo Radio", "alex.mercer@example.org"},
            {"Priya Natarajan", "Music Scheduler", "Havrel Demo Radio", "priya@example.org"},
            {"Tom Okafor", "Account Director", "Fernhill Records", "tom.okafor@example.com"},
            {"Hannah Lindqvist", "Producer", "Saltmarsh Music", "hannah@example.com"},
        };
        for (const auto& c : contacts) {
            DirectoryContact contact;
            contact.fullName = QString::fromLatin1(c[0]);
            contact.jobTitle = QString::fromLatin1(c[1]);
            contact.company = QString::fromLatin1(c[2]);
            contact.emailAddresses = QString::fromLatin1(c[3]);
            contact.category = QStringLiteral("Demo");
            if (!directory.saveContact(contact))
                return fail("The contact " + contact.fullName + " could not be saved: " + directory.lastError());
        }
        // The Directory is logged out and closed before the Station Database is opened in the next
        // step.
        directory.logUserOut();
        directory.close();
        return true;
    }

    bool openStation()
    {
        // The three helpers below share this one connection, so they all see the same open station
        // file.
        m_playout = std::make_shared<PlayoutInterface>();
        const QString file = PlayoutInterface::stationDatabaseFile(folder("data"));
        if (m_playout->openStationFile(file, false) != 0)
            return fail("The Station Database could not be opened: " + m_playout->lastError());
        m_general = std::make_unique<PlayoutGeneral>(m_playout);
        m_audio = std::make_unique<PlayoutAudio>(m_playout);
        m_logging = std::make_unique<PlayoutLogging>(m_playout);
        return true;
    }

    bool fillStation()
    {
        progress(QStringLiteral("Filling the Station Database"));
        const char* const computers[] = {"Studio 1", "Studio 2", "Production"};
        // Computers are numbered 1 to 3, the same numbers fillPlays() writes in its plays.
        for (int i = 0; i < 3; ++i)
            if (m_general->addComputer(i + 1, QString::fromLatin1(computers[i])) != 0)
                return fail("The computers could not be added: " + m_playout->lastError());
        StationAudioFormat format;
        format.FormatTag = kTagMpeg;
        format.SampleRate = kSampleRate;
        format.Channels = 1;
        format.BitsPerSample = 0;
        // The station format stores the rate in bits per second (64000), while makeAudio() passes
        // the encoder kbps (64).
        format.BitRate = kBitRateKbps * 1000;
        const QString recFile = folder("data/Reconciliation.ini");
        const ReconciliationSettings rec{folder("data/Reconciliation"), QStringLiteral("HDR"),
                                         QStringLiteral("yyyyMMdd"), QStringLiteral("HDR")};
        // The file is written first, so the path stored in the station next refers to settings
        // that already exist.
        if (!rec.save(recFile))
            return fail("The reconciliation settings could not be written to " + recFile);
        // Written in order, and the first nonzero answer stops the rest; the error text comes from
        // the shared connection.
        if (m_general->setMainAudioFormat(format) != 0 || m_general->setReconciliationSettingsFile(recFile) != 0
            || m_general->setCartNumberRange(1, 99999) != 0 || m_general->setNormaliseLevel(90) != 0)
            return fail("The station settings could not be written: " + m_playout->lastError());
        return true;
    }

    bool fillCarts()
    {
        RereduridInterface reredurid(m_noDialogs);
        if (!reredurid.loadProfile(m_options.profile))
            return fail(QStringLiteral("The Reredurid locations could not be read"));
        CartStore store(reredurid, *m_audio);
        // The generated tones are encoded here before they are imported.
        QTemporaryDir work(folder(QStringLiteral("demo-audio-XXXXXX")));
        if (!work.isValid())
            return fail(QStringLiteral("No folder for the demo audio could be made: ") + work.errorString());
        // The draws come in a fixed order per cart: length, frequency, then one pick for an ident
        // or five for music. Adding or moving a draw changes every later cart.
        QRandomGenerator random(20261212);  // the same station every time
        for (int i = 0; i < m_options.carts; ++i) {
            const int cart = kFirstCart + i;
            // Progress every 25 carts: i = 0, 25, 50 report carts 1, 26, 51.
            if (i % 25 == 0)
                progress(QStringLiteral("Making cart %1 of %2").arg(i + 1).arg(m_options.carts));
            const DemoCartPlan plan = demoCartPlan(i);
            // bounded(x) gives [0, x), so idents last 2–10 s and music 6–24 s; music therefore
            // always runs at least the 6 s that describe() relies on.
            double seconds = plan.ident ? 2.0 + random.bounded(8.0) : 6.0 + random.bounded(18.0);
            if (plan.longExtro)
                seconds = kLongExtroCartSeconds;
            // Semitone steps over two octaves: 220 Hz for a draw of 0, about 831 Hz for the top
            // draw of 23.
            const double frequency = 220.0 * qPow(2.0, random.bounded(24) / 12.0);
            if (!makeAudio(store, cart, seconds, frequency, plan.uncompressed, work.path()))
                return false;
            CartRecord record;
            // Read back after import so that Length and the cart's other fields come from the
            // imported audio before they are edited.
            if (store.readCart(cart, record) != 0)
                return fail(QStringLiteral("Cart %1 could not be read back").arg(cart));
            describe(record, plan.ident, random);
            if (plan.longExtro)
                markLongExtro(record);
            // Applied after describe(), so End still holds the true length while the stored Length
            // runs 3 s longer.
            if (plan.wrongLength)
                record.Length += 3.0f;
            if (store.writeCart(cart, record) != 0)
                return fail(QStringLiteral("Cart %1 could not be saved").arg(cart));
            m_carts << cart;
        }
        return true;
    }

    // The cart's audio: a tone, kept as PCM or encoded in the station's coding.
    bool makeAudio(CartStore& store, int cart, double seconds, double frequency, bool pcm, const QString& work)
    {
        // The WAV is flushed and closed before the encoder or the import reads it.
        const QString wav = work + QStringLiteral("/%1.wav").arg(cart);
        QFile out(wav);
        if (!out.open(QIODevice::WriteOnly) || !writeToneWav(out, seconds, frequency) || !out.flush())
            return fail(QStringLiteral("The audio of cart %1 could not be written to %2").arg(cart).arg(wav));
        out.close();
        QString source = wav;
        if (!pcm) {
            source = work + QStringLiteral("/%1.mp2").arg(cart);
            AudioFormatNCT format;
            format.FormatType = AudioFormatNCT::TypeMp2;
            format.SampleRate = kSampleRate;
            format.Channels = 1;
            format.BitRate = kBitRateKbps;
            cCopyAudioFileNCT encoder;
            if (encoder.CopyAudioFile(wav, source, format) != cCopyAudioFileNCT::NoProblem)
                return fail(QStringLiteral("The audio of cart %1 could not be encoded: %2")
                                .arg(cart)
                                .arg(encoder.GetLastErrorDescription()));
        }
        // Both temporary files are deleted whether or not the import succeeded; the result is
        // checked only afterwards.
        const int result = store.importAudio(cart, source, false);
        QFile::remove(wav);
        if (source != wav)
            QFile::remove(source);
        if (result != 0)
            return fail(QStringLiteral("The audio of cart %1 could not be imported").arg(cart));
        return true;
    }

    // A short intro, then an extro that runs from 1 s to the end; the intro ends before
    // the extro starts, as the editor keeps them.
    static void markLongExtro(CartRecord& record)
    {
        record.IntroStart = 0.0f;
        // describe() gives a 23.5 s cart an intro end of 5.875 s; the minimum lowers it to 0.5 s,
        // before the extro at 1 s.
        record.IntroEnd = qMin(record.IntroEnd, kLongExtroStart / 2);
        record.Extro = kLongExtroStart;
    }

    static void describe(CartRecord& record, bool ident, QRandomGenerator& random)
    {
        // A negative length is treated as 0, so End is never negative.
        const double length = record.Length > 0 ? record.Length : 0;
        record.Start = 0;
        record.End = float(length);
        // Idents keep whatever intro and extro marks the import gave them and get no music
        // details.
        if (ident) {
            record.Description = pick(kIdents, random);
            record.DescriptionLine[0] = QStringLiteral("Havrel Demo Radio");
            record.Category = QStringLiteral("JNG");
            record.AudioEnding = CartRecord::AudioEnds;
            return;
        }
        const QString title = pick(kTitles, random);
        const QString artist = pick(kArtists, random);
        record.Description = title;
        record.DescriptionLine[0] = artist;
        record.Category = QStringLiteral("MUS");
        record.AudioEnding = random.bounded(2) ? CartRecord::AudioEnds : CartRecord::AudioFades;
        // Music runs 6 s or more, so the intro (a quarter, at most 6 s) ends before the
        // extro (the last 4 s) starts.
        record.IntroEnd = float(qMin(length / 4, 6.0));
        // Example: for 20 s, IntroEnd is 5 and Extro is 16. For 6 s, IntroEnd is 1.5 and Extro is
        // max(1.5, 2) = 2. The outer qMax keeps Extro from falling before IntroEnd.
        record.Extro = qMax(record.IntroEnd, float(qMax(0.0, length - 4)));
        record.MusicTitle = title;
        record.Performer = artist;
        record.Composer = pick(kArtists, random);
        record.Publisher = QStringLiteral("Demo Publishing");
        record.RecordLabel = pick(kLabels, random);
        // CartNumber comes from the record read back, so the number matches the cart, for example
        // DEMO1001.
        record.RecordNumber = QStringLiteral("DEMO%1").arg(record.CartNumber);
        record.ProductTitle = title + " (Single)";
        record.CopyrightCode = QStringLiteral("C");
        record.Notes = "Back-announce: " + artist + " with " + title + '.';
    }

    // Two months of plays, 6 am to 10 pm each day; today's stop at the moment the station
    // is made, so that every play has ended by then.
    bool fillPlays()
    {
        // With no carts there is nothing to choose from, and bounded(0) below would have no valid
        // index.
        if (m_carts.isEmpty())
            return true;
        // A generator separate from the carts', so the plays do not shift when the number of cart
        // draws changes; they still depend on how many carts there are.
        QRandomGenerator random(1899);
        const int today = DayNumber::fromDate(m_now.date());
        const double nowSeconds = m_now.time().msecsSinceStartOfDay() / 1000.0;
        // Covers m_options.days days ending with today; with 60 days it starts 59 days back. Zero
        // days writes no plays.
        for (int day = today - m_options.days + 1; day <= today; ++day) {
            // day - today + days counts from 1 on the first day up to days on today.
            progress(QStringLiteral("Playing day %1 of %2").arg(day - today + m_options.days).arg(m_options.days));
            for (int computer = 1; computer <= 3; ++computer) {
                const int plays = computer == 3 ? 10 : 40;
                for (int p = 0; p < plays; ++p) {
                    PlayRecord play;
                    play.CartNumber = m_carts.at(random.bounded(int(m_carts.size())));
                    play.DayNumber = day;
                    // Spread evenly over 16 hours from 06:00. For 40 plays the gap is 1440 s, so
                    // play 10 falls at 36000 s (10:00) plus up to 299 s. The jitter is smaller
                    // than the gap, so times rise with p.
                    play.TimeOfDay = 6 * 3600 + (p * (16 * 3600.0) / plays) + random.bounded(300);
                    play.PlayedDuration = 5 + random.bounded(40.0);
                    // Because times rise with p, the first play that would still be running now
                    // ends this computer's day.
                    if (day == today && play.TimeOfDay + play.PlayedDuration > nowSeconds)
                        break;  // the plays of this computer run in time order
                    play.ComputerNumber = computer;
                    play.User = computer == 3 ? QStringLiteral("producer") : QStringLiteral("presenter");
                    // Day, computer and play index together make each reference distinct.
                    play.PlayReference = QStringLiteral("P%1-%2-%3").arg(day).arg(computer).arg(p);
                    // Cycles through players 1 to 4.
                    play.Player = QString::number(1 + p % 4);
                    if (m_logging->addPlay(play) != 0)
                        return fail("The plays could not be written: " + m_playout->lastError());
                }
            }
        }
        return true;
    }

    // The scheduled log: a dozen items, four minutes apart, from the next full hour on.
    bool finish()
    {
        // Truncates now to its hour. At 14:37 the items run 15:00, 15:04, and so on up to 15:44.
        const QDateTime hour(m_now.date(), QTime(m_now.time().hour(), 0));
        const QDateTime first = hour.addSecs(3600);
        QList<ScheduledItem> items;
        // Fewer than 12 carts gives one item per cart.
        for (int i = 0; i < 12 && i < m_carts.size(); ++i) {
            const QDateTime at = first.addSecs(i * 240);
            // The day is taken from each item's own time, so items past midnight fall on the next
            // day.
            items << ScheduledItem{DayNumber::fromDate(at.date()), at.time().msecsSinceStartOfDay() / 1000.0,
                                   m_carts.at(i), 1, QStringLiteral("Scheduled item"), 0,
                                   QStringLiteral("S%1").arg(i + 1)};
        }
        if (m_logging->addScheduledItems(items) != 0)
            return fail("The scheduled log could not be written: " + m_playout->lastError());
        progress(QStringLiteral("Demo station ready"));
        return true;
    }

    const DemoStationOptions& m_options;
    DemoStationResult& m_result;
    const QDateTime m_now;
    NoComponentDialogs m_noDialogs;
    std::shared_ptr<PlayoutInterface> m_playout;
    std::unique_ptr<PlayoutGeneral> m_general;
    std::unique_ptr<PlayoutAudio> m_audio;
    std::unique_ptr<PlayoutLogging> m_logging;
    QList<int> m_carts;
};

}  // namespace

DemoCartPlan demoCartPlan(int index)
{
    DemoCartPlan plan;
    // Every fifth cart is an ident: 0, 5, 10 and so on.
    plan.ident = index % 5 == 0;
    // A few of each among the first ten carts, so that even a small station has them.
    plan.uncompressed = index % 7 == 1;
    // Indexes 3, 20, 37 and so on, but idents are excluded, so 20 is not one.
    plan.longExtro = !plan.ident && index % 17 == 3;
    // Indexes 7, 30, 53 and so on, minus idents, so 30 is not one.
    plan.wrongLength = !plan.ident && index % 23 == 7;
    return plan;
}

bool writeToneWav(QIODevice& out, double seconds, double frequency, int sampleRate)
{
    // At least one frame, even for a zero length. At 22050 Hz, 23.5 s gives 518175 frames and
    // 1036350 data bytes.
    const qint64 frames = qMax<qint64>(1, qRound64(seconds * sampleRate));
    const quint32 dataBytes = quint32(frames * 2);
    QByteArray wav;
    // The whole file is built in memory (a 44-byte header plus samples) and written in one call at
    // the end.
    wav.reserve(int(44 + dataBytes));
    QDataStream s(&wav, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("RIFF", 4);
    s << quint32(36 + dataBytes);
    s.writeRawData("WAVEfmt ", 8);
    // A standard PCM fmt chunk: 16 bytes long, format 1, one channel, the given rate, two bytes
    // per frame (so the byte rate is twice the rate), 16 bits per sample.
    s << quint32(16) << quint16(1) << quint16(1) << quint32(sampleRate) << quint32(sampleRate * 2) << quint16(2)
      << quint16(16);
    s.writeRawData("data", 4);
    s << dataBytes;
    // Fade in and out over at most 0.2 s, or a quarter of the tone when it is shorter. Below 4
    // frames fade is 0, and neither branch runs, so there is no division by zero.
    const qint64 fade = qMin<qint64>(frames / 4, sampleRate / 5);
    for (qint64 i = 0; i < frames; ++i) {
        double envelope = 0.4;
        if (i < fade)
            envelope *= double(i) / fade;
        else if (i >= frames - fade)
            envelope *= double(frames - 1 - i) / fade;
        const double t = double(i) / sampleRate;
        // The envelope peaks at 0.4 and the two weights sum to 1, so |v| stays at or below 0.4 and
        // samples stay within ±13107.
        const double v = envelope * (0.7 * qSin(2 * M_PI * frequency * t) + 0.3 * qSin(2 * M_PI * frequency * 1.5 * t));
        s << qint16(qRound(v * 32767));
    }
    // True only when every byte was accepted by the device.
    return out.write(wav) == wav.size();
}

DemoStationResult make(const DemoStationOptions& options)
{
    DemoStationResult result;
    Builder builder(options, result);
    // On failure, result.error holds the message from the step that failed.
    result.ok = builder.run();
    return result;
}

}  // namespace DemoStation
