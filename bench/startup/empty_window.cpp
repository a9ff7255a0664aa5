// The reference for the manager's start-up: the bare start of a Qt Widgets program that
// shows one empty main window of the manager's size and quits once it is exposed.
#include "QuitWhenShown.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Empty Window"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Empty Window"));
    window.resize(1024, 720);
    window.show();
    bench::quitWhenShown(window);
    return QApplication::exec();
}
