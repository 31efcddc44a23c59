// The program's own window and built-in synthesizer, with each stage of a
// key press timed, for bench/key_to_sound.py: the X server's time stamp of
// the key event, the moment Qt hands it to the window, the Note On handed
// to the synthesizer, the synthesizer's next render and the first
// non-silent samples handed to the audio server. One line per press, at its
// release, once the sound has started:
//
//   stages <X time, ms> <Qt event> <Note On> <render> <sound>   (CLOCK_MONOTONIC ns)
//
// Settings come from XDG_CONFIG_HOME as in the program; nothing stored names
// the synthesizer, which is what this times.

#include "midi_out/midi_output.h"
#include "midi_out/module1.h"
#include "midi_out/linux/synth_backend.h"
#include "synth/general_midi_synth.h"
#include "ui/key_strip.h"
#include "ui/keymap_watch.h"
#include "ui/main_window.h"
#include "ui/message_box_reporter.h"
#include "ui/platform.h"
#include "ui/qt_settings_store.h"
#include "ui/linux/qt_window_stacking.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaObject>

#include <chrono>
#include <cstdio>

namespace {

std::int64_t now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Stamps each key press as Qt delivers it to the window, before the
// window's own handling, and prints the stages at its release.
class StageTimer : public QObject {
public:
    explicit StageTimer(const SynthBackend& synth) : m_synth(synth) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!qobject_cast<KeyStrip*>(watched))
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) {
            m_pressedAt = now();
            m_xTime = key->timestamp();
        } else if (event->type() == QEvent::KeyRelease && m_pressedAt != 0) {
            if (const GeneralMidiSynth* synth = m_synth.synthesizer()) {
                std::printf("stages %lu %lld %lld %lld %lld\n", m_xTime,
                            static_cast<long long>(m_pressedAt),
                            static_cast<long long>(synth->lastNoteOnAt()),
                            static_cast<long long>(synth->renderAfterNoteOnAt()),
                            static_cast<long long>(synth->firstSoundAt()));
                std::fflush(stdout);
            }
            m_pressedAt = 0;
        }
        return false;
    }

private:
    const SynthBackend& m_synth;
    std::int64_t m_pressedAt = 0;
    unsigned long m_xTime = 0;
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Tessaline");
    QApplication::setApplicationName("Tessaline");

    auto synth = std::make_unique<SynthBackend>();
    const SynthBackend& timed = *synth;
    MidiOutput output(std::move(synth));
    MessageBoxReporter reporter;
    Module1 module(reporter);
    QtSettingsStore settings;
    QtWindowStacking stacking;
    Tessaline1 window({output, module, settings, stacking, reporter,
                       [] { return std::make_unique<MidiOutput>(std::make_unique<SynthBackend>()); },
                       {}, platform::watchKeymap});
    reporter.setParent(&window);
    StageTimer timer(timed);
    app.installEventFilter(&timer);
    QMetaObject::invokeMethod(&window, &Tessaline1::Load, Qt::QueuedConnection);
    return app.exec();
}
