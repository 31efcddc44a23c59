// The floor of the key-to-MIDI path on this stack, for the key latency
// benchmark: a bare Qt window that sends a Note On at each key press and a
// Note Off at each release straight through RtMidi to one JACK port, with
// nothing else in the way. It prints each key it takes ("messages 1",
// "touche enfoncée 38", as the program's own trace), so the benchmark can
// tell where a key went.
//
//   key_reference JACK-PORT      (e.g. "timer:in")

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <rtmidi/RtMidi.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

class ReferenceWindow : public QWidget {
public:
    explicit ReferenceWindow(RtMidiOut& out) : m_out(out)
    {
        setWindowTitle("Reference");
        setFixedSize(198, 190);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override { send(*event, 0x90, 64); }
    void keyReleaseEvent(QKeyEvent* event) override { send(*event, 0x80, 0); }

private:
    void send(const QKeyEvent& event, unsigned char status, unsigned char velocity)
    {
        if (event.isAutoRepeat())
            return;
        // X keycodes 24.. (the letter rows) to notes from middle C.
        const unsigned char note = static_cast<unsigned char>(36 + event.nativeScanCode() % 64);
        const unsigned char bytes[3] = {status, note, velocity};
        m_out.sendMessage(bytes, 3);
        std::printf("messages 1\ntouche %s %u\n", status == 0x90 ? "enfoncée" : "relâchée",
                    event.nativeScanCode());
        std::fflush(stdout);
    }

    RtMidiOut& m_out;
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: key_reference JACK-PORT\n");
        return 2;
    }
    const std::string target = argv[1];
    RtMidiOut out(RtMidi::UNIX_JACK, "Reference");
    bool opened = false;
    for (unsigned i = 0; i < out.getPortCount(); ++i) {
        if (out.getPortName(i) == target) {
            out.openPort(i, "out");
            opened = true;
            break;
        }
    }
    if (!opened) {
        std::fprintf(stderr, "key_reference: no JACK port %s\n", target.c_str());
        return 1;
    }
    ReferenceWindow window(out);
    window.show();
    window.activateWindow();
    return app.exec();
}
