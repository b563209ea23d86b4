// The yardstick of the desktop's start-up: the smallest Qt 6 Widgets program that shows a
// window, built with the same compiler and flags as the program. An argument replaces its
// text (Chinese text, say, which brings in a CJK font as the program's window does).
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(argc > 1 ? QString::fromUtf8(argv[1]) : QStringLiteral("Hello, world"));
    label.setWindowTitle(QStringLiteral("hello"));
    label.resize(320, 120);
    label.show();
    return app.exec();
}
