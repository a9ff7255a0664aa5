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

#include <QFileInfo>
#include <QFile>
#include <QTextStream>

#include <cmath>
#include <memory>

namespace {

const char* const kUsage =
    "Usage: havrel edit (--cart N | FILE) [--start S --end S] OPERATION [--output FILE] [--profile NAME]\n\n"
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
    "this workstation may write. A FILE is rewritten in place as 16-bit WAV unless --output\n"
    "names another file (needed when FILE is not a WAV file).\n";

int wrongUsage(QTextStream& err, const QString& why)
{
    return cliWrongUsage(err, QStringLiteral("edit"), why, QString::fromUtf8(kUsage));
}

int failed(QTextStream& err, const QString& why)
{
    err << "There was a problem " << why << '\n';
    err.flush();
    return 1;
}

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
};

// Reads the options; an empty answer when they are usable, else why not.
QString parse(const QStringList& args, Request& r)
{
    static const QStringList kValued = {"normalise", "loudness", "amplify", "delete-silence", "stretch"};
    static const QStringList kPlain = {"fade-in", "fade-out", "reverse"};
    auto number = [](const QString& text, double& into) {
        bool ok = false;
        into = text.toDouble(&ok);
        return ok && std::isfinite(into);
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        const QString name = a.mid(2);
        if (!a.startsWith("--")) {
            if (!r.file.isEmpty())
                return "give one FILE";
            r.file = a;
        } else if (name == "preserve-pitch") {
            r.preservePitch = true;
        } else if (kPlain.contains(name) || kValued.contains(name)) {
            if (!r.operation.isEmpty())
                return "give one operation (--" + r.operation + " and " + a + ")";
            r.operation = name;
            if (kPlain.contains(name))
                continue;
            if (!hasValue)
                return a + " needs a value";
            const QString v = args[++i];
            if (name == "delete-silence") {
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
    if ((r.cart != 0) == !r.file.isEmpty())
        return "give either --cart N or a FILE";
    if (r.operation.isEmpty())
        return "give an operation";
    if ((r.start >= 0) != (r.end >= 0) || (r.start >= 0 && r.end <= r.start))
        return "--start and --end go together, the end after the start";
    if (r.file.size() && r.output.isEmpty() && QFileInfo(r.file).suffix().compare("wav", Qt::CaseInsensitive) != 0)
        return "give --output for a FILE that is not a WAV file";
    const auto outside = [&](double lo, double hi) { return r.value < lo || r.value > hi; };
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

// The operation over the audio; 'error' set when it failed.
AudioVersion process(const Request& r, const AudioVersion& audio, QString& error)
{
    using namespace AudioProcessing;
    Range range;
    if (r.start >= 0) {
        range.from = std::llround(r.start * audio.sampleRate());
        range.to = std::llround(r.end * audio.sampleRate());
    }
    if (!effectiveRange(audio, range)) {
        error = "the range lies outside the audio";
        return {};
    }
    ProcessControl control;
    if (r.operation == "normalise")
        return normalise(audio, range, AllChannels, r.value, false, control);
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
    if (r.operation == "delete-silence")
        return deleteSilence(audio, range, r.value, r.attack, r.release, control);
    const double current = double(range.to - range.from) / audio.sampleRate();
    if (r.value > TransformParameters::kMaximumStretch * current) {
        error = "the audio cannot be stretched to more than 4 times its length";
        return {};
    }
    return timeStretch(audio, range, std::llround(r.value * audio.sampleRate()), r.preservePitch, control, error);
}

// Opens and processes a file; false with 'error'.
bool edited(const Request& r, const QString& source, AudioVersion& before, AudioVersion& after, QString& error)
{
    AudioDocument document;
    if (!document.open(source) || !document.waitForLoaded(24 * 3600 * 1000)) {
        error = document.errorText();
        return false;
    }
    before = document.current();
    after = process(r, before, error);
    if (after.isNull() && error.isEmpty())
        error = "changing the audio: the change could not be made";
    else if (after.isNull())
        error = "changing the audio: " + error;
    return !after.isNull();
}

// Normalising changes one gain: measured in one pass over the file, then written in a
// second, block by block, so an hour never has to be held.
bool isStreamed(const Request& r) { return r.operation == "normalise" || r.operation == "loudness"; }

// Writes the edited audio of 'source' to 'target'; the lengths before and after in seconds.
// False with 'error'.
bool writeEdited(const Request& r, const QString& source, const QString& target, double& oldLength, double& newLength,
                 QString& error)
{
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
        if (!StreamedGain::writeWithGain(source, range, gain, target, frames, error)) {
            error = "writing " + target + ": " + error;
            return false;
        }
        const std::optional<double> seconds = measureAudioFile(target);
        oldLength = newLength = seconds.value_or(0);
        return true;
    }
    AudioVersion before, after;
    if (!edited(r, source, before, after, error))
        return false;
    if (!AudioDocument::writeWav(after, target, &error)) {
        error = "writing " + target + ": " + error;
        return false;
    }
    oldLength = before.durationSeconds();
    newLength = after.durationSeconds();
    return true;
}

int editFile(const Request& r, QTextStream& out, QTextStream& err)
{
    QString error;
    double oldLength = 0, newLength = 0;
    const QString target = r.output.isEmpty() ? r.file : r.output;
    if (!writeEdited(r, r.file, target, oldLength, newLength, error))
        return failed(err, error);
    out << target << ": " << QString::number(newLength, 'f', 3) << " s\n";
    out.flush();
    return 0;
}

int editCart(const Request& r, QTextStream& out, QTextStream& err)
{
    QString why;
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
    if (const QString why = station.openCarts(profile); !why.isEmpty())
        return cliFailed(err, QStringLiteral("edit"), why);
    CartStore& store = station.carts();
    const std::optional<CartRecord> record = store.lookUp(r.cart);
    if (!record || !record->hasAudio())
        return failed(err, QStringLiteral("editing cart %1: the cart has no audio").arg(r.cart));
    const QString source = record->LinkedFile.isEmpty() ? store.audioFilePath(r.cart) : record->FileName;

    QString error;
    double oldLength = 0, newLength = 0;
    if (!r.output.isEmpty()) {
        if (!writeEdited(r, source, r.output, oldLength, newLength, error))
            return failed(err, error);
        out << r.output << ": " << QString::number(newLength, 'f', 3) << " s\n";
        out.flush();
        return 0;
    }
    // Written into a work file beside the cart's audio, which the save renames into place
    // (or removes); one left by a killed run is removed by the next import's clean-up.
    const QString staged = store.importWorkFile(r.cart, QStringLiteral("wav"));
    if (staged.isEmpty())
        return failed(err, QStringLiteral("writing the new audio of cart %1: no work file can be made beside it").arg(r.cart));
    if (!writeEdited(r, source, staged, oldLength, newLength, error)) {
        QFile::remove(staged);
        return failed(err, error);
    }
    const int code = store.saveCart(
        r.cart, [&](CartRecord& stored) { MarkersAfterEdit::fitToLength(stored, oldLength, newLength); }, staged,
        nullptr, true);
    if (code != 0)
        return failed(err, QStringLiteral("saving cart %1: %2").arg(r.cart).arg(brGeneral::currentError().description));
    out << "cart " << r.cart << ": " << QString::number(newLength, 'f', 3) << " s\n";
    out.flush();
    return 0;
}

int run(const QStringList& args, QTextStream& out, QTextStream& err)
{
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

const CliRegistration registration{
    {QStringLiteral("edit"), QStringLiteral("normalise, amplify, fade, reverse, trim silence or stretch a cart's or file's audio"), run}};

}  // namespace
