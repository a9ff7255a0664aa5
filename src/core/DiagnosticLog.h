#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// The daily diagnostic log. Off unless a level is set on the command line ("/DEBUG")
// or in the registry ("DebugMode"), so support staff can switch it on at a station
// (SetupDebugLevel, in the general library, which holds the command line).
namespace brGeneral {

constexpr int dbmNormal = 5;

enum IndentMode {
    brNoIndent = 0,     // depth unchanged
    brIndent = 1,       // depth plus one after the line
    brOutdent = 2,      // depth minus one (never below 0) before the line
    brResetIndent = 3,  // depth 0 before the line
};

// Writes one line to today's log when the levels allow. Never fails its caller. Any thread
// may write: lines are written one at a time and whole, and the indent is the calling
// thread's own (a worker's procedures indent under its own first line, not the main
// thread's).
void WriteDebugLine(const QString& text, int messageLevel = dbmNormal, IndentMode indent = brNoIndent);

// The folder lines go to now (DebugPath, the registry's "DebugPath", else the default
// log folder), ending with "/".
QString DebugLogFolder();

// The file a line written at 'when' goes to.
QString DebugLogFileName(const QDateTime& when);

// The calling thread's indent depth.
int DebugIndentDepth();

// Back to the state of a fresh process: the calling thread's depth 0, registry not yet
// consulted for the folder, the system clock.
void resetDiagnosticLogState();

// Replaces the clock lines are stamped with (empty: the system clock).
void setDiagnosticClock(std::function<QDateTime()> clock);

}  // namespace brGeneral
