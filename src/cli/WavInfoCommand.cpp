/*
 * The "wav-info" command: for each path given it prints, one labelled line per field, what
 * ReadWaveHeader, GetWaveDuration, ReadBextChunk and ReadCartChunk report, with a blank line after
 * each file. Every field is printed whatever the readers answer, so a failed read still shows what
 * the structures held. Text fields pass through shown() so that each one stays on one line. Only a
 * nonzero header status changes the exit code, which becomes 1; the bext and cart results are
 * printed but never counted.
 */
#include "cli/CliCommand.h"

#include "components/MultimediaAPI.h"

#include <QTextStream>

namespace {

using namespace MultimediaAPI;

// A text field on one line: trailing blanks and NULs dropped, control characters (the NULs of an
// uncut field, line ends) shown as \xNN so that one field stays one line.
QString shown(const QString& text)
{
    // Trailing spaces and NULs are cut from the end only. For "AB\0\0  " the loop stops at end = 2
    // and gives "AB", while a NUL in the middle stays and is escaped below.
    qsizetype end = text.size();
    while (end > 0 && (text.at(end - 1) == QLatin1Char(' ') || text.at(end - 1).unicode() == 0))
        --end;
    QString line;
    line.reserve(end);
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = text.at(i);
        // The backslash is escaped as well (\x5c), so a literal backslash in a field cannot be
        // mistaken for an escape. For example, "a\nb" prints as a\x0ab.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('\\'))
            line += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            line += c;
    }
    return line;
}

// One output line per call, in the form "label: value"; the post-timer lines below build the same
// form by hand.
void field(QTextStream& out, const char* label, const QString& value)
{
    out << label << ": " << value << '\n';
}

// Answers the header reader's status.
int32_t printHeader(QTextStream& out, const QString& path)
{
    WaveFormatEx format;
    uint32_t dataLength = 0;
    // The fields below are printed even when status is nonzero.
    const int32_t status = ReadWaveHeader(path, format, dataLength);
    field(out, "ReadWaveHeader", QString::number(status));
    field(out, "wFormatTag", QString::number(format.wFormatTag));
    field(out, "nChannels", QString::number(format.nChannels));
    field(out, "nSamplesPerSec", QString::number(format.nSamplesPerSec));
    field(out, "nAvgBytesPerSec", QString::number(format.nAvgBytesPerSec));
    field(out, "nBlockAlign", QString::number(format.nBlockAlign));
    field(out, "wBitsPerSample", QString::number(format.wBitsPerSample));
    field(out, "cbSize", QString::number(format.cbSize));
    field(out, "DataLength", QString::number(dataLength));
    // Duration comes from a separate reader call and is printed with up to 7 significant digits.
    field(out, "Duration", QString::number(GetWaveDuration(path), 'g', 7));
    return status;
}

void printBext(QTextStream& out, const QString& path)
{
    BextChunkInfo bext;
    QString history;
    const bool found = ReadBextChunk(path, bext, history);
    field(out, "ReadBextChunk", found ? QStringLiteral("true") : QStringLiteral("false"));
    field(out, "bext.Description", shown(bext.Description));
    field(out, "bext.Originator", shown(bext.Originator));
    field(out, "bext.OriginatorReference", shown(bext.OriginatorReference));
    field(out, "bext.OriginationDate", shown(bext.OriginationDate));
    field(out, "bext.OriginationTime", shown(bext.OriginationTime));
    field(out, "bext.TimeReferenceLow", QString::number(bext.TimeReferenceLow));
    field(out, "bext.TimeReferenceHigh", QString::number(bext.TimeReferenceHigh));
    field(out, "bext.Version", QString::number(bext.Version));
    // The UMID bytes are shown as hex, two digits a byte, because they are binary rather than
    // text.
    field(out, "bext.UMID",
          QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bext.UMID.data()), int(bext.UMID.size())).toHex()));
    field(out, "bext.Reserved", shown(bext.Reserved));
    // Only the length of the coding history is printed, since the text itself can run over many
    // lines.
    field(out, "bext.CodingHistoryLength", QString::number(history.size()));
}

void printCart(QTextStream& out, const QString& path)
{
    CartChunkInfo cart;
    QString tagText;
    const bool found = ReadCartChunk(path, cart, tagText);
    field(out, "ReadCartChunk", found ? QStringLiteral("true") : QStringLiteral("false"));
    field(out, "cart.Version", shown(cart.Version));
    field(out, "cart.Title", shown(cart.Title));
    field(out, "cart.Artist", shown(cart.Artist));
    field(out, "cart.CutID", shown(cart.CutID));
    field(out, "cart.ClientID", shown(cart.ClientID));
    field(out, "cart.Category", shown(cart.Category));
    field(out, "cart.Classification", shown(cart.Classification));
    field(out, "cart.OutCue", shown(cart.OutCue));
    field(out, "cart.StartDate", shown(cart.StartDate));
    field(out, "cart.StartTime", shown(cart.StartTime));
    field(out, "cart.EndDate", shown(cart.EndDate));
    field(out, "cart.EndTime", shown(cart.EndTime));
    field(out, "cart.ProducerAppID", shown(cart.ProducerAppID));
    field(out, "cart.ProducerAppVersion", shown(cart.ProducerAppVersion));
    field(out, "cart.UserDef", shown(cart.UserDef));
    field(out, "cart.LevelReference", QString::number(cart.LevelReference));
    // One line per timer, in the form "cart.PostTimerN: usage value"; the usage passes through
    // shown() and the value is printed as a number.
    for (int i = 0; i < CartChunkInfo::kTimerCount; ++i) {
        const CartTimer& timer = cart.PostTimer[size_t(i)];
        out << "cart.PostTimer" << i << ": " << shown(timer.Usage) << ' ' << timer.Value << '\n';
    }
    field(out, "cart.Reserved", shown(cart.Reserved));
    field(out, "cart.URL", shown(cart.URL));
    // As with the coding history, only the tag text's length is printed.
    field(out, "cart.TagTextLength", QString::number(tagText.size()));
}

int run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // Only the first argument is checked for a leading dash; later arguments are all taken as
    // paths.
    if (args.isEmpty() || args.first().startsWith(QLatin1Char('-'))) {
        err << "Usage: havrel wav-info FILE...\n"
               "Prints, one labelled line a field, what the WAV readers find in each file: the format\n"
               "block, data length and duration, and the fields of the bext and cart chunks.\n";
        // Help (--help or -h) answers 0; no arguments or any other option answers 2, after the
        // same usage text.
        return args.isEmpty() ? 2 : (args.first() == "--help" || args.first() == "-h" ? 0 : 2);
    }
    int result = 0;
    for (const QString& path : args) {
        field(out, "File", path);
        // A nonzero header status on any file makes the exit code 1, but the remaining files are
        // still printed.
        if (printHeader(out, path) != 0)
            result = 1;
        printBext(out, path);
        printCart(out, path);
        out << '\n';
    }
    // The output is flushed before the exit code goes back to main.
    out.flush();
    return result;
}

// Holds the name that main matches against its first argument, the summary that usage() prints,
// and the handler run.
const CliRegistration registration{{QStringLiteral("wav-info"),
                                    QStringLiteral("show the format and broadcast chunks of WAV files"), run}};

}  // namespace
