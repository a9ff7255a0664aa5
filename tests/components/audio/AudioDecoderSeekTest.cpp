#include "EncodedAudio.h"
#include "components/AudioDecoder.h"
#include "support/TestEnvironment.h"

#include <cstdlib>

namespace {

class AudioDecoderSeekTest : public HavrelTest {
protected:
    // Every frame of a file, decoded from the start.
    static std::vector<int16_t> decodeAll(const QString& file, int& channels)
    {
        AudioCodec::Decoder decoder;
        EXPECT_TRUE(decoder.open(file)) << decoder.errorText().toStdString();
        channels = decoder.outputChannels();
        std::vector<int16_t> all;
        std::vector<int16_t> block(size_t(4096 * channels));
        while (int got = decoder.read(block.data(), 4096)) {
            if (got < 0)
                break;
            all.insert(all.end(), block.begin(), block.begin() + got * channels);
        }
        return all;
    }
};

// The largest difference between 'frames' frames read after seeking to 'from' and the same
// frames of a decode from the start; -1 when fewer frames came.
int difference(AudioCodec::Decoder& decoder, const std::vector<int16_t>& all, int channels, qint64 from, int frames)
{
    std::vector<int16_t> got(size_t(frames * channels));
    int read = 0;
    while (read < frames) {
        const int n = decoder.read(got.data() + read * channels, frames - read);
        if (n <= 0)
            return -1;
        read += n;
    }
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i)
        worst = std::max(worst, std::abs(int(got[i]) - int(all[size_t(from * channels) + i])));
    return worst;
}

TEST_F(AudioDecoderSeekTest, ASeekLandsOnTheFrameADecodeFromTheStartGives)
{
    const int rate = 48000;
    for (const encoded::Format& format : encoded::formats()) {
        SCOPED_TRACE(format.name);
        if (!AudioCodec::Encoder::encoderPresent(format.encoder)) {
            ADD_FAILURE() << "no encoder " << format.encoder;
            continue;
        }
        const QString file = path(QString("sweep.") + format.extension);
        QString error;
        ASSERT_TRUE(encoded::write(file, format, rate, 2, encoded::sweep(3 * rate, rate, 2), error)) << error.toStdString();
        int channels = 0;
        const std::vector<int16_t> all = decodeAll(file, channels);
        const qint64 total = qint64(all.size()) / channels;
        ASSERT_GT(total, 2 * rate);

        AudioCodec::Decoder decoder;
        ASSERT_TRUE(decoder.open(file));
        // Forwards, backwards, on and beside the codecs' frame edges, to the very start.
        const qint64 targets[] = {rate + 7, 1151, 1152, 2 * rate + 577, 5, 0, total - 1000, rate / 2};
        for (const qint64 target : targets) {
            SCOPED_TRACE(target);
            ASSERT_TRUE(decoder.seek(target)) << decoder.errorText().toStdString();
            EXPECT_LE(difference(decoder, all, channels, target, 1000), 2);
        }
        // Past the end: nothing more to read, and a seek back still works.
        ASSERT_TRUE(decoder.seek(total + 100));
        int16_t spare[64];
        EXPECT_EQ(decoder.read(spare, 32), 0);
        ASSERT_TRUE(decoder.seek(300));
        EXPECT_LE(difference(decoder, all, channels, 300, 500), 2);
    }
}

}  // namespace
