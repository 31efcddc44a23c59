#include "midi_out/system_output.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    auto output = makeSystemMidiOutput();
    QLabel label(QString("Tessaline : %1 périphérique(s) MIDI").arg(output->DeviceCount()));
    label.show();
    return app.exec();
}
