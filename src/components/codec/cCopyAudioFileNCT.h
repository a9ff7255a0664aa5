#pragma once

#include "components/MultimediaNCTAdditions.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace AudioCodec {
class Decoder;
class Encoder;
struct EncoderSettings;
}  // namespace AudioCodec

struct StationAudioFormat;

// The station's format for the Reredurid as the converter takes it: MPEG layer 2 and 3 tags
// become MP2 and MP3 files, every other tag a WAV file of that tag.
AudioFormatNCT converterFormat(const StationAudioFormat& format);

// The writer's settings for a destination format whose rate and channels are settled, or
// the cCopyAudioFileNCT code that refuses the format.
int encoderSettingsFor(const AudioFormatNCT& format, AudioCodec::EncoderSettings& settings);

// Copies and converts audio files into one destination file: cuts a range out of each
// source, normalises, trims leading quiet ("auto-top"), joins sources with the end of one
// mixed into the start of the next, and copies tags. Streams block by block. Each operation
// sets LastErrorCode and returns it; nothing is thrown.
class LoudnessMeter;

class cCopyAudioFileNCT {
public:
    // LastErrorCode values.
    enum : int {
        NoProblem = 0,
        InvalidSource = -1,
        InvalidDestination = -2,
        InvalidSampleRate = -3,
        InvalidChannels = -4,
        SourceNotOpened = -5,
        InvalidStartPosition = -6,
        InvalidEndPosition = -7,
        StartAfterEnd = -8,
        CompressorNotLoaded = -9,
        DestinationNotCreated = -10,
        NoDestinationFormat = -11,
        InvalidFormatType = -12,
        InvalidRetain = -13,
        Cancelled = -14,
        InaudibleNormalise = -15,
        LoudnessNotMeasured = -16,
    };

    // The end of each source held back to be mixed into the start of the next one.
    static constexpr double HeldBackTailSeconds = 0.05;

    cCopyAudioFileNCT();
    ~cCopyAudioFileNCT();
    cCopyAudioFileNCT(const cCopyAudioFileNCT&) = delete;
    cCopyAudioFileNCT& operator=(const cCopyAudioFileNCT&) = delete;

    QString SourceFilename() const { return m_sourceFilename; }
    QString DestFileName() const { return m_destFileName; }
    QString CopyDescription;
    bool Normalise = false;
    float NormalisePercentage() const { return m_normalisePercentage; }
    void setNormalisePercentage(float value);  // limited to 0.00001 .. 500
    // Loudness normalisation, in place of the peak's: the integrated loudness (LUFS) the audio
    // is brought to, measured in the scan pass, with the gain capped so that the true peak
    // stays at or below TruePeakCeiling (dBTP). Silent audio is left as it is; LoudnessNote()
    // then says so.
    std::optional<double> LoudnessTarget;
    double TruePeakCeiling = -1.0;
    QString LoudnessNote() const { return m_loudnessNote; }
    bool AutoTop = false;
    float AutoTopThreshold() const { return m_autoTopThreshold; }
    void setAutoTopThreshold(float value);  // limited to 0.00001 .. 100
    float MixVolume() const { return m_mixVolume; }
    void setMixVolume(float value);  // limited to 0.00001 .. 100
    int LastErrorCode() const { return m_lastErrorCode; }
    float DestinationDuration() const { return float(m_destinationDuration); }

    int CreateDestinationFile(const QString& DestFileName, const std::optional<AudioFormatNCT>& Format);
    // Positions in seconds, -1 for the start and the end; RetainSeconds <= 0 keeps all the range.
    int AddFile(const QString& SourceFile, float StartPosition = -1, float EndPosition = -1, float RetainSeconds = 0);
    // Writes what is held back, closes the destination and gives it its name (replacing a file
    // of that name in one step). NoProblem, or DestinationNotCreated when any of it could not
    // be written (a full disk): the file of that name is then left as it was.
    int FinishDestAudioFile();
    // Drops the unfinished destination; a file of that name is left as it was.
    void AbandonDestAudioFile();
    // An empty Format copies to the source's own format.
    int CopyAudioFile(const QString& SourceFile, const QString& DestFile, std::optional<AudioFormatNCT> Format,
                      float StartPosition = -1, float EndPosition = -1, bool CopyTags = false);
    QString GetLastErrorDescription() const;
    static QString errorDescription(int code);

    // Events. Percent runs 0 to 100; a handler sets Cancel to stop the copy (code -14).
    std::function<void()> ScanAudioStart;
    std::function<void(int Percent, bool& Cancel)> ScanAudioProgress;
    std::function<void()> ScanAudioEnd;
    std::function<void()> AddAudioStart;
    std::function<void(int Percent, bool& Cancel)> AddAudioProgress;
    std::function<void()> AddAudioEnd;

    static bool isValidSampleRate(int rate);

    // What a destination format leaves open (a rate or channel count of 0 or less) taken
    // from the source: more than two channels are mixed down to stereo, and a rate or channel
    // count the format's encoder cannot take becomes the nearest one it can. What the format
    // gives is kept, so that CreateDestinationFile refuses it if it must.
    static AudioFormatNCT fillOpenRateAndChannels(AudioFormatNCT format, const AudioFormatNCT& source);

private:
    struct Source;
    int setResult(int code);
    int checkNormalise() const;
    int openSource(const QString& path, Source& source);
    int copyRange(Source& source, float start, float end, float retainSeconds);
    // The gain that brings the measured audio to LoudnessTarget within TruePeakCeiling.
    double loudnessGain(const LoudnessMeter& meter);
    bool writeFrames(const int16_t* frames, int count);

    QString m_loudnessNote;
    QString m_sourceFilename;
    QString m_destFileName;
    float m_normalisePercentage = 0;
    float m_autoTopThreshold = 0;
    float m_mixVolume = 75;
    int m_lastErrorCode = 0;
    double m_destinationDuration = 0;
    std::unique_ptr<AudioCodec::Encoder> m_writer;
    std::vector<int16_t> m_tail;  // interleaved frames held back from the previous source
    size_t m_tailFrames = 0;
};
