#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Windows play through the null device, which keeps time like a sound card: a test
    // never depends on (or sounds through) the machine's audio.
    qputenv("HAVREL_AUDIO_OUTPUT", "null");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
