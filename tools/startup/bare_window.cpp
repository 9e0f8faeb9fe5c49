// The yardstick of the start-up benchmark: a bare Qt window with the main window's
// client size and nothing in it.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(399, 403);
    window.show();
    return QApplication::exec();
}
