/*
 * Implements the "convert" command, which copies one audio file, or a time range of it, into
 * another format. AudioCodecOptions parses the options and positional names, and the format type
 * falls back to DEST's extension. cCopyAudioFileNCT does the copy, with progress callbacks that
 * are wired only when stderr is a terminal. Exit codes are 0 on success, 2 for wrong usage and 1
 * when the copy fails.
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
    s << "Usage: havrel convert SOURCE DEST [OPTIONS]\n"
           "Converts one audio file to another format; what the options leave open is taken from\n"
           "the source (rate, channels) or from DEST's extension (the format type). A source of\n"
           "more than two channels is mixed down to stereo, and a source rate the format cannot\n"
           "take is changed to the nearest it can. An existing DEST is replaced only once the new\n"
           "file is complete: a conversion that fails leaves it as it was.\n\n"
        << AudioCodecOptions::formatHelp()
        << "  --start SECONDS    start of the range to copy\n"
           "  --end SECONDS      end of the range to copy\n"
           "  --copy-tags        copy the embedded tags\n";
}

// Shows the copy's progress on one terminal line; stays silent when stderr is not a terminal.
void showProgress(cCopyAudioFileNCT& copier, QTextStream& err)
{
    if (!isatty(fileno(stderr)))
        return;
    // The leading \r rewrites the same line. The field width of 3 keeps, for example, " 7%" and
    // "100%" aligned.
    copier.ScanAudioProgress = [&err](int percent, bool&) {
        err << "\rScanning   " << qSetFieldWidth(3) << percent << qSetFieldWidth(0) << '%';
        err.flush();
    };
    copier.AddAudioProgress = [&err](int percent, bool&) {
        err << "\rConverting " << qSetFieldWidth(3) << percent << qSetFieldWidth(0) << '%';
        err.flush();
    };
    // A line break after scanning, so the converting line starts on its own line.
    copier.ScanAudioEnd = [&err] { err << '\n'; };
    copier.AddAudioEnd = [&err] {
        err << '\n';
        err.flush();
    };
}

int run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.contains("--help") || args.contains("-h")) {
        usage(out);
        return 0;
    }
    const AudioCodecOptions::Options o = AudioCodecOptions::parse(args, false);
    // Exactly SOURCE and DEST must remain after the options have been parsed.
    if (!o.error.isEmpty() || o.positional.size() != 2) {
        err << "havrel convert: " << (o.error.isEmpty() ? QString("give SOURCE and DEST") : o.error) << "\n\n";
        usage(err);
        return 2;
    }
    const QString source = o.positional[0];
    const QString dest = o.positional[1];
    AudioFormatNCT format = o.format;
    // A FormatType of 0 means --type was not given, so DEST's extension decides.
    if (format.FormatType == 0)
        format.FormatType = AudioCodecOptions::typeForExtension(dest);
    if (format.FormatType == 0) {
        err << "havrel convert: the format of " << dest << " cannot be told from its name: give --type\n";
        return 2;
    }

    cCopyAudioFileNCT copier;
    copier.CopyDescription = source;
    AudioCodecOptions::applyLevelOptions(o, copier);
    showProgress(copier, err);
    const int code = copier.CopyAudioFile(source, dest, format, o.start, o.end, o.copyTags);
    if (code != 0) {
        // Ends the progress line first, so the error does not run on after it.
        if (isatty(fileno(stderr)))
            err << '\n';
        err << "There was a problem converting " << source << ": " << copier.GetLastErrorDescription() << '\n';
        err.flush();
        return 1;
    }
    // The result is the destination's duration to three decimals, for example "out.wav: 12.500 s".
    out << dest << ": " << QString::number(copier.DestinationDuration(), 'f', 3) << " s\n";
    out.flush();
    return 0;
}

const CliRegistration registration{{QStringLiteral("convert"), QStringLiteral("convert an audio file to another format"), run}};

}  // namespace
