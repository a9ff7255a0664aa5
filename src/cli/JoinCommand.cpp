/*
 * Implements the join command: it reads DEST, the SOURCEs and the codec options, settles the
 * output format, then passes each source through one cCopyAudioFileNCT into the destination and
 * prints the result's duration. The copier is used in a fixed order: CreateDestinationFile, then
 * AddFile once per source in the order given, then FinishDestAudioFile, or AbandonDestAudioFile as
 * soon as one source fails. Exit codes are 0 on success, 2 for wrong usage and 1 when reading or
 * writing fails.
 */
#include "cli/CliCommand.h"

#include "import/AudioCodecOptions.h"
#include "components/codec/cCopyAudioFileNCT.h"

#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {

void usage(QTextStream& s)
{
    s << "Usage: havrel join DEST SOURCE... [OPTIONS]\n"
         "Joins audio files into one, the end of each mixed into the start of the next. Rate and\n"
         "channels default to the first source's (more than two mixed down to stereo, a rate the\n"
         "format cannot take changed to the nearest it can), the format type to DEST's extension.\n"
         "DEST may be one of the SOURCEs: it is replaced only once the joined file is complete.\n\n"
      << AudioCodecOptions::formatHelp()
      << "  --retain SECONDS   keep only the last SECONDS of each source\n"
         "  --mix-volume PCT   level of the overlap between sources (default 75)\n";
}

int run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.contains("--help") || args.contains("-h")) {
        usage(out);
        return 0;
    }
    const AudioCodecOptions::Options o = AudioCodecOptions::parse(args, true);
    // DEST plus at least one SOURCE is needed, so "join out.wav a.wav" passes, with out.wav as
    // DEST and a.wav as the only source.
    if (!o.error.isEmpty() || o.positional.size() < 2) {
        err << "havrel join: " << (o.error.isEmpty() ? QString("give DEST and at least one SOURCE") : o.error) << "\n\n";
        usage(err);
        return 2;
    }
    const QString dest = o.positional.first();
    const QStringList sources = o.positional.mid(1);
    AudioFormatNCT format = o.format;
    // A FormatType of 0 means no type was given, so DEST's extension decides it; if that is still
    // 0 the extension was not recognised.
    if (format.FormatType == 0)
        format.FormatType = AudioCodecOptions::typeForExtension(dest);
    if (format.FormatType == 0) {
        err << "havrel join: the format of " << dest << " cannot be told from its name: give --type\n";
        return 2;
    }
    // The first source is opened only when the rate or the channels were left unset, and its
    // format fills in just those values.
    if (format.SampleRate <= 0 || format.Channels <= 0) {
        qint64 samples = 0;
        const auto first = MultimediaNCTAdditions::GetAudioFileFormatNCT(sources.first(), samples);
        if (!first) {
            err << "There was a problem reading " << sources.first() << ": " << cCopyAudioFileNCT::errorDescription(cCopyAudioFileNCT::SourceNotOpened) << '\n';
            return 1;
        }
        format = cCopyAudioFileNCT::fillOpenRateAndChannels(format, *first);
    }

    cCopyAudioFileNCT copier;
    AudioCodecOptions::applyLevelOptions(o, copier);
    // Progress is drawn only on a terminal, because each "\r" update would otherwise pile up in a
    // redirected log.
    const bool terminal = isatty(fileno(stderr));
    if (copier.CreateDestinationFile(dest, format) != 0) {
        err << "There was a problem creating " << dest << ": " << copier.GetLastErrorDescription() << '\n';
        return 1;
    }
    for (const QString& source : sources) {
        if (terminal) {
            // The source name is captured by value, so each file's progress line shows its own
            // name; the handlers are set again for each source.
            copier.AddAudioProgress = [&err, source](int percent, bool&) {
                err << "\r" << source << ' ' << qSetFieldWidth(3) << percent << qSetFieldWidth(0) << '%';
                err.flush();
            };
            copier.AddAudioEnd = [&err] { err << '\n'; };
        }
        // On failure the progress line is ended first, then the partly joined output is abandoned
        // rather than finished.
        if (copier.AddFile(source, -1, -1, o.retain) != 0) {
            if (terminal)
                err << '\n';
            err << "There was a problem adding " << source << ": " << copier.GetLastErrorDescription() << '\n';
            err.flush();
            copier.AbandonDestAudioFile();
            return 1;
        }
    }
    // DEST keeps what it held (it may be one of the sources) until the joined file is whole.
    if (copier.FinishDestAudioFile() != 0) {
        err << "There was a problem writing " << dest << ": " << copier.GetLastErrorDescription() << '\n';
        return 1;
    }
    // The duration is printed with three decimals, so 12.5 seconds shows as "12.500 s".
    out << dest << ": " << QString::number(copier.DestinationDuration(), 'f', 3) << " s\n";
    out.flush();
    return 0;
}

// This namespace-scope object is built at static initialisation and pairs the name "join" and its
// summary with run.
const CliRegistration registration{{QStringLiteral("join"), QStringLiteral("join audio files into one"), run}};

}  // namespace
