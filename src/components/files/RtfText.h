#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Rich text as the suite's other programs read and write it for notes: a small writer that
// makes a plain text into a minimal RTF document, and a reader that takes the plain text
// back out of any RTF document, whoever wrote it.
namespace RtfText {

// A stretch of text in one style.
struct StyledRun {
    QString text;
    bool bold = false;
    bool italic = false;

    bool operator==(const StyledRun&) const = default;
};

// A plain text as an RTF document for a code page ("1252"; empty or unknown: the program's
// code page). Lines ("\n", "\r\n" or "\r") become paragraphs, tabs \tab, and every
// character beyond ASCII a \uN with the code page's byte as the fallback for older readers
// ("?" where the code page has none).
QString fromPlainText(const QString& text, const QString& codePage = {});
// The same for text in runs: a bold or italic run is written in a group of its own.
QString fromStyledRuns(const QList<StyledRun>& runs, const QString& codePage = {});

// The plain text of an RTF document: paragraphs and line breaks as "\n", tabs as "\t".
// Font, colour and style tables, document information, pictures and ignorable
// destinations are left out, and control words it does not know are passed over. Any
// input is read to its end without failing: unbalanced braces and broken escapes are
// tolerated, and a text that is not RTF at all is answered as it is.
QString toPlainText(const QString& rtf);
// The same for a document as stored in a file: bytes beyond ASCII are read in the
// document's code page (a file that is not RTF, in the program's code page).
QString bytesToPlainText(const QByteArray& rtf);
// The text as toPlainText reads it, in runs of one style: bold (\b, \b0) and italic
// (\i, \i0; \plain ends both), each kept to its group.
QList<StyledRun> toStyledRuns(const QString& rtf);
QList<StyledRun> bytesToStyledRuns(const QByteArray& rtf);

}  // namespace RtfText
