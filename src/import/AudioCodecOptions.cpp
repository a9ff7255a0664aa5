/*
 * Turns the command-line words of the convert and join commands into an Options value, maps
 * extensions and type names to format type numbers, and copies the level options onto a copier.
 * parse walks the words once and stops at the first error it records, and its --type handling
 * reuses typeForExtension for type names.
 */
#include "import/AudioCodecOptions.h"

#include "components/codec/cCopyAudioFileNCT.h"

#include <QFileInfo>

namespace AudioCodecOptions {

// Only the lower-cased suffix is compared, so "Song.MP3" gives TypeMp3 and "mpc" counts as MP3
// too; any other suffix, or none, gives 0.
int typeForExtension(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == "wav")
        return AudioFormatNCT::TypeWav;
    if (ext == "mp3" || ext == "mpc")
        return AudioFormatNCT::TypeMp3;
    if (ext == "mp2")
        return AudioFormatNCT::TypeMp2;
    if (ext == "ogg")
        return AudioFormatNCT::TypeOggVorbis;
    if (ext == "wma")
        return AudioFormatNCT::TypeWma;
    return 0;
}

QString formatHelp(bool withAutoTop)
{
    const QString autoTop = "  --autotop PCT      drop the leading audio below PCT percent\n";
    return "  --type TYPE        wav, mp3, mp2, ogg, wma or a type number (default: from DEST's extension)\n"
           "  --tag TAG          WAV format tag, e.g. 1 (PCM), 17 or 0x11 (IMA ADPCM), 0x40 (G.721)\n"
           "  --rate HZ          8000, 11025, 22050, 32000, 33075, 44100, 48000 or 96000\n"
           "  --channels N       1 or 2\n"
           "  --bitrate KBPS     bit rate of compressed formats\n"
           "  --bits N           bits per sample of PCM WAV (8, 16, 24, 32)\n"
           "  --normalise PCT    scan for the peak and bring it to PCT percent\n"
           + (withAutoTop ? autoTop : QString());
}

Options parse(const QStringList& args, bool joinOptions)
{
    Options o;
    // The loop ends as soon as a step sets an error, so only the first problem is reported.
    for (int i = 0; i < args.size() && o.error.isEmpty(); ++i) {
        const QString& arg = args[i];
        if (!arg.startsWith("--") || arg == "-") {
            o.positional << arg;
            continue;
        }
        // --copy-tags is the only option without a value, and only outside join mode; in join mode
        // it takes the next word and ends as an unknown option.
        if (arg == "--copy-tags" && !joinOptions) {
            o.copyTags = true;
            continue;
        }
        // Every other option takes the following word as its value, whatever it looks like, so
        // "--rate --bits" makes "--bits" the rate.
        if (i + 1 >= args.size()) {
            o.error = arg + " needs a value";
            break;
        }
        const QString value = args[++i];
        bool ok = false;
        // A "0x" prefix in any case reads hexadecimal: "0x11" and "17" both give 17.
        auto number = [&]() -> int {
            const int n = value.startsWith("0x", Qt::CaseInsensitive) ? value.mid(2).toInt(&ok, 16) : value.toInt(&ok);
            if (!ok)
                o.error = arg + " needs a whole number, not '" + value + "'";
            return n;
        };
        auto decimal = [&]() -> float {
            const float f = value.toFloat(&ok);
            if (!ok)
                o.error = arg + " needs a number, not '" + value + "'";
            return f;
        };
        if (arg == "--type") {
            o.formatGiven = true;
            // A known name is read as if it were an extension, so "--type ogg" gives
            // TypeOggVorbis; anything else must be a type number.
            const int fromName = typeForExtension("x." + value);
            o.format.FormatType = fromName ? fromName : number();
        } else if (arg == "--tag") {
            o.formatGiven = true;
            o.format.FormatTag = number();
        } else if (arg == "--rate") {
            o.formatGiven = true;
            o.format.SampleRate = number();
        } else if (arg == "--channels") {
            o.formatGiven = true;
            o.format.Channels = number();
        } else if (arg == "--bitrate") {
            o.formatGiven = true;
            o.format.BitRate = number();
        } else if (arg == "--bits") {
            o.formatGiven = true;
            o.format.BitsPerSample = number();
        } else if (arg == "--normalise") {
            o.normalise = decimal();
        } else if (arg == "--autotop") {
            o.autoTop = decimal();
        } else if (arg == "--start" && !joinOptions) {
            o.start = decimal();
        } else if (arg == "--end" && !joinOptions) {
            o.end = decimal();
        } else if (arg == "--retain" && joinOptions) {
            o.retain = decimal();
        } else if (arg == "--mix-volume" && joinOptions) {
            o.mixVolume = decimal();
        } else {
            o.error = "unknown option " + arg;
        }
    }
    return o;
}

void applyLevelOptions(const Options& options, cCopyAudioFileNCT& copier)
{
    // Tests presence, not value, so "--normalise 0" still turns normalising on.
    if (options.normalise) {
        copier.Normalise = true;
        copier.setNormalisePercentage(*options.normalise);
    }
    if (options.autoTop) {
        copier.AutoTop = true;
        copier.setAutoTopThreshold(*options.autoTop);
    }
    // Only parse in join mode sets mixVolume, so after a convert parse this call leaves the
    // copier's mix volume alone.
    if (options.mixVolume)
        copier.setMixVolume(*options.mixVolume);
}

}  // namespace AudioCodecOptions
