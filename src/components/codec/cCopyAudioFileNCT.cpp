/*
 * Converts, trims, normalises and joins audio files into one destination. CreateDestinationFile
 * opens an AudioCodec::Encoder held in m_writer. Each AddFile, or the single pass CopyAudioFile
 * makes, decodes a range of a source converted to the writer's rate and channels. It may first
 * scan the range for its peak or loudness, then applies gain, auto-top and the tail mix, and
 * writes. FinishDestAudioFile writes the held-back tail and finishes the file;
 * AbandonDestAudioFile discards it. m_tail carries the end of each source into the start of the
 * next.
 */
#include "components/codec/cCopyAudioFileNCT.h"

#include "core/DiagnosticLog.h"
#include "core/TempFile.h"
#include "components/FileUtility.h"
#include "components/AudioDecoder.h"
#include "components/AudioEncoder.h"
#include "components/codec/AudioCodecTags.h"
#include "components/codec/CreateAudioFile.h"
#include "components/codec/LoudnessMeter.h"
#include "components/codec/WavFormatTags.h"
#include "components/StationAudioFormat.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>

using brGeneral::WriteDebugLine;

namespace {

// Frames per decoder read and per progress step; block buffers hold this many frames times the
// channel count.
constexpr int kBlockFrames = 8192;
// The IMA ADPCM WAV format tag (0x11), which CreateDestinationFile probes before opening.
constexpr unsigned kImaAdpcmTag = 17;
// The only rates CreateDestinationFile accepts and the rates fillOpenRateAndChannels tries.
constexpr std::array kValidRates = {8000, 11025, 22050, 32000, 33075, 44100, 48000, 96000};

int16_t clip16(double v)
{
    // Rounds to nearest and saturates, so gain or mixing past full scale clips rather than wraps;
    // for example, 40000.4 becomes 32767.
    return int16_t(std::clamp(std::lround(v), -32768L, 32767L));
}

// Reads and drops 'frames' frames; false when the source ends first or fails.
bool skipFrames(AudioCodec::Decoder& reader, qint64 frames, std::vector<int16_t>& scratch)
{
    // Decoding and discarding is how a start position is reached; each read asks for at most one
    // block.
    const int ch = reader.outputChannels();
    scratch.resize(size_t(kBlockFrames) * ch);
    while (frames > 0) {
        const int got = reader.read(scratch.data(), int(std::min<qint64>(frames, kBlockFrames)));
        if (got <= 0)
            return got == 0;
        frames -= got;
    }
    return true;
}

// Whether the format's encoder takes its rate, channel count and bit rate.
bool encoderTakes(const AudioFormatNCT& format)
{
    AudioCodec::EncoderSettings settings;
    // Builds the settings CreateDestinationFile would use, then asks the encoder whether it takes
    // them, without opening a file.
    return encoderSettingsFor(format, settings) == cCopyAudioFileNCT::NoProblem
           && AudioCodec::Encoder::canEncode(settings.encoder, settings.sampleRate, settings.channels, settings.bitRate);
}

// Our rates, the nearest to 'rate' first. Rates are compared by their ratio, as the ear and
// the bandwidth go (16000 Hz is nearer 22050 than 11025); of two as near the higher comes
// first, as it loses nothing.
std::vector<int> ratesNearestFirst(int rate)
{
    std::vector<int> rates(kValidRates.begin(), kValidRates.end());
    // A rate below 1 counts as 1, so the logarithm stays finite.
    const double from = std::max(rate, 1);
    // Distance is |ln(r/rate)|. For 16000 Hz, 22050 gives about 0.32 and 11025 about 0.37, so
    // 22050 sorts first.
    auto distance = [from](int r) { return std::abs(std::log(r / from)); };
    std::sort(rates.begin(), rates.end(), [&](int a, int b) {
        const double da = distance(a);
        const double db = distance(b);
        return da != db ? da < db : a > b;
    });
    return rates;
}

// Adds interleaved 16-bit frames to the meter, which takes float ones; 'scratch' holds them
// converted.
bool measure(LoudnessMeter& meter, const int16_t* frames, size_t count, std::vector<float>& scratch)
{
    // count is frames; the meter's channel count must match the interleaving of 'frames', since it
    // sets how many samples are converted.
    const size_t samples = count * size_t(meter.channels());
    scratch.resize(samples);
    // Dividing by 32768 maps -32768 to exactly -1.0, full scale for the meter.
    std::transform(frames, frames + samples, scratch.begin(), [](int16_t v) { return float(v) / 32768.0f; });
    return meter.add(scratch.data(), count);
}

// Tells a progress handler (if any) the percentage; true when it asks to cancel.
bool cancelledAt(const std::function<void(int, bool&)>& progress, int percent)
{
    bool cancel = false;
    if (progress)
        progress(percent, cancel);
    return cancel;
}

}  // namespace

// Maps a station's format to the converter's. MPEG tags 0x50 and 0x55 become the MP2 or MP3 type
// with a kbit/s rate; every other tag becomes the WAV type, keeping its tag and bits per sample.
AudioFormatNCT converterFormat(const StationAudioFormat& station)
{
    constexpr int kTagMpeg = 0x50;
    constexpr int kTagMpegLayer3 = 0x55;
    AudioFormatNCT format;
    format.SampleRate = station.SampleRate;
    format.Channels = station.Channels;
    // For MPEG, a station rate of 128000 becomes 128, while a value already below 1000, such as
    // 128, is kept as it is.
    if (station.FormatTag == kTagMpeg || station.FormatTag == kTagMpegLayer3) {
        format.FormatType = station.FormatTag == kTagMpeg ? AudioFormatNCT::TypeMp2 : AudioFormatNCT::TypeMp3;
        // The station keeps bits per second, the converter kbit/s.
        format.BitRate = station.BitRate >= 1000 ? station.BitRate / 1000 : station.BitRate;
    } else {
        format.FormatType = AudioFormatNCT::TypeWav;
        format.FormatTag = station.FormatTag;
        format.BitsPerSample = station.BitsPerSample;
    }
    return format;
}

// Fills settings from a converter format. It answers NoProblem, DestinationNotCreated when a WAV
// tag has no present encoder, or InvalidFormatType for an unknown type. BitRate is read as kbit/s
// and multiplied by 1000; a negative value counts as 0.
int encoderSettingsFor(const AudioFormatNCT& format, AudioCodec::EncoderSettings& settings)
{
    settings = AudioCodec::EncoderSettings{};
    settings.sampleRate = format.SampleRate;
    settings.channels = format.Channels;
    settings.bitRate = qint64(std::max(format.BitRate, 0)) * 1000;
    switch (format.FormatType) {
    case AudioFormatNCT::TypeWav: {
        // A tag of 0 or below means PCM, tag 1.
        const unsigned tag = format.FormatTag > 0 ? unsigned(format.FormatTag) : 1u;
        const WavFormatTags::TagInfo info = WavFormatTags::find(tag);
        if (info.tag == 0)
            return cCopyAudioFileNCT::DestinationNotCreated;
        settings.container = "wav";
        settings.formatTag = tag;
        // PCM picks its encoder from bits per sample: 24 gives pcm_s24le, and anything not listed
        // gives 16-bit.
        settings.encoder = tag == 1 ? WavFormatTags::pcmEncoder(format.BitsPerSample) : info.encoder;
        if (info.encoder == "g726") {
            int bits = format.BitsPerSample;
            // Without bits per sample, the code size comes from the kbit/s rate: 40 kbit/s at 8000
            // Hz gives 40000 / 8000 = 5 bits.
            if (bits <= 0 && format.BitRate > 0)
                bits = int(std::lround(format.BitRate * 1000.0 / format.SampleRate));
            // Tag 0x14 takes only 3 or 5 bits. Any other size falls back to the tag's own 3, so 4
            // bits at 8000 Hz gives 24000.
            settings.bitRate = WavFormatTags::g72xBitRate(info, format.SampleRate, bits);
        }
        return cCopyAudioFileNCT::NoProblem;
    }
    case AudioFormatNCT::TypeMp3:
        settings.container = "mp3";
        settings.encoder = "libmp3lame";
        return cCopyAudioFileNCT::NoProblem;
    case AudioFormatNCT::TypeOggVorbis:
        settings.container = "ogg";
        settings.encoder = "libvorbis";
        return cCopyAudioFileNCT::NoProblem;
    case AudioFormatNCT::TypeMp2:
        settings.container = "mp2";
        settings.encoder = "mp2";
        return cCopyAudioFileNCT::NoProblem;
    case AudioFormatNCT::TypeWma:
        settings.container = "asf";
        settings.encoder = "wmav2";
        // WMA is the one type given a default bit rate, 128 kbit/s, when none is set.
        if (settings.bitRate <= 0)
            settings.bitRate = 128000;
        return cCopyAudioFileNCT::NoProblem;
    default:
        return cCopyAudioFileNCT::InvalidFormatType;
    }
}

// One opened source: its decoder, the format read from it, and its length as reported when opened.
// copyRange may replace the decoder and length with counted ones.
struct cCopyAudioFileNCT::Source {
    std::unique_ptr<AudioCodec::Decoder> reader;
    AudioFormatNCT format;
    double duration = 0;  // seconds
    qint64 samples = 0;   // frames at the source's rate
    QString path;
};

cCopyAudioFileNCT::cCopyAudioFileNCT() = default;

// An unfinished destination is discarded, not finished, when the object is destroyed.
cCopyAudioFileNCT::~cCopyAudioFileNCT()
{
    if (m_writer)
        AbandonDestAudioFile();
}

// The lower clamp keeps a gain computed from the percentage above zero. Values above 100 push
// peaks past full scale, where clip16 saturates them.
void cCopyAudioFileNCT::setNormalisePercentage(float value) { m_normalisePercentage = std::clamp(value, 0.00001f, 500.0f); }
void cCopyAudioFileNCT::setAutoTopThreshold(float value) { m_autoTopThreshold = std::clamp(value, 0.00001f, 100.0f); }
void cCopyAudioFileNCT::setMixVolume(float value) { m_mixVolume = std::clamp(value, 0.00001f, 100.0f); }

bool cCopyAudioFileNCT::isValidSampleRate(int rate)
{
    return std::find(kValidRates.begin(), kValidRates.end(), rate) != kValidRates.end();
}

// Fills a rate or channel count of 0 or below from the source, then checks that the encoder takes
// the result. When neither was open, the format comes back as given. Otherwise it tries channel
// counts from the current one downward, reaching 1 only when channels were open. For each count it
// tries rates nearest the source's first, or only the given rate when the rate was set. The first
// pair the encoder takes wins; if none does, the filled format is returned.
AudioFormatNCT cCopyAudioFileNCT::fillOpenRateAndChannels(AudioFormatNCT format, const AudioFormatNCT& source)
{
    const bool rateOpen = format.SampleRate <= 0;
    const bool channelsOpen = format.Channels <= 0;
    if (rateOpen)
        format.SampleRate = source.SampleRate;
    // Open channels take the source's count, limited to mono or stereo; a 6-channel source gives
    // 2.
    if (channelsOpen)
        format.Channels = std::clamp(source.Channels, 1, 2);
    // A filled rate outside kValidRates, such as 16000, goes on to the search even when the
    // encoder would take it.
    if ((!rateOpen && !channelsOpen) || (isValidSampleRate(format.SampleRate) && encoderTakes(format)))
        return format;
    const std::vector<int> rates = rateOpen ? ratesNearestFirst(source.SampleRate) : std::vector<int>{format.SampleRate};
    const int fewestChannels = channelsOpen ? 1 : format.Channels;
    for (int channels = format.Channels; channels >= fewestChannels; --channels) {
        for (const int rate : rates) {
            AudioFormatNCT candidate = format;
            candidate.SampleRate = rate;
            candidate.Channels = channels;
            if (encoderTakes(candidate)) {
                WriteDebugLine(QString("The destination takes %1 Hz, %2 channel(s) for a source of %3 Hz, %4 channel(s)")
                                   .arg(rate).arg(channels).arg(source.SampleRate).arg(source.Channels));
                return candidate;
            }
        }
    }
    return format;
}

QString cCopyAudioFileNCT::errorDescription(int code)
{
    switch (code) {
    case NoProblem: return "No problem";
    case InvalidSource: return "The source file was invalid";
    case InvalidDestination: return "The destination file was invalid";
    case InvalidSampleRate: return "The sample rate was invalid";
    case InvalidChannels: return "The number of channels was invalid";
    case SourceNotOpened: return "The source file could not be opened";
    case InvalidStartPosition: return "The Start Position in the source file was invalid";
    case InvalidEndPosition: return "The End Position in the source file was invalid";
    case StartAfterEnd: return "The Start Position was after the End Position";
    case CompressorNotLoaded: return "VelvetCompress could not load";
    case DestinationNotCreated: return "The destination file could not be created";
    case NoDestinationFormat: return "No Destination Audio Format was supplied";
    case InvalidFormatType: return "The Destination Audio Format Type was invalid";
    case InvalidRetain: return "The amount of audio to retain was invalid";
    case Cancelled: return "The copy was cancelled";
    case InaudibleNormalise: return "The Normalise Percentage was not given or too low to be heard";
    case LoudnessNotMeasured: return "The loudness of the audio could not be measured";
    default: return "Unknown problem, the code was " + QString::number(code);
    }
}

QString cCopyAudioFileNCT::GetLastErrorDescription() const { return errorDescription(m_lastErrorCode); }

// Records the code for GetLastErrorDescription and logs its text unless it is NoProblem. It
// returns the code so callers can return it directly.
int cCopyAudioFileNCT::setResult(int code)
{
    m_lastErrorCode = code;
    if (code != NoProblem)
        WriteDebugLine("cCopyAudioFileNCT: " + errorDescription(code));
    return code;
}

// A target peak below one step of 16-bit audio (NormalisePercentage is 0 until it is
// given) would write a silent file.
int cCopyAudioFileNCT::checkNormalise() const
{
    // One 16-bit step as a percentage of full scale, about 0.00305%.
    constexpr float kOneStepPercent = 100.0f / 32767.0f;
    return Normalise && m_normalisePercentage < kOneStepPercent ? InaudibleNormalise : NoProblem;
}

// Checks the name and format, drops any destination still open, and opens a new encoder. Only when
// that succeeds does it set m_writer and reset the tail, the duration and the name. If opening
// fails, no destination is left open.
int cCopyAudioFileNCT::CreateDestinationFile(const QString& DestFileName, const std::optional<AudioFormatNCT>& Format)
{
    WriteDebugLine("Start CreateDestinationFile " + DestFileName);
    if (DestFileName.isEmpty())
        return setResult(InvalidDestination);
    if (!Format)
        return setResult(NoDestinationFormat);
    const AudioFormatNCT& format = *Format;
    // A FormatType of 0 or below counts as no type.
    if (format.FormatType <= 0)
        return setResult(InvalidFormatType);
    if (!isValidSampleRate(format.SampleRate))
        return setResult(InvalidSampleRate);
    if (format.Channels != 1 && format.Channels != 2)
        return setResult(InvalidChannels);
    // Starting a new destination discards an unfinished one instead of finishing it.
    if (m_writer)
        AbandonDestAudioFile();
    // A file of that name is left alone: the writer works under a name of its own beside it
    // and puts the new file in its place only once it is complete. So a source may be the
    // destination too, and a copy that fails keeps what was there.

    AudioCodec::EncoderSettings settings;
    const int refused = encoderSettingsFor(format, settings);
    if (refused != NoProblem) {
        WriteDebugLine("CreateDestinationFile: no encoder for format type " + QString::number(format.FormatType)
                       + ", WAV format tag " + QString::number(format.FormatTag));
        return setResult(refused);
    }
    if (format.FormatType == AudioFormatNCT::TypeWav && settings.formatTag == kImaAdpcmTag) {
        // The IMA format is settled by writing an empty file of that tag first: a rate or
        // channel count the encoder cannot take leaves no file.
        const QString probe = brGeneral::GetTempFile(QString(), "WAV");
        // CreateAudioFile refuses IMA at a rate or channel count its encoder cannot take. The
        // temporary probe is removed whether or not it was written.
        const bool created = !probe.isEmpty() && MultimediaAPI::CreateAudioFile(probe, format.SampleRate, qint16(format.Channels), quint16(kImaAdpcmTag));
        if (!probe.isEmpty())
            QFile::remove(probe);
        if (!created)
            return setResult(DestinationNotCreated);
    }

    auto writer = std::make_unique<AudioCodec::Encoder>();
    if (!writer->open(DestFileName, settings)) {
        WriteDebugLine("CreateDestinationFile: " + writer->errorText());
        return setResult(DestinationNotCreated);
    }
    m_writer = std::move(writer);
    m_tail.clear();
    m_tailFrames = 0;
    m_destinationDuration = 0;
    m_destFileName = DestFileName;
    WriteDebugLine("Finish CreateDestinationFile");
    return setResult(NoProblem);
}

int cCopyAudioFileNCT::openSource(const QString& path, Source& source)
{
    if (FileUtility::fileLength(path) <= 0)
        return SourceNotOpened;
    source.reader = std::make_unique<AudioCodec::Decoder>();
    if (!source.reader->open(path, QFileInfo(path).suffix().toUpper() == "WMA")) {
        WriteDebugLine("Opening the source failed: " + source.reader->errorText());
        source.reader.reset();
        return SourceNotOpened;
    }
    source.format = MultimediaNCTAdditions::formatFromSource(path, source.reader->info());
    source.samples = source.reader->info().lengthFrames;
    source.duration = source.reader->info().durationMs / 1000.0;
    source.path = path;
    return NoProblem;
}

// m_destinationDuration counts seconds at the writer's rate; 8192 frames at 44100 Hz add about
// 0.186 s.
bool cCopyAudioFileNCT::writeFrames(const int16_t* frames, int count)
{
    if (count <= 0)
        return true;
    if (!m_writer->write(frames, count)) {
        WriteDebugLine("Writing the destination failed: " + m_writer->errorText());
        return false;
    }
    m_destinationDuration += double(count) / m_writer->settings().sampleRate;
    return true;
}

// Turns the meter's dB gain into a linear factor, 10^(dB/20), so 6 dB gives about 1.995; silence
// gives 1. It also keeps a note for the log. LoudnessTarget must hold a value, which copyRange
// ensures by calling this only then.
double cCopyAudioFileNCT::loudnessGain(const LoudnessMeter& meter)
{
    const std::optional<LoudnessMeter::Gain> gain = meter.gainTo(*LoudnessTarget, TruePeakCeiling);
    if (!gain) {
        m_loudnessNote = QStringLiteral("silent: left as it is");
        WriteDebugLine("Loudness: silent, no gain");
        return 1.0;
    }
    m_loudnessNote = QStringLiteral("%1 LUFS, gain %2 dB%3")
                         .arg(meter.integratedLoudness(), 0, 'f', 1)
                         .arg(gain->db, 0, 'f', 1)
                         .arg(gain->capped ? QStringLiteral(", capped by the true-peak ceiling") : QString());
    WriteDebugLine("Loudness: " + m_loudnessNote);
    return std::pow(10.0, gain->db / 20.0);
}

// Copies the range from start to end seconds of one source into the open writer, converted to the
// writer's rate and channels; -1 means the file's start or end. With retainSeconds above 0, only
// the last that many seconds of the range are kept. When Normalise or LoudnessTarget is set, a
// first pass with a separate decoder measures the range and sets the gain. The second pass reads
// with source.reader, applies gain, auto-top and the previous tail, and holds back the end as the
// next tail.
int cCopyAudioFileNCT::copyRange(Source& source, float start, float end, float retainSeconds)
{
    if (!source.reader || !source.reader->isOpen())
        return InvalidSource;
    if (!m_writer || !m_writer->isOpen())
        return InvalidDestination;
    if (!std::isfinite(retainSeconds))
        return InvalidRetain;
    if (retainSeconds > 0 && end == -1 && !source.reader->info().exactLength) {
        // Keeping the last seconds needs the true end, which these headers only estimate.
        auto counted = std::make_unique<AudioCodec::Decoder>();
        if (!counted->open(source.path, true))
            return InvalidSource;
        // The counted decoder replaces the source's reader, so the copy pass below reads from it
        // too.
        source.reader = std::move(counted);
        source.samples = source.reader->info().lengthFrames;
        source.duration = source.reader->info().durationMs / 1000.0;
    }
    const int sourceRate = source.reader->info().sampleRate;
    const double total = double(source.samples);
    // Half a sample of slack: a position equal to the duration, given as a single, is valid.
    qint64 startFrame = 0;
    if (start != -1) {
        // !(start >= 0) also rejects NaN. A 10 s source at 44100 Hz has 441000 frames, so start
        // 10.0 gives 441000, which is allowed.
        if (!(start >= 0) || double(start) * sourceRate > total + 0.5)
            return InvalidStartPosition;
        startFrame = std::llround(double(start) * sourceRate);
    }
    qint64 endFrame = -1;  // to the end of the file
    if (end != -1) {
        if (!(end >= 0) || double(end) * sourceRate > total + 0.5)
            return InvalidEndPosition;
        endFrame = std::llround(double(end) * sourceRate);
    }
    // For this check an open end is the source's length; equal positions pass and give an empty
    // range.
    if ((endFrame < 0 ? source.samples : endFrame) < startFrame)
        return StartAfterEnd;

    // From here on everything counts frames of the destination's rate and channels.
    const int rate = m_writer->settings().sampleRate;
    const int ch = m_writer->settings().channels;
    // Source frames convert by the ratio of rates, rounded; frame 22050 at 22050 Hz becomes 44100
    // for a 44100 Hz writer.
    auto toDest = [&](qint64 f) { return qint64(std::llround(double(f) * rate / sourceRate)); };
    const qint64 firstFrame = toDest(startFrame);
    const qint64 lastFrame = endFrame < 0 ? -1 : toDest(endFrame);
    const qint64 rangeFrames = (lastFrame < 0 ? toDest(source.samples) : lastFrame) - firstFrame;
    qint64 skip = 0;
    // Skipping leaves only retainSeconds at the end of the range. A 60 s range at 8000 Hz (480000
    // frames) with 10 s kept skips 400000 frames; a retain longer than the range skips none.
    if (retainSeconds > 0)
        skip = std::clamp<qint64>(rangeFrames - std::llround(double(retainSeconds) * rate), 0, rangeFrames);
    const qint64 readFrom = firstFrame + skip;
    const qint64 toRead = std::max<qint64>(rangeFrames - skip, 1);  // for progress only
    std::vector<int16_t> block(size_t(kBlockFrames) * ch);

    // Reads the range block by block into 'block'; answers frames, 0 at the end, -1 on error.
    auto readBlock = [&](AudioCodec::Decoder& reader, qint64 done) -> int {
        int want = kBlockFrames;
        if (lastFrame >= 0)
            want = int(std::min<qint64>(want, lastFrame - readFrom - done));
        if (want <= 0)
            return 0;
        return reader.read(block.data(), want);
    };

    double gain = 1.0;
    std::optional<LoudnessMeter> meter;
    std::vector<float> measured;  // the block as the meter takes it
    // A meter is built only for a loudness target. It uses the writer's channels and rate, since
    // the scan reads audio already converted to them.
    if (LoudnessTarget && !meter.emplace(ch, rate).isOpen())
        return LoudnessNotMeasured;
    m_loudnessNote.clear();
    if (Normalise || LoudnessTarget) {
        WriteDebugLine("Scanning " + source.path + (LoudnessTarget ? " for its loudness" : " for its peak"));
        if (ScanAudioStart)
            ScanAudioStart();
        // The scan opens its own decoder and leaves source.reader unread for the copy pass.
        AudioCodec::Decoder scanner;
        if (!scanner.open(source.path))
            return InvalidSource;
        scanner.setOutput(rate, ch);
        if (!skipFrames(scanner, readFrom, block))
            return InvalidSource;
        // Resized to one block of the writer's channels after skipFrames sized it from the
        // decoder's output channels.
        block.resize(size_t(kBlockFrames) * ch);
        int peak = 0;
        qint64 done = 0;
        int lastPercent = -1;
        while (true) {
            const int got = readBlock(scanner, done);
            if (got < 0)
                return InvalidSource;
            if (got == 0)
                break;
            // The peak is the largest absolute sample over all channels; -32768 gives 32768, which
            // is capped to 32767 below.
            for (size_t i = 0, n = size_t(got) * ch; i < n; ++i)
                peak = std::max(peak, std::abs(int(block[i])));
            if (meter && !measure(*meter, block.data(), size_t(got), measured))
                return LoudnessNotMeasured;
            done += got;
            // Progress stays at 99 until the loop ends, and the handler is called only when the
            // whole percentage changes.
            const int percent = int(std::min<qint64>(99, done * 100 / toRead));
            if (percent != lastPercent) {
                lastPercent = percent;
                if (cancelledAt(ScanAudioProgress, percent))
                    return Cancelled;
            }
        }
        if (cancelledAt(ScanAudioProgress, 100))
            return Cancelled;
        if (ScanAudioEnd)
            ScanAudioEnd();
        const double peakPercent = std::min(peak, 32767) * 100.0 / 32767.0;
        if (LoudnessTarget) {
            gain = loudnessGain(*meter);
        } else {
            // Peak normalising scales the peak onto the percentage: a peak of 50% with a target of
            // 90% gives gain 1.8. A silent scan (peak 0) keeps gain 1.
            if (peakPercent > 0)
                gain = double(m_normalisePercentage) / peakPercent;
            WriteDebugLine(QString("Peak %1%, gain %2%").arg(peakPercent).arg(gain * 100));
        }
    }

    WriteDebugLine("Adding " + source.path + (CopyDescription.isEmpty() ? QString() : " (" + CopyDescription + ")"));
    if (AddAudioStart)
        AddAudioStart();
    AudioCodec::Decoder& reader = *source.reader;
    // The copy reader gets the same conversion and the same skip to readFrom as the scanner, so
    // both passes see the same frames.
    reader.setOutput(rate, ch);
    if (!skipFrames(reader, readFrom, block))
        return InvalidSource;
    block.resize(size_t(kBlockFrames) * ch);

    // keepFrames frames of each source's end are held back unwritten, to be mixed into the next
    // source or written by FinishDestAudioFile.
    const size_t keepFrames = size_t(std::llround(HeldBackTailSeconds * rate));
    // The factor applies to the sum of tail and new audio: 100 keeps the sum as it is, and 50
    // halves it.
    const double mix = m_mixVolume / 100.0;
    // Auto-top drops leading audio up to the first sample louder than this level; 1% gives 327.
    const int topLevel = int(m_autoTopThreshold / 100.0 * 32767.0);
    bool topping = AutoTop;
    size_t tailPos = 0;  // frames of the previous source's tail mixed in so far
    std::vector<int16_t> hold;  // this source's frames not yet written: the next tail
    hold.reserve((keepFrames + kBlockFrames) * ch);
    qint64 done = 0;
    int lastPercent = -1;
    int result = NoProblem;

    while (true) {
        const int got = readBlock(reader, done);
        if (got < 0) {
            result = InvalidSource;
            break;
        }
        if (got == 0)
            break;
        done += got;
        int16_t* p = block.data();
        size_t n = size_t(got);
        // Gain is applied before auto-top, so the threshold is compared with the scaled samples.
        if (gain != 1.0)
            for (size_t i = 0; i < n * ch; ++i)
                p[i] = clip16(p[i] * gain);
        if (topping) {
            size_t i = 0;
            while (i < n * ch && std::abs(int(p[i])) <= topLevel)
                ++i;
            // A block with no sample above the level is dropped whole. Otherwise the cut falls at
            // the start of the frame that holds the first loud sample, and topping stops for the
            // rest of this source.
            if (i == n * ch) {
                n = 0;
            } else {
                const size_t first = i / ch;
                p += first * ch;
                n -= first;
                topping = false;
            }
        }
        // Mixes the previous tail into the start of this source frame by frame until the tail is
        // used up; a tail longer than a block continues into the next block.
        if (n > 0 && tailPos < m_tailFrames) {
            const size_t m = std::min(n, m_tailFrames - tailPos);
            const int16_t* t = m_tail.data() + tailPos * ch;
            for (size_t i = 0; i < m * ch; ++i)
                p[i] = clip16((double(p[i]) + t[i]) * mix);
            tailPos += m;
        }
        hold.insert(hold.end(), p, p + n * ch);
        const size_t held = hold.size() / ch;
        // Only frames beyond keepFrames are written. With keepFrames 44100 and 52292 frames held,
        // 8192 are written and the last 44100 stay.
        if (held > keepFrames) {
            const size_t out = held - keepFrames;
            if (!writeFrames(hold.data(), int(out))) {
                result = DestinationNotCreated;
                break;
            }
            hold.erase(hold.begin(), hold.begin() + std::ptrdiff_t(out * ch));
        }
        const int percent = int(std::min<qint64>(99, done * 100 / toRead));
        if (percent != lastPercent) {
            lastPercent = percent;
            if (cancelledAt(AddAudioProgress, percent)) {
                result = Cancelled;
                break;
            }
        }
    }

    // What is left of the previous tail (a source shorter than it) follows this source's
    // audio; the end of both is the tail held back for the next source.
    if (tailPos < m_tailFrames)
        hold.insert(hold.end(), m_tail.begin() + std::ptrdiff_t(tailPos * ch), m_tail.begin() + std::ptrdiff_t(m_tailFrames * ch));
    // The tail is replaced even after an error or a cancel, so what was held stays for the next
    // AddFile or FinishDestAudioFile.
    m_tail = std::move(hold);
    m_tailFrames = m_tail.size() / ch;
    if (result != NoProblem)
        return result;

    if (cancelledAt(AddAudioProgress, 100))
        return Cancelled;
    if (AddAudioEnd)
        AddAudioEnd();
    return NoProblem;
}

// Appends one source, or a range of it, to the destination CreateDestinationFile opened; the
// destination stays open for more files. m_sourceFilename names the source during the copy and is
// kept after a failure.
int cCopyAudioFileNCT::AddFile(const QString& SourceFile, float StartPosition, float EndPosition, float RetainSeconds)
{
    WriteDebugLine("Start AddFile " + SourceFile);
    if (SourceFile.isEmpty() || !QFileInfo(SourceFile).isFile())
        return setResult(InvalidSource);
    if (!m_writer)
        return setResult(InvalidDestination);
    if (checkNormalise() != NoProblem)
        return setResult(checkNormalise());
    Source source;
    if (openSource(SourceFile, source) != NoProblem)
        return setResult(SourceNotOpened);
    m_sourceFilename = SourceFile;
    const int result = copyRange(source, StartPosition, EndPosition, RetainSeconds);
    source.reader.reset();
    if (result == NoProblem)
        m_sourceFilename.clear();
    WriteDebugLine("Finish AddFile");
    return setResult(result);
}

// Writes the held-back tail, then finishes the encoder. A failure writing the tail abandons the
// file; a failed finish is logged, and the writer is dropped either way.
int cCopyAudioFileNCT::FinishDestAudioFile()
{
    if (!m_writer)
        return setResult(InvalidDestination);
    WriteDebugLine("Finishing " + m_destFileName);
    const bool tailWritten = writeFrames(m_tail.data(), int(m_tailFrames));
    m_tail.clear();
    m_tailFrames = 0;
    if (!tailWritten) {
        AbandonDestAudioFile();
        return setResult(DestinationNotCreated);
    }
    const bool finished = m_writer->finish();
    if (!finished)
        WriteDebugLine("Finishing the destination failed: " + m_writer->errorText());
    m_writer.reset();
    m_destFileName.clear();
    return setResult(finished ? NoProblem : DestinationNotCreated);
}

// Does nothing when no destination is open. Otherwise it drops the writer, the tail and the name,
// so a later CreateDestinationFile starts from nothing.
void cCopyAudioFileNCT::AbandonDestAudioFile()
{
    if (!m_writer)
        return;
    WriteDebugLine("Abandoning " + m_destFileName);
    // Only the unfinished work file goes; a file the destination's name held is kept.
    m_writer->discard();
    m_writer.reset();
    m_tail.clear();
    m_tailFrames = 0;
    m_destFileName.clear();
}

// Copies one source into a new destination in a single call: create, copy the range, finish, then
// copy the tags. It refuses to run while a join started by CreateDestinationFile is open. A
// failure after the destination is created abandons it.
int cCopyAudioFileNCT::CopyAudioFile(const QString& SourceFile, const QString& DestFile, std::optional<AudioFormatNCT> Format,
                                     float StartPosition, float EndPosition, bool CopyTags)
{
    WriteDebugLine("Start CopyAudioFile " + SourceFile + " to " + DestFile);
    if (SourceFile.isEmpty() || !QFileInfo(SourceFile).isFile())
        return setResult(InvalidSource);
    if (m_writer)
        return setResult(InvalidDestination);  // a join in progress is not ours to end
    if (checkNormalise() != NoProblem)
        return setResult(checkNormalise());
    Source source;
    if (openSource(SourceFile, source) != NoProblem)
        return setResult(SourceNotOpened);
    m_sourceFilename = SourceFile;

    // Without a format the source's own is taken; its rate and channels as far as the
    // encoder takes them.
    AudioFormatNCT format = Format ? *Format : source.format;
    // Without a format, rate and channels are set to 0, so fillOpenRateAndChannels takes them from
    // the source as far as the encoder allows.
    if (!Format) {
        format.SampleRate = 0;
        format.Channels = 0;
    }
    // A WMA destination without codec settings takes the source's bit rate, bits per sample and
    // tag when the source is WMA too.
    if (format.FormatType == AudioFormatNCT::TypeWma && !format.hasCodecSettings()
        && source.format.FormatType == AudioFormatNCT::TypeWma) {
        format.BitRate = source.format.BitRate;
        format.BitsPerSample = source.format.BitsPerSample;
        format.FormatTag = source.format.FormatTag;
    }
    // An open WAV tag keeps a WAV source's tag, or becomes PCM (1) for any other source.
    if (format.FormatType == AudioFormatNCT::TypeWav && format.FormatTag <= 0)
        format.FormatTag = source.format.FormatType == AudioFormatNCT::TypeWav ? source.format.FormatTag : 1;
    format = fillOpenRateAndChannels(format, source.format);

    int result = CreateDestinationFile(DestFile, format);
    if (result != NoProblem) {
        m_sourceFilename.clear();
        return result;
    }
    // A retain of 0 copies the whole range.
    result = copyRange(source, StartPosition, EndPosition, 0);
    source.reader.reset();
    if (result != NoProblem) {
        AbandonDestAudioFile();
        m_sourceFilename.clear();
        return setResult(result);
    }
    // Read before the new file takes the destination's name, which may be the source's.
    AudioCodecTags::Properties tags;
    const bool haveTags = CopyTags && AudioCodecTags::read(SourceFile, tags) && !tags.isEmpty();
    m_sourceFilename.clear();
    if (FinishDestAudioFile() != NoProblem)
        return m_lastErrorCode;
    // Tags are written after the file is finished, and the write's result does not change the
    // answer.
    if (haveTags)
        AudioCodecTags::write(DestFile, tags);
    WriteDebugLine("Finish CopyAudioFile");
    return setResult(NoProblem);
}
