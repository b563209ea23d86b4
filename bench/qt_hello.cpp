// The yardstick of the desktop's start-up: the smallest Qt 6 Widgets program that shows a
// window, built with the same compiler and flags as the program.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Hello, world"));
    label.setWindowTitle(QStringLiteral("hello"));
    label.resize(320, 120);
    label.show();
    return app.exec();
}
