#pragma once

#include <QString>

// The one way a failure becomes visible to the user.
namespace brGeneral {

// "There was a problem " + where [+ the description]; shown (OK, exclamation) unless
// silent, always logged. Answers the message.
QString ErrorText(const QString& where, const QString& description, bool silent = false);

// The form used by error handlers: finds the standard description of the error number
// (or the current error's own description) and calls ErrorText.
QString ErrorTextFromErr(const QString& where, int errorNumber, bool silent = false);

// The standard text of an error number; empty for a number without one.
QString StandardErrorText(int errorNumber);

// The error being handled, as a procedure's handler sees it.
struct CurrentError {
    int number = 0;
    QString description;
};
void setCurrentError(int number, const QString& description);
void clearCurrentError();
CurrentError currentError();

}  // namespace brGeneral

// Error numbers with standard texts.
namespace ErrorNumber {
constexpr int InvalidProcedureCall = 5;
constexpr int OutOfMemory = 7;
constexpr int SubscriptOutOfRange = 9;
constexpr int DivisionByZero = 11;
constexpr int TypeMismatch = 13;
constexpr int BadFileNameOrNumber = 52;
constexpr int FileNotFound = 53;
constexpr int BadFileMode = 54;
constexpr int FileAlreadyOpen = 55;
constexpr int DeviceIOError = 57;
constexpr int FileAlreadyExists = 58;
constexpr int DiskFull = 61;
constexpr int InputPastEndOfFile = 62;
constexpr int TooManyFiles = 67;
constexpr int DeviceUnavailable = 68;
constexpr int PermissionDenied = 70;
constexpr int DiskNotReady = 71;
constexpr int PathFileAccessError = 75;
constexpr int PathNotFound = 76;
constexpr int ObjectNotSet = 91;
constexpr int InvalidFileFormat = 321;
// Our own: a component call that failed with a description of its own.
constexpr int ComponentFailed = 1000;
}  // namespace ErrorNumber
