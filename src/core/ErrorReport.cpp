/*
 * Turns a failure into one message for the user: composeMessage builds the text, ErrorText shows
 * it through the process prompter unless silent and always writes it to the diagnostic log, and
 * ErrorTextFromErr first turns an error number into a description. A description comes from the
 * fixed table of standard texts or, for a number with none, from the current error that a handler
 * stored with setCurrentError. Every caller shares that one current error, so a handler must set
 * it before calling ErrorTextFromErr for the component's own description to be found.
 */
#include "core/ErrorReport.h"

#include "core/DiagnosticLog.h"
#include "core/Prompter.h"

#include <array>
#include <utility>

namespace brGeneral {

namespace {

// Holds number 0 and an empty description until setCurrentError, and again after
// clearCurrentError.
CurrentError g_currentError;

// The texts users and support staff have always seen for these numbers; kept word for
// word so that old notes and logs still match.
constexpr std::array<std::pair<int, const char*>, 21> kStandardTexts{{
    {ErrorNumber::InvalidProcedureCall, "Invalid procedure call or argument"},
    {ErrorNumber::OutOfMemory, "Out of memory"},
    {ErrorNumber::SubscriptOutOfRange, "Subscript out of range"},
    {ErrorNumber::DivisionByZero, "Division by zero"},
    {ErrorNumber::TypeMismatch, "Type mismatch"},
    {ErrorNumber::BadFileNameOrNumber, "Bad file name or number"},
    {ErrorNumber::FileNotFound, "File not found"},
    {ErrorNumber::BadFileMode, "Bad file mode"},
    {ErrorNumber::FileAlreadyOpen, "File already open"},
    {ErrorNumber::DeviceIOError, "Device I/O error"},
    {ErrorNumber::FileAlreadyExists, "File already exists"},
    {ErrorNumber::DiskFull, "Disk full"},
    {ErrorNumber::InputPastEndOfFile, "Input past end of file"},
    {ErrorNumber::TooManyFiles, "Too many files"},
    {ErrorNumber::DeviceUnavailable, "Device unavailable"},
    {ErrorNumber::PermissionDenied, "Permission denied"},
    {ErrorNumber::DiskNotReady, "Disk not ready"},
    {ErrorNumber::PathFileAccessError, "Path/File access error"},
    {ErrorNumber::PathNotFound, "Path not found"},
    {ErrorNumber::ObjectNotSet, "Object variable or With block variable not set"},
    {ErrorNumber::InvalidFileFormat, "Invalid file format"},
}};

// Example: where "saving the log" and description "Disk full" give "There was a problem saving the
// log and the error's description was reported as :", a blank line, then "Disk full" in quotes; an
// empty description leaves only the first sentence.
QString composeMessage(const QString& where, const QString& description)
{
    const QString problem = QStringLiteral("There was a problem ") + where;
    if (description.isEmpty())
        return problem;
    return problem + QStringLiteral(" and the error's description was reported as : ") + "\n\n\"" + description + '"';
}

}  // namespace

QString ErrorText(const QString& where, const QString& description, bool silent)
{
    // Both parts are trimmed first, so a description of only spaces counts as empty and drops the
    // second sentence.
    const QString message = composeMessage(where.trimmed(), description.trimmed());
    if (!silent)
        prompter().message(message, PromptButtons::Ok, PromptIcon::Exclamation);
    // Logged whether or not it was shown, so a silent failure still leaves a trace.
    WriteDebugLine(message, dbmNormal, brNoIndent);
    return message;
}

QString ErrorTextFromErr(const QString& where, int errorNumber, bool silent)
{
    // Number 0 means nothing was recorded, so the message carries no description.
    if (errorNumber == 0)
        return ErrorText(where, QString(), silent);
    // A standard text wins even when the current error has the same number; e.g. 1000 with current
    // error {1000, "Timeout"} becomes "Timeout (1000)", and a number with no text that the current
    // error does not match gives the bare message.
    QString description = StandardErrorText(errorNumber).trimmed();
    // A component's own failure has no standard text: its handler recorded what it said.
    if (description.isEmpty() && errorNumber == g_currentError.number)
        description = g_currentError.description + " (" + QString::number(errorNumber) + ')';
    return ErrorText(where, description, silent);
}

QString StandardErrorText(int errorNumber)
{
    // Linear scan of the table; the first entry with the number wins.
    for (const auto& [number, text] : kStandardTexts) {
        if (number == errorNumber)
            return QString::fromLatin1(text);
    }
    return {};
}

void setCurrentError(int number, const QString& description) { g_currentError = {number, description}; }

void clearCurrentError() { g_currentError = {}; }

CurrentError currentError() { return g_currentError; }

}  // namespace brGeneral
