// The floor of start-up for the Windows build: a bare Qt window of the
// program's size and title, built the same way (static Qt, MinGW), shown
// and nothing more (bench/windows/wine_startup.py).
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Tessaline");
    window.setFixedSize(198, 190);
    window.show();
    return app.exec();
}
