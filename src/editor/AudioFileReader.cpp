/*
 * Opens the file through the codec decoder, pulls decoded blocks one after another through
 * BlockDecoder until it reports none left, and builds a version at the file's own rate and channel
 * count. It then hands that version to AudioProcessing::convertedTo to reach the requested format.
 * Decoder failures fill 'error' from the decoder's text, while a stop answers null with 'error'
 * left alone.
 */
#include "editor/AudioFileReader.h"

#include "components/AudioDecoder.h"
#include "editor/AudioProcessing.h"
#include "editor/BlockDecoder.h"

#include <algorithm>
#include <vector>

namespace AudioFileReader {

bool isAudio(const QString& path, QString& error)
{
    AudioCodec::Decoder decoder;
    if (decoder.open(path))
        return true;
    error = decoder.errorText();
    return false;
}

AudioVersion read(const QString& path, int sampleRate, int channels, ProcessControl& control, QString& error)
{
    AudioCodec::Decoder decoder;
    if (!decoder.open(path)) {
        error = decoder.errorText();
        return {};
    }
    // Decoded as it is, at its own precision, and converted as the editor converts clips (mono goes to each channel
    // at its own level).
    const int fileChannels = decoder.outputChannels(), fileRate = decoder.outputRate();
    // The header's length may be zero, so at least 1 keeps the progress total above zero. The min
    // at the progress call caps what is reported when the header undercounts: with a header of 0
    // and 5000 frames decoded, it reports progress(1, 1).
    const qint64 expected = std::max<qint64>(1, decoder.info().lengthFrames);
    BlockDecoder reader(decoder);
    std::vector<AudioBlockPtr> blocks;
    qint64 decoded = 0;
    for (;;) {
        if (!control.progress(std::min(decoded, expected), expected))
            return {};
        AudioBlockPtr block;
        // A negative count is a decoding failure, zero is the end of the file, and a positive
        // count is the frames in 'block'.
        const int got = reader.read(block);
        if (got < 0) {
            error = decoder.errorText();
            return {};
        }
        if (got == 0)
            break;
        blocks.push_back(std::move(block));
        decoded += got;
    }
    // The answer is whatever convertedTo gives, so a stop or failure while converting also comes
    // back null.
    return AudioProcessing::convertedTo(AudioVersion::fromBlocks(fileRate, fileChannels, std::move(blocks)), sampleRate,
                                        channels, control, error);
}

}  // namespace AudioFileReader
