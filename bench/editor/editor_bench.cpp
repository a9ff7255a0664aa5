// The cart editor's audio document and waveform on a long file.
//
//   editor_bench open FILE   opens and decodes the whole file, then exits (timed by hyperfine
//                            against ffmpeg decoding the same file); prints the peak memory
//                            the document added, as a multiple of its samples' bytes
//   editor_bench draw FILE   opens the file, then times the waveform control's redraw into
//                            an offscreen image at several zooms
#include "editor/AudioDocument.h"
#include "components/audio/AudioOutput.h"
#include "editor/ui/ctlEditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A field of /proc/self/status in kB (VmHWM: the peak resident size, VmRSS: the current one).
qint64 statusKb(const char* field)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong();
    return -1;
}

int openOnly(const QString& file)
{
    const qint64 before = statusKb("VmRSS");
    AudioDocument doc;
    if (!doc.open(file) || !doc.waitForLoaded(600000)) {
        std::fprintf(stderr, "editor_bench: %s\n", qPrintable(doc.errorText()));
        return 1;
    }
    const qint64 peak = statusKb("VmHWM");
    const double samples = double(doc.frames()) * doc.channels() * 4;
    std::printf("frames %lld, channels %d, peak memory added %.1f MB = %.3f x the samples' %.1f MB\n", qint64(doc.frames()),
                doc.channels(), (peak - before) / 1024.0, (peak - before) * 1024.0 / samples, samples / 1048576.0);
    return 0;
}

int draw(const QString& file)
{
    ctlEditor editor;
    editor.resize(1000, 240);
    if (!editor.openFile(file) || !editor.document()->waitForLoaded(600000))
        return 1;
    const qint64 frames = editor.length();
    const int rate = editor.sampleRate();
    QImage image(editor.size(), QImage::Format_RGB32);
    editor.render(&image);  // first paint: fonts and the like
    struct Zoom {
        const char* name;
        double framesPerPixel;
    };
    const Zoom zooms[] = {{"whole file", double(frames) / 1000}, {"1 minute", rate * 60.0 / 1000}, {"1 second", rate / 1000.0}};
    std::printf("%-12s %12s %12s %12s\n", "zoom", "median ms", "max ms", "repaint ms");
    for (const Zoom& z : zooms) {
        editor.setFramesPerPixel(z.framesPerPixel);
        // Each redraw at a new place in the file, so the columns are read from the summary anew.
        std::vector<double> fresh, repaint;
        for (int i = 0; i < 40; ++i) {
            editor.setViewStart(qint64(double(frames) * i / 41));
            QElapsedTimer t;
            t.start();
            editor.render(&image);
            fresh.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            editor.render(&image);
            repaint.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(fresh.begin(), fresh.end());
        std::sort(repaint.begin(), repaint.end());
        std::printf("%-12s %12.2f %12.2f %12.2f\n", z.name, fresh[fresh.size() / 2], fresh.back(), repaint[repaint.size() / 2]);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (qstrcmp(argv[1], "open") != 0 && qstrcmp(argv[1], "draw") != 0)) {
        std::fprintf(stderr, "Usage: editor_bench open|draw FILE\n");
        return 2;
    }
    qputenv("HAVREL_AUDIO_OUTPUT", "null");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qstrcmp(argv[1], "open") == 0) {
        QCoreApplication app(argc, argv);
        return openOnly(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    return draw(QString::fromLocal8Bit(argv[2]));
}
