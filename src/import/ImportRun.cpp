/*
 * Carries out an import. For each summary row, in order, it checks the cart, converts the audio
 * when the options need it, writes the cart through CartStore and reports to the listener's
 * callbacks. A row with no cart, a failed conversion or a failed write ends the run; other
 * refusals move on to the next row. Conversions run through std::async, one Conversion per row in
 * m_conversions. convertAhead() starts up to m_jobs of the coming rows while the current one is
 * awaited, and dropConversions() cancels and waits for whatever is left. plannedActions() predicts
 * the same per-row decisions without writing anything.
 */
#include "import/ImportRun.h"

#include "core/DiagnosticLog.h"
#include "core/Prompter.h"
#include "components/CartStore.h"
#include "components/codec/cCopyAudioFileNCT.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <future>

using brGeneral::WriteDebugLine;

namespace {

// Integer percent, rounded down and clamped: 2 of 3 gives 66. A whole of 0 gives 0 instead of
// dividing by zero.
int percentOf(qsizetype part, qsizetype whole)
{
    return whole <= 0 ? 0 : int(std::clamp<qsizetype>(part * 100 / whole, 0, 100));
}

QString nameOf(const QString& path) { return QFileInfo(path).fileName(); }

// Compares lower-case extensions only, so callers lower the suffix first.
bool isAudioExtension(const QString& extension)
{
    static const QStringList audio{QStringLiteral("wav"), QStringLiteral("mp2"), QStringLiteral("mp3"),
                                   QStringLiteral("ogg"), QStringLiteral("wma"), QStringLiteral("flac")};
    return audio.contains(extension);
}

bool sameCodecSettings(const AudioFormatNCT& target, const AudioFormatNCT& source)
{
    // For WAV, an unset target tag counts as 1, and unset target bits match any source. For the
    // other types, an unset bit rate matches any source, so an MP3 target at 0 kbit/s matches a
    // 192 kbit/s MP3 source.
    if (target.FormatType == AudioFormatNCT::TypeWav) {
        const int tag = target.FormatTag > 0 ? target.FormatTag : 1;
        if (tag != source.FormatTag)
            return false;
        return target.BitsPerSample <= 0 || target.BitsPerSample == source.BitsPerSample;
    }
    return target.BitRate <= 0 || target.BitRate == source.BitRate;
}

}  // namespace

// One file's conversion into a work file beside its cart's audio, on a worker thread. The
// worker writes only the atomics while it runs; 'error' is read once the result is in.
struct ImportRun::Conversion {
    // False when the source is already in the target form; the row is then imported from its own
    // file.
    bool needed = false;
    QString work;
    QString error;
    QString note;  // what the loudness measurement found
    std::atomic_bool cancel{false};
    std::atomic_int percent{0};
    std::atomic_int phase{0};  // 0 starting, 1 scanning, 2 processing
    // Holds the conversion's code. Rows that fail before any work get an already-ready future from
    // a promise, so every needed Conversion is awaited the same way.
    std::future<int> result;
    // Set once the row has used or dropped this conversion. runningConversions() then stops
    // counting it, and dropConversion() leaves it alone.
    bool taken = false;
};

ImportRun::ImportRun(CartStore& store) : m_store(store) {}

// Cancels and waits for any conversion still running, and removes the work files of those not
// taken.
ImportRun::~ImportRun() { dropConversions(); }

void ImportRun::status(const QString& text) const
{
    if (m_listener.status)
        m_listener.status(text);
}

void ImportRun::addResult(const QString& text) const
{
    WriteDebugLine(QStringLiteral("Import - ") + text);
    if (m_listener.addResult)
        m_listener.addResult(text);
}

void ImportRun::appendResult(const QString& text) const
{
    WriteDebugLine(QStringLiteral("Import - ") + text);
    if (m_listener.appendResult)
        m_listener.appendResult(text);
}

// Only a WAV suffix, in any letter case, can be linked.
bool ImportRun::linkable(const QString& path) { return QFileInfo(path).suffix().toUpper() == QLatin1String("WAV"); }

bool ImportRun::convertsWhileLinking(const ImportOptions& options)
{
    // run() refuses up front any combination of linking with a format change, normalising or
    // loudness.
    return options.link && (options.format != ImportOptions::Format::Leave || options.normalise || options.loudness);
}

QString ImportRun::linkOnlyWav() { return QStringLiteral("You can only 'Link' carts to WAV Files, not other audio formats"); }

QString ImportRun::noConversionWhenLinking()
{
    return QStringLiteral("You cannot convert the Audio if you are linking to the original file");
}

bool ImportRun::needsConverter(const QList<SummaryRow>& rows, const ImportOptions& options)
{
    if (options.link)
        return false;  // nothing linked is converted; a file that would need it is refused
    // Any format choice other than Leave, or any level change, needs the converter. Under Leave it
    // is needed only when some source has a suffix other than WAV.
    if (options.format != ImportOptions::Format::Leave || options.normalise || options.loudness)
        return true;
    return std::any_of(rows.cbegin(), rows.cend(), [](const SummaryRow& row) {
        return QFileInfo(row.source).suffix().toUpper() != QLatin1String("WAV");
    });
}

AudioFormatNCT ImportRun::targetFormat(const AudioFormatNCT& source, const ImportOptions& options)
{
    AudioFormatNCT target;
    switch (options.format) {
    case ImportOptions::Format::Default: target = options.stationFormat; break;
    case ImportOptions::Format::Convert: target = options.chosenFormat; break;
    case ImportOptions::Format::Leave:
        // Under Leave a WAV source is returned as it is, without passing through
        // fillOpenRateAndChannels.
        if (source.FormatType == AudioFormatNCT::TypeWav)
            return source;
        // Audio that is not WAV is decoded into plain PCM WAV, at its own rate and channels.
        target.FormatType = AudioFormatNCT::TypeWav;
        target.FormatTag = 1;
        target.BitsPerSample = 16;
        break;
    }
    return cCopyAudioFileNCT::fillOpenRateAndChannels(target, source);
}

bool ImportRun::mustConvert(const AudioFormatNCT& source, const ImportOptions& options)
{
    // A non-WAV source, normalising or loudness always means converting. A WAV source under Leave
    // never converts. Otherwise any difference in type, rate, channels or codec settings does.
    if (source.FormatType != AudioFormatNCT::TypeWav || options.normalise || options.loudness)
        return true;
    if (options.format == ImportOptions::Format::Leave)
        return false;
    const AudioFormatNCT target = targetFormat(source, options);
    return target.FormatType != source.FormatType || target.SampleRate != source.SampleRate ||
           target.Channels != source.Channels || !sameCodecSettings(target, source);
}

QString ImportRun::formatText(const AudioFormatNCT& format)
{
    QString type = extensionForType(format.FormatType).toUpper();
    // Example: a WAV with tag 0 and 24 bits at 48000 Hz, 2 channels reads "WAV (tag 1, 24 bits),
    // 48000 Hz, 2 channels".
    if (format.FormatType == AudioFormatNCT::TypeWav)
        type += QStringLiteral(" (tag %1, %2 bits)").arg(format.FormatTag > 0 ? format.FormatTag : 1).arg(format.BitsPerSample);
    else if (format.BitRate > 0)
        type += QStringLiteral(" %1 kbit/s").arg(format.BitRate);
    return type + QStringLiteral(", %1 Hz, %2 channel%3")
                      .arg(format.SampleRate)
                      .arg(format.Channels)
                      .arg(format.Channels == 1 ? QString() : QStringLiteral("s"));
}

QStringList ImportRun::plannedActions(const QList<SummaryRow>& rows, const ImportOptions& options, const CartStore& store)
{
    QStringList actions;
    // 'filled' mirrors m_filled in run(): a cart given to an earlier row is reported in use even
    // when overwrite is on.
    QSet<int> filled;
    const bool converter = needsConverter(rows, options);
    // 'ended' mirrors Step::EndRun: after the first row without a cart, every later row is
    // reported as skipped.
    bool ended = false;
    for (const SummaryRow& row : rows) {
        const QString extension = QFileInfo(row.source).suffix().toLower();
        if (ended) {
            actions << QStringLiteral("skip: the run ends at an earlier row");
        } else if (row.cart <= 0) {
            actions << QStringLiteral("skip: no cart number; the run ends here");
            ended = true;
        } else if (filled.contains(row.cart) || (store.duration(row.cart) >= 0 && !options.overwrite)) {
            actions << QStringLiteral("skip: the cart is in use");
        } else if (extension == QLatin1String("zip")) {
            actions << QStringLiteral("unpack");
            filled.insert(row.cart);
        } else if (!isAudioExtension(extension)) {
            actions << QStringLiteral("skip: not a kind of file the importer takes");
        } else if (!row.problem.isEmpty()) {
            actions << QStringLiteral("skip: ") + row.problem;
        } else if (options.link && !linkable(row.source)) {
            actions << QStringLiteral("skip: ") + linkOnlyWav();
        } else {
            qint64 samples = 0;
            // When the file's format cannot be read, the action stays the plain import or link.
            const std::optional<AudioFormatNCT> source = MultimediaNCTAdditions::GetAudioFileFormatNCT(row.source, samples);
            QString action = options.link ? QStringLiteral("link") : QStringLiteral("import as it is");
            if (converter && source && mustConvert(*source, options)) {
                action = QStringLiteral("convert to ") + formatText(targetFormat(*source, options));
                if (options.loudness)
                    action += QStringLiteral(", loudness to %1 LUFS (true peak at most %2 dBTP)")
                                  .arg(*options.loudness)
                                  .arg(options.truePeakCeiling);
                else if (options.normalise)
                    action += QStringLiteral(", normalise to %1%").arg(double(options.normalisePercent));
            }
            actions << action;
            filled.insert(row.cart);
        }
    }
    return actions;
}

ImportRun::Outcome ImportRun::run(const QList<SummaryRow>& rows, int listedFiles, const ImportOptions& options,
                                  const Listener& listener)
{
    // The checks run in this order. Each one refuses with its own message before any state of the
    // run is touched.
    if (listedFiles <= 0) {
        prompter().message(QStringLiteral("There are no Files to import!"), PromptButtons::Ok, PromptIcon::Information);
        return Outcome::Refused;
    }
    if (options.sequential && CartStore::cartNumberFromText(options.initialCart) <= 0) {
        prompter().message(QStringLiteral("You must set the initial Cart number to start importing to."),
                           PromptButtons::Ok, PromptIcon::Exclamation);
        return Outcome::Refused;
    }
    if (rows.isEmpty()) {
        prompter().message(QStringLiteral("You must select at least 1 file to be imported"), PromptButtons::Ok,
                           PromptIcon::Exclamation);
        return Outcome::Refused;
    }
    if (convertsWhileLinking(options)) {
        prompter().message(noConversionWhenLinking(), PromptButtons::Ok, PromptIcon::Exclamation);
        return Outcome::Refused;
    }
    // Options are copied so that deleteOriginal can be cleared for links without changing the
    // caller's options.
    m_options = options;
    m_listener = listener;
    m_stop = false;
    m_running = true;
    m_filled.clear();
    m_report.clear();
    for (const SummaryRow& row : rows)
        m_report << RowReport{row.source, row.cart};
    // The indent opened here is closed by the outdent on the last log line of run().
    WriteDebugLine(QStringLiteral("Import - %1 files").arg(rows.size()), brGeneral::dbmNormal, brGeneral::brIndent);
    // What a killed run of this workstation left half-written goes before anything is written.
    m_store.removeStrayWorkFiles();
    // 'yield' lets the window work between long steps.
    if (m_listener.yield)
        m_listener.yield();
    // A linked file is the cart's audio: it is never deleted.
    if (m_options.link)
        m_options.deleteOriginal = false;
    m_rows = rows;
    m_conversions.clear();
    // One empty slot per row, indexed like the rows, filled when prepareConversion() first reaches
    // that row.
    m_conversions.resize(size_t(rows.size()));
    // A jobs value of 0 means one conversion per core that Qt reports, and never fewer than 1.
    m_jobs = m_options.jobs > 0 ? m_options.jobs : std::max(1, QThread::idealThreadCount());
    m_converting = needsConverter(rows, m_options);
    if (m_converting)
        status(QStringLiteral("Creating Converters"));

    bool notAllImported = false;
    int done = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // m_stop is checked before each row. Rows not reached keep the report they were created
        // with.
        if (m_stop) {
            notAllImported = true;
            break;
        }
        if (m_listener.currentProgress)
            m_listener.currentProgress(0);
        ++done;
        status(QStringLiteral("Importing ") + nameOf(rows[i].source));
        m_current = i;
        const Step step = importRow(rows[i], m_report[i]);
        // Any row that is not Imported, skipped ones included, makes the outcome SomeNotImported.
        notAllImported = notAllImported || m_report[i].state != RowState::Imported;
        // A row that ends the run does not get its own 100% current progress or an overall
        // progress update.
        if (step == Step::EndRun)
            break;
        if (m_listener.currentProgress)
            m_listener.currentProgress(100);
        if (m_listener.overallProgress)
            m_listener.overallProgress(percentOf(done, rows.size()));
    }
    // A stop that comes after the last row still counts as not all imported.
    notAllImported = notAllImported || m_stop;

    status(QStringLiteral("Finished!"));
    addResult(QStringLiteral("Finished!"));
    if (notAllImported)
        prompter().message(QStringLiteral("Some files were not imported"), PromptButtons::Ok, PromptIcon::Exclamation);
    if (m_listener.currentProgress)
        m_listener.currentProgress(100);
    if (m_listener.overallProgress)
        m_listener.overallProgress(100);
    // Conversions started ahead for rows never reached are cancelled and their work files removed.
    dropConversions();
    m_running = false;
    WriteDebugLine(notAllImported ? QStringLiteral("Import - some files were not imported")
                                  : QStringLiteral("Import - every file imported"),
                   brGeneral::dbmNormal, brGeneral::brOutdent);
    return notAllImported ? Outcome::SomeNotImported : Outcome::Imported;
}

ImportRun::Step ImportRun::importRow(const SummaryRow& row, RowReport& report)
{
    // A row without a cart ends the run. Under sequential numbering, allocate gives every later
    // row cart 0 too.
    if (row.cart <= 0) {
        addResult(QStringLiteral("Couldn't import ") + row.source + QStringLiteral(" because no cart number"));
        report.state = RowState::Failed;
        report.reason = QStringLiteral("no cart number");
        return Step::EndRun;
    }
    // A cart filled earlier in this run is in use whatever overwrite says: two rows may name
    // the same cart, and the second must not replace what the first just imported.
    if (m_filled.contains(row.cart) || (m_store.duration(row.cart) >= 0 && !m_options.overwrite)) {
        addResult(QStringLiteral("Couldn't import '") + row.source + QStringLiteral("' into cart ") +
                  QString::number(row.cart) + QStringLiteral(" because the cart is in use"));
        report.state = RowState::InUse;
        report.reason = QStringLiteral("the cart is in use");
        // Taken meanwhile: a conversion started ahead for it is of no use.
        if (const std::unique_ptr<Conversion>& c = m_conversions[size_t(m_current)])
            dropConversion(*c);
        return Step::Next;
    }
    const QString extension = QFileInfo(row.source).suffix().toLower();
    // Transport files skip the problem, link and conversion checks below.
    if (extension == QLatin1String("zip"))
        return importTransport(row, report);
    // An unknown extension gets only a reason: its state is not set to Failed, and the run moves
    // on.
    if (!isAudioExtension(extension)) {
        report.reason = QStringLiteral("not a kind of file the importer takes");
        return Step::Next;
    }
    if (!row.problem.isEmpty())  // known from the file list: the file is not audio
        return refusedRow(row, report, row.problem);
    if (m_options.link && !linkable(row.source))
        return refusedRow(row, report, linkOnlyWav());

    QString file = row.source;
    bool converted = false;
    // convert() leaves 'file' as the source when no conversion is needed. 'converted' tells
    // importAudio that it is given a work file.
    if (m_converting) {
        if (!convert(m_current, file, report))
            return Step::EndRun;
        converted = file != row.source;
    }

    status(QStringLiteral("Importing '") + nameOf(row.source) + u'\'');
    addResult(QStringLiteral("Importing '") + row.source + QStringLiteral("'..."));
    if (m_listener.yield)
        m_listener.yield();
    // Descriptions are cut to the record's maximum length. Markers are set only when strictly
    // between 0 and the record's Length, so a value of 0 or one past the end leaves that marker as
    // it is.
    const auto details = [&row](CartRecord& record) {
        record.setDescriptionLine(1, row.title.left(CartRecord::MaxDescriptionLength));
        record.setDescriptionLine(2, row.artist.left(CartRecord::MaxDescriptionLength));
        record.setDescriptionLine(3, row.desc.left(CartRecord::MaxDescriptionLength));
        const auto mark = [&record](float value, float& marker) {
            if (value > 0 && value < record.Length)
                marker = value;
        };
        mark(row.extro, record.Extro);
        mark(row.introEnd, record.IntroEnd);
        mark(row.introStart, record.IntroStart);
    };
    const int code = m_store.importAudio(row.cart, file, m_options.link, details, converted);
    // On a failed write, a conversion's work file is removed here, and the run ends.
    if (code != 0) {
        if (converted)
            QFile::remove(file);
        WriteDebugLine(QStringLiteral("Import - cart %1 kept as it was, error %2").arg(row.cart).arg(code));
        return endedRun(report, QStringLiteral("the cart could not be written (error %1)").arg(code));
    }
    return imported(row, report);
}

ImportRun::Step ImportRun::importTransport(const SummaryRow& row, RowReport& report)
{
    status(QStringLiteral("Unpacking Transport File '") + nameOf(row.source) + QStringLiteral("'..."));
    addResult(QStringLiteral("Unpacking Transport File '") + row.source + QStringLiteral("'..."));
    if (m_store.importTransport(row.cart, row.source) != 0)
        return endedRun(report, QStringLiteral("the transport file was refused"));
    return imported(row, report);
}

ImportRun::Step ImportRun::imported(const SummaryRow& row, RowReport& report)
{
    appendResult(QStringLiteral("OK"));
    // A cart joins m_filled only on success, so a later row naming that cart is reported in use.
    m_filled.insert(row.cart);
    report.state = RowState::Imported;
    // The original is deleted only after the cart is written. A failed delete only adds a reason;
    // the row stays Imported.
    if (m_options.deleteOriginal)
        deleteOriginal(row, report);
    if (m_listener.rowImported)
        m_listener.rowImported(row.key);
    return Step::Next;
}

ImportRun::Step ImportRun::refusedRow(const SummaryRow& row, RowReport& report, const QString& reason)
{
    // Refusals move on to the next row, unlike endedRun, which stops the run.
    addResult(QStringLiteral("Importing '") + row.source + QStringLiteral("'..."));
    appendResult(QStringLiteral("Failed! - ") + reason);
    report.state = RowState::Failed;
    report.reason = reason;
    return Step::Next;
}

ImportRun::Step ImportRun::endedRun(RowReport& report, const QString& reason)
{
    appendResult(QStringLiteral("Failed!"));
    report.state = RowState::Failed;
    report.reason = reason;
    return Step::EndRun;
}

bool ImportRun::mayConvertAhead(qsizetype index) const
{
    const SummaryRow& row = m_rows[index];
    // Rows that importRow would refuse, or would send to another path, are not converted ahead.
    if (row.cart <= 0 || !row.problem.isEmpty() || !isAudioExtension(QFileInfo(row.source).suffix().toLower()))
        return false;
    // A cart an earlier row goes into, or one in use, is not converted for.
    for (qsizetype i = 0; i < index; ++i)
        if (m_rows[i].cart == row.cart)
            return false;
    // With overwrite any cart qualifies; otherwise only a cart with no audio, shown by a duration
    // below 0.
    return m_options.overwrite || m_store.duration(row.cart) < 0;
}

int ImportRun::runningConversions() const
{
    return int(std::count_if(m_conversions.cbegin(), m_conversions.cend(), [](const std::unique_ptr<Conversion>& c) {
        // A conversion counts as running from preparation until its row takes it or it is dropped,
        // whether or not its worker has already finished.
        return c && c->needed && !c->taken;
    }));
}

void ImportRun::prepareConversion(qsizetype index)
{
    // Each row is prepared once, so a row converted ahead is reused when its turn comes.
    if (m_conversions[size_t(index)])
        return;
    auto conversion = std::make_unique<Conversion>();
    const SummaryRow& row = m_rows[index];
    qint64 samples = 0;
    // Read here, on the calling thread: the codec libraries are loaded before any worker runs.
    const std::optional<AudioFormatNCT> source = MultimediaNCTAdditions::GetAudioFileFormatNCT(row.source, samples);
    // An unreadable source gets a ready failed result, so convert() reports it the same way as a
    // failed copy.
    if (!source) {
        conversion->needed = true;
        conversion->error = cCopyAudioFileNCT::errorDescription(cCopyAudioFileNCT::SourceNotOpened);
        std::promise<int> failed;
        failed.set_value(cCopyAudioFileNCT::SourceNotOpened);
        conversion->result = failed.get_future();
        m_conversions[size_t(index)] = std::move(conversion);
        return;
    }
    // When no conversion is needed, an empty Conversion with needed false still marks the row as
    // prepared.
    if (!mustConvert(*source, m_options)) {
        m_conversions[size_t(index)] = std::move(conversion);
        return;
    }
    conversion->needed = true;
    const AudioFormatNCT target = targetFormat(*source, m_options);
    // The converted audio goes into a work file beside the cart's audio; the cart's own file
    // is only replaced once the whole conversion has succeeded.
    conversion->work = m_store.importWorkFile(row.cart, extensionForType(target.FormatType));
    if (conversion->work.isEmpty()) {
        conversion->error = cCopyAudioFileNCT::errorDescription(cCopyAudioFileNCT::DestinationNotCreated);
        std::promise<int> failed;
        failed.set_value(cCopyAudioFileNCT::DestinationNotCreated);
        conversion->result = failed.get_future();
        m_conversions[size_t(index)] = std::move(conversion);
        return;
    }
    // The worker writes through the raw pointer c, so the Conversion must stay alive until its
    // future is ready. dropConversion() waits for it before removing the work file.
    Conversion* c = conversion.get();
    const bool normalise = m_options.normalise;
    const float percent = m_options.normalisePercent;
    const std::optional<double> loudness = m_options.loudness;
    const double ceiling = m_options.truePeakCeiling;
    const QString sourcePath = row.source;
    const QString title = row.title;
    c->result = std::async(std::launch::async, [c, normalise, percent, loudness, ceiling, sourcePath, title, target] {
        cCopyAudioFileNCT copier;
        if (loudness) {
            copier.LoudnessTarget = loudness;
            copier.TruePeakCeiling = ceiling;
        } else if (normalise) {
            copier.Normalise = true;
            copier.setNormalisePercentage(percent);
        }
        copier.CopyDescription = title;
        // The copier's cancel flag is refreshed from c->cancel at each progress report, so a stop
        // takes effect at the worker's next report.
        const auto progress = [c](int value, bool& cancel) {
            c->percent = value;
            cancel = c->cancel;
        };
        copier.ScanAudioStart = [c] { c->phase = 1; };
        copier.AddAudioStart = [c] { c->phase = 2; };
        copier.ScanAudioProgress = progress;
        copier.AddAudioProgress = progress;
        // On failure the worker removes its partial work file itself.
        const int code = copier.CopyAudioFile(sourcePath, c->work, target, -1, -1, false);
        if (code != cCopyAudioFileNCT::NoProblem) {
            c->error = copier.GetLastErrorDescription();
            QFile::remove(c->work);
        }
        // The loudness note is kept even when the copy fails; convert() shows it only on success.
        c->note = copier.LoudnessNote();
        return code;
    });
    m_conversions[size_t(index)] = std::move(conversion);
}

void ImportRun::convertAhead(qsizetype index)
{
    // Example: with 4 jobs, rows up to 8 ahead are looked at, and preparing stops once 4
    // conversions are running.
    const qsizetype lookAhead = 2 * qsizetype(m_jobs);
    for (qsizetype next = index + 1; next < m_rows.size() && next <= index + lookAhead; ++next) {
        if (runningConversions() >= m_jobs || m_stop)
            return;
        if (mayConvertAhead(next))
            prepareConversion(next);
    }
}

bool ImportRun::convert(qsizetype index, QString& converted, RowReport& report)
{
    const SummaryRow& row = m_rows[index];
    prepareConversion(index);
    Conversion& c = *m_conversions[size_t(index)];
    // With no conversion needed, the Conversion is taken at once, freeing its job slot so later
    // rows may start.
    if (!c.needed) {
        c.taken = true;
        convertAhead(index);
        return true;
    }
    // Under Leave the line says "Normalising", otherwise "Converting".
    const QString verb = m_options.format == ImportOptions::Format::Leave ? QStringLiteral("Normalising '")
                                                                          : QStringLiteral("Converting '");
    status(verb + nameOf(row.source) + QStringLiteral("'..."));
    addResult(verb + row.source + QStringLiteral("'..."));
    convertAhead(index);
    // Waits for this row's conversion, showing its progress and letting the window work.
    int shownPhase = 0;
    int shownPercent = -1;
    // Polls every 20 ms so the window keeps working and further rows start as slots free up. A
    // stop only sets cancel and keeps waiting for the worker to return.
    while (c.result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (m_stop)
            c.cancel = true;
        const int phase = c.phase;
        if (phase != shownPhase) {
            if (shownPhase == 1)
                status(QStringLiteral("Finished Scanning '") + row.title + u'\'');
            status((phase == 1 ? QStringLiteral("Scanning '") : QStringLiteral("Processing '")) + row.title +
                   QStringLiteral("'..."));
            shownPhase = phase;
        }
        const int percent = c.percent;
        if (percent != shownPercent && m_listener.currentProgress)
            m_listener.currentProgress(percent);
        shownPercent = percent;
        if (m_listener.yield)
            m_listener.yield();
        convertAhead(index);
    }
    int code = c.result.get();
    c.taken = true;
    // A copy that finished just as stop was pressed is discarded as Cancelled, so no further row
    // is imported after a stop.
    if (code == cCopyAudioFileNCT::NoProblem && m_stop) {
        // Stopped while converting: the row is not imported, whether or not the copy ended first.
        QFile::remove(c.work);
        code = cCopyAudioFileNCT::Cancelled;
        c.error = cCopyAudioFileNCT::errorDescription(code);
    }
    convertAhead(index);
    // A failed conversion returns false, and importRow turns that into EndRun.
    if (code != cCopyAudioFileNCT::NoProblem) {
        appendResult(QStringLiteral("Failed! ") + c.error);
        report.state = RowState::Failed;
        report.reason = c.error;
        return false;
    }
    status(QStringLiteral("Finished Processing '") + row.title + u'\'');
    // A silent file is not made louder: the line says so.
    appendResult(c.note.startsWith(QLatin1String("silent")) ? QStringLiteral("OK - ") + c.note : QStringLiteral("OK"));
    if (!c.note.isEmpty())
        report.reason = QStringLiteral("loudness ") + c.note;
    // The caller imports from the work file, and compares it with the source to learn that the
    // file was converted.
    converted = c.work;
    return true;
}

void ImportRun::dropConversion(Conversion& c)
{
    // Only prepared conversions not yet taken are cancelled; a taken conversion's work file
    // belongs to the import.
    if (!c.needed || c.taken)
        return;
    c.cancel = true;
    // Waiting makes the worker finish with the Conversion before its work file is removed.
    if (c.result.valid())
        c.result.wait();
    c.taken = true;
    if (!c.work.isEmpty())
        QFile::remove(c.work);
}

void ImportRun::dropConversions()
{
    for (std::unique_ptr<Conversion>& c : m_conversions)
        if (c)
            dropConversion(*c);
    m_conversions.clear();
}

bool ImportRun::insideReredurid(const QString& path) const
{
    const QString file = QFileInfo(path).absoluteFilePath();
    const QStringList locations = m_store.audioLocations();
    return std::any_of(locations.cbegin(), locations.cend(), [&](const QString& location) {
        // The trailing slash keeps "/audio2/x.wav" from counting as inside "/audio".
        const QString folder = QDir(location).absolutePath() + u'/';
        return file.startsWith(folder);
    });
}

void ImportRun::deleteOriginal(const SummaryRow& row, RowReport& report)
{
    status(QStringLiteral("Deleting '") + nameOf(row.source) + QStringLiteral("'..."));
    addResult(QStringLiteral("Deleting '") + row.source + QStringLiteral("'..."));
    // A file inside the Reredurid may be a cart's audio now (imported where it lay): it stays.
    if (insideReredurid(row.source)) {
        appendResult(QStringLiteral("Failed! - The file is in the Reredurid and may be a cart's audio"));
        report.reason = QStringLiteral("the original was kept: it is in the Reredurid");
        return;
    }
    QFile file(row.source);
    // A failed delete leaves the row Imported and records why in its reason.
    if (!file.remove()) {
        appendResult(QStringLiteral("Failed! - ") + file.errorString());
        report.reason = QStringLiteral("the original could not be deleted: ") + file.errorString();
        return;
    }
    appendResult(QStringLiteral("OK"));
}
