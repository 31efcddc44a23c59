// The floor of start-up for the Windows build: a bare Qt window of the
// program's size and title, built the same way (static Qt, MinGW), shown
// and nothing more (bench/windows/wine_startup.py). With --text it also
// shows one line of text, so that the fonts are set up as for any window
// with words in it.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Tessaline");
    window.setFixedSize(198, 190);
    if (app.arguments().contains("--text"))
        (new QLabel("Canal Vélocité Octave", &window))->move(4, 4);
    window.show();
    return app.exec();
}
