// The yardstick for the reader's start-up: the least a Qt Widgets program
// does to show a window, an empty 300 x 300 one, painted once. It exits the
// way the start-up probe does, so that both are measured alike.

#include "probe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(300, 300);
    probe::ExitAfterFirstPaint exitAfterPaint(window);
    window.show();
    return app.exec();
}
