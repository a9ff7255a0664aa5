/*
 * Runs the "edit" command. parse() turns the arguments into a Request, and run() sends it to
 * editFile() for a plain file or to editCart() for a cart; both reach writeEdited(). Normalise and
 * loudness take a streamed path that measures one gain and then writes it block by block. Every
 * other operation loads the whole audio into an AudioDocument, applies one AudioProcessing call
 * through process(), and writes the result with WavFileWriter. A cart edit is written into a work
 * file and saved through CartStore::saveCart, whose callback moves the cart's markers by the
 * EditOutcome that writeEdited() filled in.
 */
#include "cli/CliCommand.h"
#include "cli/CliStation.h"
#include "cli/StreamPrompter.h"

#include "components/CartStore.h"
#include "components/PlayoutGeneral.h"
#include "components/SettingsProfile.h"
#include "core/ErrorReport.h"
#include "editor/AudioDocument.h"
#include "editor/AudioProcessing.h"
#include "editor/MarkersAfterEdit.h"
#include "editor/StreamedGain.h"
#include "editor/TransformParameters.h"
#include "editor/WavFileWriter.h"
#include "components/AudioDecoder.h"

#include <QFileInfo>
#include <QFile>
#include <QTextStream>

#include <cmath>
#include <memory>

namespace {

const char* const kUsage =
    "Usage: havrel edit (--cart N | FILE) [--start S --end S] OPERATION [--output FILE] [--bits 16|24]\n"
    "                   [--allow-empty] [--profile NAME]\n\n"
    "Changes the audio of a cart or a WAV file as the cart editor's commands do, over the\n"
    "range --start .. --end (seconds) or the whole audio. OPERATION is one of:\n"
    "  --normalise PCT              the highest peak to PCT% of full scale (1 .. 100)\n"
    "  --loudness LUFS              the integrated loudness (EBU R128) to LUFS, true peak at most -1 dBTP\n"
    "  --amplify PCT                the volume by PCT% (1 .. 2000)\n"
    "  --fade-in, --fade-out        a linear fade over the range\n"
    "  --reverse                    the range backwards\n"
    "  --delete-silence DB,ATT,REL  remove stretches below -DB dBFS lasting ATT ms; sounds\n"
    "                               shorter than REL ms count as silence\n"
    "  --stretch SECONDS            the range made SECONDS long; --preserve-pitch keeps its pitch\n"
    "A cart is written in one step with its markers kept within the new length, and only where\n"
    "this workstation may write. A FILE is rewritten in place as WAV unless --output names\n"
    "another file (needed when FILE is not a WAV file). The audio keeps the source's depth\n"
    "(24-bit stays 24-bit) and its bext and cart chunks; --bits 16 writes 16 bits, dithered.\n"
    "A range must hold at least one sample. An edit that would leave no audio is refused\n"
    "unless --allow-empty is given.\n";

int wrongUsage(QTextStream& err, const QString& why)
{
    return cliWrongUsage(err, QStringLiteral("edit"), why, QString::fromUtf8(kUsage));
}

// Writes the reason after a fixed lead-in and returns exit code 1, so callers phrase 'why' as the
// rest of that sentence, e.g. "writing out.wav: ...".
int failed(QTextStream& err, const QString& why)
{
    err << "There was a problem " << why << '\n';
    err.flush();
    return 1;
}

// The parsed command line. start and end stay -1 when no range is given, so the whole audio is
// used. cart 0 means a FILE was named instead. value holds the operation's number, which for
// delete-silence is the threshold, with attack and release beside it.
struct Request {
    int cart = 0;
    QString file;
    QString output;
    QString profile;
    double start = -1, end = -1;
    QString operation;  // the option's name without "--"
    double value = 0;
    double attack = 0, release = 0;
    bool preservePitch = false;
    bool allowEmpty = false;
    int bits = 0;  // 0: the source's depth
};

// Reads the options; an empty answer when they are usable, else why not.
QString parse(const QStringList& args, Request& r)
{
    // Operations that take a value after them and those that take none. Only one operation of
    // either kind may be given, and a second is refused whatever its kind.
    static const QStringList kValued = {"normalise", "loudness", "amplify", "delete-silence", "stretch"};
    static const QStringList kPlain = {"fade-in", "fade-out", "reverse"};
    auto number = [](const QString& text, double& into) {
        bool ok = false;
        into = text.toDouble(&ok);
        return ok && std::isfinite(into);
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Checked before each valued option takes args[++i], so an option at the very end is
        // reported instead of reading past the list.
        const bool hasValue = i + 1 < args.size();
        const QString name = a.mid(2);
        // A word without "--" is the FILE, and only one is allowed.
        if (!a.startsWith("--")) {
            if (!r.file.isEmpty())
                return "give one FILE";
            r.file = a;
        } else if (name == "preserve-pitch") {
            r.preservePitch = true;
        } else if (name == "allow-empty") {
            r.allowEmpty = true;
        } else if (name == "bits") {
            if (!hasValue)
                return a + " needs a value";
            const QString v = args[++i];
            if (v != "16" && v != "24")
                return "--bits takes 16 or 24, not '" + v + "'";
            r.bits = v.toInt();
        } else if (kPlain.contains(name) || kValued.contains(name)) {
            if (!r.operation.isEmpty())
                return "give one operation (--" + r.operation + " and " + a + ")";
            r.operation = name;
            // fade-in, fade-out and reverse have recorded the operation and need nothing more.
            if (kPlain.contains(name))
                continue;
            if (!hasValue)
                return a + " needs a value";
            const QString v = args[++i];
            if (name == "delete-silence") {
                // Example: "40,500,100" gives value 40, attack 500 and release 100. "40,500", or
                // any part that is not a number, is refused.
                const QStringList parts = v.split(u',');
                if (parts.size() != 3 || !number(parts[0], r.value) || !number(parts[1], r.attack) ||
                    !number(parts[2], r.release))
                    return "--delete-silence takes DB,ATT,REL (three numbers)";
            } else if (!number(v, r.value)) {
                return a + " takes a number, not '" + v + "'";
            }
        } else if (name == "cart" || name == "start" || name == "end" || name == "output" || name == "profile") {
            if (!hasValue)
                return a + " needs a value";
            const QString v = args[++i];
            if (name == "cart") {
                r.cart = CartStore::cartNumberFromText(v);
                if (r.cart == 0)
                    return "'" + v + "' is not a cart number";
            } else if (name == "output") {
                r.output = v;
            } else if (name == "profile") {
                r.profile = v;
            } else if (!number(v, name == "start" ? r.start : r.end) || (name == "start" ? r.start : r.end) < 0) {
                return a + " takes seconds, not '" + v + "'";
            }
        } else {
            return "unknown option " + a;
        }
    }
    // True when both a cart and a FILE were given, or neither; exactly one source is allowed.
    if ((r.cart != 0) == !r.file.isEmpty())
        return "give either --cart N or a FILE";
    if (r.operation.isEmpty())
        return "give an operation";
    // Needs both or neither of --start and --end, and a range that is not empty. --start 5 --end 5
    // is refused, while --start 5 --end 5.5 passes here; whether it holds a whole sample is
    // checked later by rangeRefusal() against the audio's rate.
    if ((r.start >= 0) != (r.end >= 0) || (r.start >= 0 && r.end <= r.start))
        return "--start and --end go together, the end after the start";
    // Only a FILE with no --output is rewritten in place, and that needs a .wav suffix in any
    // case; a cart is not affected by this check.
    if (r.file.size() && r.output.isEmpty() && QFileInfo(r.file).suffix().compare("wav", Qt::CaseInsensitive) != 0)
        return "give --output for a FILE that is not a WAV file";
    const auto outside = [&](double lo, double hi) { return r.value < lo || r.value > hi; };
    // Bounds per operation: normalise and amplify use the editor's TransformParameters limits,
    // loudness -70..0 LUFS, delete-silence the threshold limits with attack and release not
    // negative, and stretch any positive length. Fades and reverse have no value to check.
    if ((r.operation == "normalise" && outside(TransformParameters::kNormaliseMinimum, TransformParameters::kNormaliseMaximum)) ||
        (r.operation == "amplify" && outside(TransformParameters::kAmplifyMinimum, TransformParameters::kAmplifyMaximum)) ||
        (r.operation == "loudness" && outside(-70, 0)) ||
        (r.operation == "delete-silence" &&
         (outside(TransformParameters::kSilenceThresholdMinimum, TransformParameters::kSilenceThresholdMaximum) ||
          r.attack < 0 || r.release < 0)) ||
        (r.operation == "stretch" && r.value <= 0))
        return "the value of --" + r.operation + " is out of its range";
    return {};
}

// The lengths before and after an edit (seconds) and where it moved the audio (frames at
// 'rate'), so a cart's markers follow it.
struct EditOutcome {
    double oldLength = 0;
    double newLength = 0;
    // Frames per second of the source, needed to turn the frame positions in 'moved' into times.
    // The streamed path leaves it 0 and leaves 'moved' empty.
    int rate = 0;
    ChangedSpans moved;
};

// The operation over the audio; 'error' set when it failed, 'moved' receives where it
// moved the audio.
AudioVersion process(const Request& r, const AudioVersion& audio, QString& error, ChangedSpans& moved)
{
    using namespace AudioProcessing;
    // A default Range is left for effectiveRange() to resolve. When a range was given, its seconds
    // become frames rounded to nearest, e.g. --start 1.5 at 48000 Hz gives frame 72000.
    Range range;
    if (r.start >= 0) {
        range.from = std::llround(r.start * audio.sampleRate());
        range.to = std::llround(r.end * audio.sampleRate());
    }
    // Fails when the frames fall outside the audio, such as --start 30 on a 20-second file.
    if (!effectiveRange(audio, range)) {
        error = "the range lies outside the audio";
        return {};
    }
    ProcessControl control;
    // Each branch returns at once. Only delete-silence and stretch write into 'moved'; the other
    // operations leave it empty.
    if (r.operation == "normalise")
        return normalise(audio, range, AllChannels, r.value, false, control);
    // The true peak is held at -1 dBTP, as the usage text states; this call may also set 'error'.
    if (r.operation == "loudness")
        return normaliseLoudness(audio, range, AllChannels, r.value, -1.0, control, error);
    if (r.operation == "amplify")
        return amplify(audio, range, AllChannels, r.value);
    if (r.operation == "fade-in")
        return fadeIn(audio, range, AllChannels, control);
    if (r.operation == "fade-out")
        return fadeOut(audio, range, AllChannels, control);
    if (r.operation == "reverse")
        return reverse(audio, range, AllChannels, control);
    if (r.operation == "delete-silence") {
        std::vector<Range> gone;
        const AudioVersion trimmed = deleteSilence(audio, range, r.value, r.attack, r.release, control, &gone);
        // Each removed stretch is recorded as its span from..to now ending at from, that is, zero
        // long. The stretches are appended from the last one back to the first.
        for (auto it = gone.rbegin(); it != gone.rend(); ++it)
            moved.push_back({it->from, it->to, it->from, false});
        return trimmed;
    }
    // Length of the range in seconds, e.g. 96000 frames at 48000 Hz is 2 s. A target more than
    // kMaximumStretch times that is refused before any work is done.
    const double current = double(range.to - range.from) / audio.sampleRate();
    if (r.value > TransformParameters::kMaximumStretch * current) {
        error = "the audio cannot be stretched to more than 4 times its length";
        return {};
    }
    // Target length in frames: --stretch 3 at 44100 Hz gives 132300, and the moved span says
    // range.from..range.to now ends at range.from + 132300.
    const qint64 frames = std::llround(r.value * audio.sampleRate());
    moved.push_back({range.from, range.to, range.from + frames, true});
    return timeStretch(audio, range, frames, r.preservePitch, control, error);
}

// How the result is written: the source's depth unless --bits chose another (a lower one
// dithered), with the source's description chunks.
WavFileWriter::Output outputFor(const Request& r, WavFileWriter::Output source)
{
    // Example: a 24-bit source with --bits 16 is written at 16 bits with dither on, and a 16-bit
    // source with --bits 24 is widened with no dither. Without --bits, the source's settings pass
    // through unchanged.
    if (r.bits != 0) {
        source.dither = r.bits < source.bits;
        source.bits = r.bits;
    }
    return source;
}

// Opens and processes a file; false with 'error'. 'output' receives how to write it.
bool edited(const Request& r, const QString& source, AudioVersion& before, AudioVersion& after,
            WavFileWriter::Output& output, ChangedSpans& moved, QString& error)
{
    AudioDocument document;
    // Waits up to a day (24 × 3600 × 1000 ms) for the file to load before editing. A failure to
    // open or to load takes the document's own error text.
    if (!document.open(source) || !document.waitForLoaded(24 * 3600 * 1000)) {
        error = document.errorText();
        return false;
    }
    before = document.current();
    // The output settings are taken from the source before the edit, so the written file keeps the
    // source's depth and description chunks.
    output = outputFor(r, document.sourceOutput());
    after = process(r, before, error, moved);
    // A null result means the operation failed: its own error gets the "changing the audio"
    // prefix, or a generic message is used when it gave none. A result with zero frames from
    // non-empty audio is refused unless --allow-empty is given; a source that was already empty
    // may stay empty.
    if (after.isNull() && error.isEmpty())
        error = "changing the audio: the change could not be made";
    else if (after.isNull())
        error = "changing the audio: " + error;
    else if (after.frames() == 0 && before.frames() > 0 && !r.allowEmpty) {
        error = "changing the audio: the edit would leave no audio (give --allow-empty to allow that)";
        return false;
    }
    return !after.isNull();
}

// Why the range cannot be used with the source's audio (it holds no whole sample at the
// source's rate, so it would read as no range: the whole audio); empty when it can.
QString rangeRefusal(const Request& r, const QString& source)
{
    if (r.start < 0)
        return {};
    AudioCodec::Decoder decoder;
    if (!decoder.open(source))
        return {};  // reading the audio fails later with its own reason
    const int rate = decoder.outputRate();
    // Passes when end and start round to different frames. --start 1 --end 1.00001 at 44100 Hz
    // gives frame 44100 for both and is refused, while --end 1.0001 gives 44104 and passes.
    if (std::llround(r.end * rate) > std::llround(r.start * rate))
        return {};
    return QStringLiteral("--start %1 --end %2 holds less than one sample at %3 Hz").arg(r.start).arg(r.end).arg(rate);
}

// Normalising changes one gain: measured in one pass over the file, then written in a
// second, block by block, so an hour never has to be held.
bool isStreamed(const Request& r) { return r.operation == "normalise" || r.operation == "loudness"; }

// Writes the edited audio of 'source' to 'target'; the lengths before and after in seconds.
// False with 'error'.
bool writeEdited(const Request& r, const QString& source, const QString& target, EditOutcome& outcome, QString& error)
{
    // Streamed path: peakGain or loudnessGain reads the source once to get a single gain, then
    // writeWithGain reads it again and writes the target.
    if (isStreamed(r)) {
        const StreamedGain::SecondsRange range{r.start, r.end};
        double gain = 1;
        const bool measured = r.operation == "normalise"
                                  ? StreamedGain::peakGain(source, range, r.value, gain, error)
                                  : StreamedGain::loudnessGain(source, range, r.value, -1.0, gain, error);
        qint64 frames = 0;
        if (!measured) {
            error = "reading the audio file " + source + ": " + error;
            return false;
        }
        // Only the header is used here, for the bit depth to write. When the source cannot be
        // opened, the Output keeps its default depth.
        AudioCodec::Decoder header;
        WavFileWriter::Output output;
        if (header.open(source))
            output.bits = WavFileWriter::depthFor(header.info().bitsPerSample);
        output.chunks = WavFileWriter::metadataChunks(source);
        if (!StreamedGain::writeWithGain(source, range, gain, target, outputFor(r, output), frames, error)) {
            error = "writing " + target + ": " + error;
            return false;
        }
        // This path applies one gain, so old and new length are both the written file's measured
        // length, or 0 when it cannot be measured.
        const std::optional<double> seconds = measureAudioFile(target);
        outcome.oldLength = outcome.newLength = seconds.value_or(0);
        return true;
    }
    AudioVersion before, after;
    WavFileWriter::Output output;
    if (!edited(r, source, before, after, output, outcome.moved, error))
        return false;
    if (!WavFileWriter::write(after, target, output, error)) {
        error = "writing " + target + ": " + error;
        return false;
    }
    // Lengths and rate come from the decoded audio, so that a cart's markers can follow the edit.
    outcome.oldLength = before.durationSeconds();
    outcome.newLength = after.durationSeconds();
    outcome.rate = before.sampleRate();
    return true;
}

int editFile(const Request& r, QTextStream& out, QTextStream& err)
{
    // The range check comes before any write, so a range too short for the file's rate is reported
    // as wrong usage and the file is left untouched.
    if (const QString why = rangeRefusal(r, r.file); !why.isEmpty())
        return wrongUsage(err, why);
    QString error;
    EditOutcome outcome;
    // Without --output, the edited audio replaces FILE itself.
    const QString target = r.output.isEmpty() ? r.file : r.output;
    if (!writeEdited(r, r.file, target, outcome, error))
        return failed(err, error);
    out << target << ": " << QString::number(outcome.newLength, 'f', 3) << " s\n";
    out.flush();
    return 0;
}

int editCart(const Request& r, QTextStream& out, QTextStream& err)
{
    QString why;
    // An empty profile means none could be chosen, and 'why' gives the reason.
    const QString profile = chooseCliProfile(r.profile, why);
    if (profile.isEmpty())
        return wrongUsage(err, why);
    ErrorStreamPrompter streamPrompter(err);
    PrompterScope scope(&streamPrompter);
    CliStation station;
    if (const QString why = station.open(profile); !why.isEmpty())
        return cliFailed(err, QStringLiteral("edit"), why);
    const PlayoutGeneral& general = station.general();
    // The same right to the cart as the editor's save.
    if (r.cart < general.firstCartNumber() || r.cart > general.lastCartNumber())
        return failed(err, QStringLiteral("writing to cart %1: this workstation may write only to carts %2 to %3")
                               .arg(r.cart)
                               .arg(general.firstCartNumber())
                               .arg(general.lastCartNumber()));
    // Carts are opened only after the number has passed the workstation's range, so a refused cart
    // never reaches the cart store.
    if (const QString why = station.openCarts(profile); !why.isEmpty())
        return cliFailed(err, QStringLiteral("edit"), why);
    CartStore& store = station.carts();
    const std::optional<CartRecord> record = store.lookUp(r.cart);
    if (!record || !record->hasAudio())
        return failed(err, QStringLiteral("editing cart %1: the cart has no audio").arg(r.cart));
    // A cart without a linked file plays the store's own audio file; a linked cart's audio is the
    // file named in its record.
    const QString source = record->LinkedFile.isEmpty() ? store.audioFilePath(r.cart) : record->FileName;
    if (const QString why = rangeRefusal(r, source); !why.isEmpty())
        return wrongUsage(err, why);

    QString error;
    EditOutcome outcome;
    // With --output, the edited audio goes to that file only and the cart is left as it was.
    if (!r.output.isEmpty()) {
        if (!writeEdited(r, source, r.output, outcome, error))
            return failed(err, error);
        out << r.output << ": " << QString::number(outcome.newLength, 'f', 3) << " s\n";
        out.flush();
        return 0;
    }
    // Written into a work file beside the cart's audio, which the save renames into place
    // (or removes); one left by a killed run is removed by the next import's clean-up.
    const QString staged = store.importWorkFile(r.cart, QStringLiteral("wav"));
    if (staged.isEmpty())
        return failed(err, QStringLiteral("writing the new audio of cart %1: no work file can be made beside it").arg(r.cart));
    // A failed write can leave part of a work file, which is removed here so nothing stays beside
    // the cart's audio.
    if (!writeEdited(r, source, staged, outcome, error)) {
        QFile::remove(staged);
        return failed(err, error);
    }
    // The work file is handed to saveCart together with a callback that runs on the stored record
    // and moves its markers by where the edit moved audio and by the old and new lengths. A
    // non-zero code is reported with the library's current error.
    const int code = store.saveCart(
        r.cart,
        [&](CartRecord& stored) {
            MarkersAfterEdit::followEdit(stored, outcome.moved, outcome.rate, outcome.oldLength, outcome.newLength);
        },
        staged, nullptr, true);
    if (code != 0)
        return failed(err, QStringLiteral("saving cart %1: %2").arg(r.cart).arg(brGeneral::currentError().description));
    out << "cart " << r.cart << ": " << QString::number(outcome.newLength, 'f', 3) << " s\n";
    out.flush();
    return 0;
}

int run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // --help or -h anywhere in the arguments wins over every other option and prints the usage on
    // stdout with exit 0.
    if (args.contains("--help") || args.contains("-h")) {
        out << kUsage;
        return 0;
    }
    Request r;
    const QString why = parse(args, r);
    if (!why.isEmpty())
        return wrongUsage(err, why);
    return r.cart != 0 ? editCart(r, out, err) : editFile(r, out, err);
}

// Names the command, gives its one-line summary and ties it to run() as its handler.
const CliRegistration registration{
    {QStringLiteral("edit"), QStringLiteral("normalise, amplify, fade, reverse, trim silence or stretch a cart's or file's audio"), run}};

}  // namespace
