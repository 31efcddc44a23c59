// The built-in synthesizer as the default device, heard through a real JACK
// server (dummy driver) by the project's audio recorder.
#include "midi_out/midi_output.h"
#include "midi_out/system_output.h"
#include "support/jack_server.h"

#include <QtTest>

#include <jack/jack.h>

class TestSynthJack : public QObject {
    Q_OBJECT
    JackServer m_server;

    static QStringList synthPorts()
    {
        QStringList names;
        jack_client_t* client = jack_client_open("lister", JackNoStartServer, nullptr);
        if (!client)
            return names;
        if (const char** ports = jack_get_ports(client, "^Tessaline-synth:", JACK_DEFAULT_AUDIO_TYPE,
                                                JackPortIsOutput)) {
            for (const char** p = ports; *p; ++p)
                names << QString::fromUtf8(*p);
            jack_free(ports);
        }
        jack_client_close(client);
        return names;
    }

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(m_server.start(&why), qPrintable(why));
    }

    void keyPressIsHeard()
    {
        auto output = makeSystemMidiOutput();
        // The synthesizer plays through JACK only once the server is known.
        QDeadlineTimer deadline(5000);
        while (output->DeviceCount() < 0 && !deadline.hasExpired())
            QThread::msleep(10);
        output->DeviceIndex(-1);
        QCOMPARE(QString::fromStdString(output->DeviceName()),
                 QString("Synthétiseur intégré (General MIDI)"));
        output->Command(MidiOutput::kOpen);
        const QStringList ports = synthPorts();
        QCOMPARE(ports.size(), 2);

        MidiRecorder listener("listener", "jack_audio_recorder", ports);
        QString why;
        QVERIFY2(listener.start(&why), qPrintable(why));
        QVERIFY2(listener.waitForEvents(1, 300).isEmpty(), "sound before any note");

        output->Status(0x90);
        output->Data1(60);
        output->Data2(100);
        output->ExtraWord(1536);
        output->Command(MidiOutput::kSend);
        const QStringList heard = listener.waitForEvents(1, 5000);
        QVERIFY2(!heard.isEmpty(), "no sound at the recorder after a Note On");
        QVERIFY(heard.first().startsWith("sound "));
    }
};

QTEST_GUILESS_MAIN(TestSynthJack)
#include "tst_synth_jack.moc"
