#pragma once

#include "cli/CliStation.h"

#include "cli/StreamPrompter.h"
#include "components/ComponentDialogs.h"
#include "components/HavrelLibrary.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutInterface.h"

#include <QDate>
#include <QStringList>
#include <QTextStream>

#include <memory>
#include <optional>

class PlayLogsModel;

// `havrel report playlog`: the play logs report as the window exports it to CSV.
int runPlayLogReport(const QStringList& args, QTextStream& out, QTextStream& err);

// What the play log commands share: the workstation's Station Database, opened through its
// settings profile, and running a report's settings into a list to its end.
class PlayLogStation {
public:
    explicit PlayLogStation(QTextStream& err);

    // False with 'why' when the profile (the only one when none is named) cannot be used.
    bool open(const QString& profile, QString& why);
    PlayoutGeneral& general() { return m_station.general(); }
    QString reportsFolder() const;

    // The settings of the play logs set saved under 'name' (compared as the save dialog
    // compares); nothing when there is none.
    std::optional<QString> savedSettings(const QString& name) const;

    // Runs the settings into the list; false with 'why' when they cannot be run or the
    // search failed.
    bool run(PlayLogsModel& model, const QString& settings, QString& why);

private:
    ErrorStreamPrompter m_prompter;
    PrompterScope m_scope;
    CliStation m_station;
};

// A day given as yyyy-MM-dd; nothing when it is not one.
std::optional<QDate> commandLineDate(const QString& text);
// Why a day given with 'option' cannot be reported on: it comes before the first day the play
// logs can hold (DayNumber::firstDate()). Empty when it can.
QString earlyDayRefusal(const QString& option, const QDate& day);
// The settings with the period set to whole days from 'first' to 'last'.
QString withWholeDays(QString settings, const QDate& first, const QDate& last);
