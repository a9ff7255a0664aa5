#pragma once

#include "components/DayNumber.h"
#include "core/Prompter.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The choices of the play logs report's options dialog, read from a settings string and
// written back as one holding only the dialog's keys, in this order: HDStart, HDEnd, then
// PlayedRec or PlayedStartD, PlayedStartT, PlayedEndD, PlayedEndT, then Collate and
// Computers.
struct PlayLogsOptions {
    struct Period {
        QString text;
        int hours = 0;
    };
    // What a press of OK or Add is refused with: the message and its icon. An empty text
    // means the period control has told the user already.
    struct Refusal {
        QString text;
        PromptIcon icon = PromptIcon::Exclamation;
    };

    static constexpr double EndOfDay = DayNumber::StoredEndOfDay;

    // The played-recently periods in the order the dialog lists them.
    static const QList<Period>& periods();

    QString startCart;
    QString endCart;
    bool playedRecently = true;
    int period = 0;  // into periods(); -1: none chosen
    int startDay = 0;
    double startTime = 0.0;
    int endDay = 0;
    double endTime = EndOfDay;
    bool collate = false;
    QList<int> computers;

    // 'today' places the period control's own choice, the whole of yesterday, where the
    // settings give no range.
    static PlayLogsOptions fromSettings(const QString& settings, const QDate& today,
                                        const QString& blankCartText = {});
    QString toSettings(const QString& blankCartText = {}) const;

    // Why OK cannot close the dialog; nothing when it can. 'rangeAccepted' is what the period
    // control said of its own period, asked only when the range is chosen.
    std::optional<Refusal> refusalOnOk(bool rangeAccepted = true) const;
    // Adds a computer to the list, or says why it cannot.
    std::optional<Refusal> addComputer(int number);
    void removeComputer(int number) { computers.removeAll(number); }
};
