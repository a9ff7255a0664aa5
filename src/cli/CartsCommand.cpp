/*
 * Implements the "carts" command, which lists matching carts as CSV on standard output. It parses
 * the options, builds search criteria from a cart report's settings string and lays the --search,
 * --from and --to options over them. It then picks the profile and opens the station with a
 * prompter that writes to the error stream. Finally it lets CartSearch feed rows in batches to a
 * writer that quotes each field with csvValue. Wrong arguments exit with 2, station or search
 * failures with 1.
 */
#include "cli/CliCommand.h"
#include "cli/CliStation.h"
#include "cli/StreamPrompter.h"

#include "core/Prompter.h"
#include "components/CartRecord.h"
#include "components/CartSearch.h"

#include <QTextStream>

#include <memory>
#include <optional>

namespace {

const char* const kUsage =
    "Usage: havrel carts [--search TEXT] [--from N] [--to N] [--settings STRING] [--profile NAME]\n\n"
    "Lists the carts of the workstation's Reredurid that match, as CSV on standard output.\n"
    "  --search TEXT      words that must all occur in a cart's descriptions or copyright details\n"
    "                     (a whole number also finds the cart of that number)\n"
    "  --from N, --to N   the cart range; either end may be left open\n"
    "  --settings STRING  a cart report's settings, e.g. 'AudFmtMode=\"0\" LenErr=\"1\"'\n"
    "                     (AudFmtMode 1: not compressed, PCM audio; LenErr 1: wrong length;\n"
    "                     OvSizeExtro N: extro over N seconds); --search, --from and --to\n"
    "                     are applied on top of it\n"
    "  --profile NAME     the settings profile (needed when the workstation has several)\n";

// Prints the reason, a blank line and the usage text to the error stream, then answers exit code
// 2.
int wrongUsage(QTextStream& err, const QString& why)
{
    return cliWrongUsage(err, QStringLiteral("carts"), why, QString::fromUtf8(kUsage));
}

int failed(QTextStream& err, const QString& why) { return cliFailed(err, QStringLiteral("carts"), why); }

// Two decimals, and a negative value stands for an unknown time, which gives an empty field. For
// example, 3.456 gives "3.46" and -1 gives "".
QString seconds(double value) { return value < 0 ? QString() : QString::number(value, 'f', 2); }

// The CSV header. Its order must match the values fieldsOf returns.
const QStringList kFields{"CartNumber", "Description", "DescriptionLine2", "DescriptionLine3",
                          "Length",     "Intro",       "Extro",            "CopyrightCode",
                          "Category",   "LastPlayed",  "AudioLength",      "FormatTag"};

// A LastPlayedDay of 0, an absent ActualLength and a FormatTag of 0 each give an empty field, not
// a zero.
QStringList fieldsOf(const CartSearchRow& row)
{
    return {QString::number(row.CartNumber),
            row.Description,
            row.DescriptionLine2,
            row.DescriptionLine3,
            seconds(row.Length),
            seconds(row.IntroEnd),
            seconds(row.Extro),
            row.CopyrightCode,
            row.Category,
            row.LastPlayedDay != 0 ? row.lastPlayed().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString(),
            row.ActualLength ? seconds(*row.ActualLength) : QString(),
            row.FormatTag ? QString::number(row.FormatTag) : QString()};
}

std::optional<int> cartNumber(const QString& text)
{
    bool ok = false;
    // The text is parsed as 64 bits, so a huge number fails the range check instead of wrapping
    // into a valid int. For example, " 42 " gives 42 and "4x" gives nullopt.
    const qint64 number = text.trimmed().toLongLong(&ok);
    if (!ok || !CartRecord::isValidCartNumber(number))
        return std::nullopt;
    return int(number);
}

int runCarts(const QStringList& args, QTextStream& out, QTextStream& err)
{
    std::optional<QString> search;
    std::optional<int> from;
    std::optional<int> to;
    QString settings;
    QString profile;
    for (int i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        if (option == "--help" || option == "-h") {
            out << kUsage;
            return 0;
        }
        // Anything that is not one of these options is refused, positional words included. Every
        // option after this point needs a value.
        if (!QStringList{"--search", "--from", "--to", "--settings", "--profile"}.contains(option))
            return wrongUsage(err, "unknown argument '" + option + "'");
        if (i + 1 >= args.size())
            return wrongUsage(err, option + " needs a value");
        // The value is consumed here. A repeated option keeps its last value: "--from 10 --from
        // 20" gives 20.
        const QString value = args[++i];
        if (option == "--search") {
            search = value;
        } else if (option == "--from" || option == "--to") {
            const std::optional<int> number = cartNumber(value);
            if (!number)
                return wrongUsage(err, option + " needs a cart number from " + QString::number(CartRecord::MinCartNumber) +
                                           " to " + QString::number(CartRecord::MaxCartNumber) + ", not '" + value + "'");
            (option == "--from" ? from : to) = number;
        } else if (option == "--settings") {
            settings = value;
        } else {
            profile = value;
        }
    }

    QString problem;
    // The settings string comes first, and the command-line options then override it.
    CartSearchCriteria criteria = CartSearchCriteria::fromSettings(settings, &problem);
    if (!problem.isEmpty())
        return wrongUsage(err, "the settings are not usable: " + problem);
    if (search)
        criteria.setText(*search);
    if (from)
        criteria.fromCart = *from;
    if (to)
        criteria.toCart = *to;
    // An end of 0 or less is an open end and is not compared. For example, --from 500 --to 100 is
    // refused as an empty range.
    if (criteria.fromCart > 0 && criteria.toCart > 0 && criteria.fromCart > criteria.toCart)
        return wrongUsage(err, QStringLiteral("the range from %1 to %2 is empty").arg(criteria.fromCart).arg(criteria.toCart));

    profile = chooseCliProfile(profile, problem);
    if (profile.isEmpty())
        return wrongUsage(err, problem);

    ErrorStreamPrompter streamPrompter(err);
    // For as long as the station is open, messages go to the error stream and questions are
    // refused. The previous prompter comes back when runCarts returns.
    PrompterScope scope(&streamPrompter);
    CliStation station;
    if (const QString why = station.open(profile); !why.isEmpty())
        return failed(err, why);

    CartSearch carts;
    if (!carts.setStation(station.general()))
        return failed(err, carts.lastError());
    // The header is written first, so a search with no matches still prints it.
    out << kFields.join(u',') << '\n';
    // run hands the rows over in batches. Each batch is flushed, and the callback answers false
    // once the stream reports an error.
    const int code = carts.run(criteria, [&out](const QList<CartSearchRow>& rows) {
        for (const CartSearchRow& row : rows) {
            QStringList values;
            for (const QString& value : fieldsOf(row))
                values << csvValue(value);
            out << values.join(u',') << '\n';
        }
        out.flush();
        return out.status() == QTextStream::Ok;
    });
    // Any nonzero result from the search becomes exit code 1.
    return code == 0 ? 0 : 1;
}

// A static object that adds the command to the registry while the program is loading.
const CliRegistration registration{
    {QStringLiteral("carts"), QStringLiteral("list the carts that match words, a range or a cart report's settings"),
     runCarts}};

}  // namespace
