#pragma once

// A small station for the play logs tests: a Station Database file with a few carts and the
// plays the test logs, and the play logs report run on it to its end.
#include "components/CartRecord.h"
#include "components/DayNumber.h"
#include "components/PlayRecord.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutLogging.h"
#include "reports/PlayLogsModel.h"
#include "reports/PlayLogsRun.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <memory>

class PlayLogsStationTest : public HavrelTest {
protected:
    static constexpr int kDay = 46083;  // Monday 2 March 2026

    static double at(int hours, int minutes = 0, int seconds = 0)
    {
        return hours * 3600.0 + minutes * 60.0 + seconds;
    }

    void SetUp() override
    {
        HavrelTest::SetUp();
        ASSERT_EQ(DayNumber::toDate(kDay), QDate(2026, 3, 2));
        ASSERT_EQ(playout->openStationFile(path("Havrel3.mdb"), true), 0) << playout->lastError().toStdString();
    }

    void cart(int number, const QString& description, const QString& line2 = {}, float length = 30.0f)
    {
        CartRecord record;
        record.CartNumber = number;
        record.Description = description;
        record.DescriptionLine[0] = line2;
        record.Length = length;
        ASSERT_EQ(audio.writeCart(record), 0) << playout->lastError().toStdString();
    }

    void play(int number, int day, double time, double played = 30.0, int computer = 1, const QString& reference = {},
              int flags = 0)
    {
        PlayRecord record;
        record.CartNumber = number;
        record.DayNumber = day;
        record.TimeOfDay = time;
        record.PlayedDuration = played;
        record.ComputerNumber = computer;
        record.Flags = flags;
        record.User = QStringLiteral("Anna");
        record.PlayReference = reference;
        record.LogReference = QStringLiteral("L-%1").arg(number);
        record.Player = QStringLiteral("Player 1");
        record.Hardware = QStringLiteral("Card 1");
        ASSERT_EQ(logging.addPlay(record), 0) << playout->lastError().toStdString();
    }

    // Runs the settings into the list to the end; false when the run could not start or failed.
    bool run(PlayLogsModel& model, const QString& settings, const QDateTime& now = QDateTime(QDate(2026, 3, 5), QTime(12, 0)))
    {
        PlayLogsRun runner(model);
        runner.setStationFile(path("Havrel3.mdb"));
        bool ended = false;
        bool ok = true;
        QObject::connect(&runner, &PlayLogsRun::finished, [&] { ended = true; });
        QObject::connect(&runner, &PlayLogsRun::failed, [&] { ended = true, ok = false; });
        if (!runner.start(settings, now))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (!ended && clock.elapsed() < 20000) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return ended && ok;
    }

    // The whole of days 'first' to 'last' as a settings string.
    static QString days(int first, int last)
    {
        return QStringLiteral("PlayedStartD=\"%1\" PlayedStartT=\"0\" PlayedEndD=\"%2\" PlayedEndT=\"86399.99\"")
            .arg(first)
            .arg(last);
    }

    std::shared_ptr<PlayoutInterface> playout = std::make_shared<PlayoutInterface>();
    PlayoutAudio audio{playout};
    PlayoutLogging logging{playout};
};
