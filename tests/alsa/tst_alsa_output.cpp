// The ALSA sequencer path against a real sequencer (run in a guest with
// one: ../shared/tools/alsa-guest, snd-virmidi loaded): the port list, the
// bytes a USB-like device receives, two ports of one name told apart, a
// device unplugged with a note held and plugged back, and libjack kept
// quiet on a machine without JACK.
#include "midi_out/linux/alsa_backend.h"
#include "midi_out/midi_output.h"
#include "midi_out/system_output.h"
#include "support/recording_port.h"

#include <QtTest>

#include <alsa/asoundlib.h>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* kVirmidi = "Virtual Raw MIDI 0-0:VirMIDI 0-0";

// What the device at /dev/snd/midiC0D0 receives, as whole messages (any
// running status written out again).
class RawDevice {
public:
    RawDevice()
    {
        m_fd = ::open("/dev/snd/midiC0D0", O_RDONLY | O_NONBLOCK);
        if (m_fd >= 0) {
            // The card passes bytes only to an input already started.
            unsigned char start[16];
            [[maybe_unused]] auto n = ::read(m_fd, start, sizeof start);
            m_thread = std::thread([this] { run(); });
        }
    }
    ~RawDevice()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }

    QStringList messages()
    {
        std::lock_guard lock(m_mutex);
        QStringList out;
        int status = 0;
        QStringList current;
        for (unsigned char byte : m_bytes) {
            if (byte & 0x80) {
                status = byte;
                current = {QString::asprintf("%02X", byte)};
            } else {
                if (current.isEmpty() && status)
                    current = {QString::asprintf("%02X", status)};
                current << QString::asprintf("%02X", byte);
            }
            const int kind = status & 0xF0;
            const int length = (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
            if (current.size() == length) {
                out << current.join(' ');
                current.clear();
            }
        }
        return out;
    }

private:
    void run()
    {
        while (!m_stop) {
            unsigned char buffer[4096];
            const auto n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0) {
                std::lock_guard lock(m_mutex);
                m_bytes.insert(m_bytes.end(), buffer, buffer + n);
            } else {
                ::usleep(1000);
            }
        }
    }

    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<unsigned char> m_bytes;
    std::thread m_thread;
};

int indexOf(MidiOutput& output, const std::string& name)
{
    const int count = output.DeviceCount();
    for (int device = 0; device < count; ++device) {
        output.DeviceIndex(device);
        if (output.DeviceName() == name)
            return device;
    }
    return -2;
}

void sendVia(MidiOutput& output, int status, int data1, int data2)
{
    output.Status(status);
    output.Data1(data1);
    output.Data2(data2);
    output.Command(MidiOutput::kSend);
}

QString hex(int status, int data1, int data2)
{
    return QString::asprintf("%02X %02X %02X", status, data1, data2);
}

bool run(const char* command)
{
    return std::system(command) == 0;
}

// Two writable ports of one name, "Jumeaux:entrée", of the test's own: two
// ports of one client, or one port each of two clients of one name (as two
// cables of one make give). Reads what reaches each.
class Twins {
public:
    explicit Twins(bool oneClient)
    {
        for (int twin = 0; twin < 2; ++twin) {
            if (twin == 0 || !oneClient) {
                snd_seq_t* seq = nullptr;
                if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0)
                    return;
                snd_seq_set_client_name(seq, "Jumeaux");
                m_seqs.push_back(seq);
            }
            snd_seq_t* seq = m_seqs.back();
            m_places.push_back({seq, snd_seq_client_id(seq),
                                snd_seq_create_simple_port(
                                    seq, "entrée", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                    SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION)});
        }
        snd_midi_event_new(16, &m_decoder);
    }
    ~Twins()
    {
        for (snd_seq_t* seq : m_seqs)
            snd_seq_close(seq);
        if (m_decoder)
            snd_midi_event_free(m_decoder);
    }

    bool ready() const { return m_places.size() == 2 && m_places[1].port >= 0 && m_decoder; }

    // The name the list gives twin 0 or 1 while both are there.
    QString shownName(int twin) const
    {
        return QString("Jumeaux:entrée [%1:%2]").arg(m_places[twin].client).arg(m_places[twin].port);
    }

    // What reached twin 0 or 1 so far, as "90 3C 40".
    QStringList received(int twin)
    {
        for (snd_seq_t* seq : m_seqs) {
            snd_seq_event_t* event = nullptr;
            while (snd_seq_event_input(seq, &event) >= 0 && event) {
                unsigned char bytes[8];
                snd_midi_event_reset_decode(m_decoder);
                const long size = snd_midi_event_decode(m_decoder, bytes, sizeof bytes, event);
                QStringList hex;
                for (long i = 0; i < size; ++i)
                    hex << QString::asprintf("%02X", bytes[i]);
                for (std::size_t place = 0; place < m_places.size(); ++place)
                    if (m_places[place].client == snd_seq_client_id(seq) &&
                        m_places[place].port == event->dest.port && size > 0)
                        m_heard[place] << hex.join(' ');
            }
        }
        return m_heard[twin];
    }

    // Twin 0 leaves: its port is deleted, or its client closed.
    void firstLeaves()
    {
        if (m_seqs.size() == 2) {
            snd_seq_close(m_seqs.front());
            m_seqs.erase(m_seqs.begin());
        } else {
            snd_seq_delete_simple_port(m_places[0].seq, m_places[0].port);
        }
    }

    int client(int twin) const { return m_places[twin].client; }
    int port(int twin) const { return m_places[twin].port; }

private:
    struct Place {
        snd_seq_t* seq;
        int client;
        int port;
    };
    std::vector<snd_seq_t*> m_seqs;
    std::vector<Place> m_places;
    QStringList m_heard[2];
    snd_midi_event_t* m_decoder = nullptr;
};

}  // namespace

class TestAlsaOutput : public QObject {
    Q_OBJECT

    RecordingPort::Log m_log;

    std::unique_ptr<MidiOutput> alsaOutput()
    {
        std::vector<std::unique_ptr<PortBackend>> ports;
        ports.push_back(std::make_unique<AlsaBackend>());
        return std::make_unique<MidiOutput>(
            std::make_unique<RecordingPort>(m_log, std::vector<std::string>{"Default"}, ""),
            std::move(ports));
    }

private slots:
    void initTestCase()
    {
        if (::access("/dev/snd/seq", R_OK | W_OK) != 0)
            QFAIL("no ALSA sequencer here: run me through alsa-guest");
    }

    void portList()
    {
        AlsaBackend alsa;
        const std::vector<std::string> names = alsa.portNames();
        QStringList list;
        for (const auto& name : names)
            list << QString::fromStdString(name);
        QVERIFY2(list.contains("Midi Through:Midi Through Port-0"), qPrintable(list.join(", ")));
        for (int n = 0; n < 4; ++n)
            QVERIFY2(list.contains(QString("Virtual Raw MIDI 0-%1:VirMIDI 0-%1").arg(n)),
                     qPrintable(list.join(", ")));
        // In the sequencer's order, and none of the program's own ports.
        QCOMPARE(list.first(), QString("Midi Through:Midi Through Port-0"));
        for (const QString& name : list)
            QVERIFY2(!name.startsWith("Tessaline"), qPrintable(name));
    }

    void messages_data()
    {
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("note on and off") << QStringList{"90 3C 40", "80 3C 00"};
        QTest::newRow("channel 16, velocity 0 stays a note on")
            << QStringList{"9F 7F 00", "8F 7F 00"};
        QTest::newRow("controllers") << QStringList{"B0 07 64", "B3 01 7F", "B0 0A 00"};
        QStringList allOff;
        for (int channel = 0; channel < 16; ++channel)
            for (int note = 0; note < 128; ++note)
                allOff << hex(0x80 + channel, note, 0);
        QTest::newRow("all notes off, 2048 in order") << allOff;
    }
    void messages()
    {
        QFETCH(QStringList, messages);
        RawDevice device;
        QVERIFY(device.isOpen());
        auto output = alsaOutput();
        const int device0 = indexOf(*output, kVirmidi);
        QVERIFY(device0 >= 0);
        output->DeviceIndex(device0);
        output->Command(MidiOutput::kOpen);
        for (const QString& message : messages) {
            const auto bytes = message.split(' ');
            sendVia(*output, bytes[0].toInt(nullptr, 16), bytes[1].toInt(nullptr, 16),
                    bytes[2].toInt(nullptr, 16));
        }
        QTRY_COMPARE_WITH_TIMEOUT(device.messages().size(), messages.size(), 10000);
        QCOMPARE(device.messages(), messages);
    }

    // Two ports of one name are each listed with their client and port
    // numbers; the second chosen, its notes reach it and not the first.
    // Once the first has gone, the second's marked name still finds it, and
    // the first's finds nothing.
    void twinsToldApart_data()
    {
        QTest::addColumn<bool>("oneClient");
        QTest::newRow("two ports of one client") << true;
        QTest::newRow("two clients of one name") << false;
    }
    void twinsToldApart()
    {
        QFETCH(bool, oneClient);
        Twins twins(oneClient);
        QVERIFY(twins.ready());
        auto output = alsaOutput();
        QTRY_VERIFY(indexOf(*output, twins.shownName(1).toStdString()) >= 0);
        QVERIFY(indexOf(*output, twins.shownName(0).toStdString()) >= 0);
        QCOMPARE(indexOf(*output, "Jumeaux:entrée"), -2);  // never bare while two share it

        output->DeviceIndex(indexOf(*output, twins.shownName(1).toStdString()));
        output->Command(MidiOutput::kOpen);
        sendVia(*output, 0x90, 60, 64);
        sendVia(*output, 0x80, 60, 0);
        QTRY_COMPARE(twins.received(1), (QStringList{"90 3C 40", "80 3C 00"}));
        QTest::qWait(200);  // anything astray would be there by now
        QCOMPARE(twins.received(0), QStringList());

        const std::string second = twins.shownName(1).toStdString();
        const std::string first = twins.shownName(0).toStdString();
        twins.firstLeaves();
        QTRY_VERIFY(indexOf(*output, "Jumeaux:entrée") >= 0);
        QCOMPARE(output->entryNamed(second).value_or(-1), indexOf(*output, "Jumeaux:entrée") + 1);
        QCOMPARE(output->entryNamed(first).value_or(-1), -1);
    }

    // Unplugged with a note held: the next send fails with the component's
    // error, the list shrinks; plugged back, it is a new port that plays.
    void unplugAndPlugBack()
    {
        auto output = alsaOutput();
        {
            RawDevice device;
            const int index = indexOf(*output, kVirmidi);
            QVERIFY(index >= 0);
            output->DeviceIndex(index);
            output->Command(MidiOutput::kOpen);
            sendVia(*output, 0x90, 60, 64);
            QTRY_COMPARE(device.messages(), QStringList{"90 3C 40"});
        }
        const int before = output->DeviceCount();
        QVERIFY(run("rmmod -f snd_virmidi"));
        QTRY_COMPARE(output->DeviceCount(), before - 4);
        QVERIFY_THROWS_EXCEPTION(MidiOutputError, sendVia(*output, 0x80, 60, 0));

        QVERIFY(run("insmod /run/modules/snd-virmidi.ko"));
        QTRY_COMPARE(output->DeviceCount(), before);
        // The same name, a new port: chosen again, it plays. The card's
        // raw input may start a moment after its ports are announced (once,
        // in an emulated guest, none of five seconds of notes got through a
        // raw device opened at once), so the note is struck until the device
        // hears it, the device opened afresh now and then.
        output->DeviceIndex(indexOf(*output, kVirmidi));
        output->Command(MidiOutput::kOpen);
        QStringList heard;
        for (int round = 0; round < 4 && heard.isEmpty(); ++round) {
            RawDevice device;
            QVERIFY(device.isOpen());
            for (int attempt = 0; attempt < 10 && heard.isEmpty(); ++attempt) {
                sendVia(*output, 0x90, 62, 64);
                QTest::qWait(250);
                heard = device.messages();
            }
        }
        QVERIFY2(!heard.isEmpty(), "no note reached the card plugged back in ten seconds");
        QCOMPARE(heard.first(), QString("90 3E 40"));
    }

    // No JACK server here: libjack says nothing while the program looks.
    void quietWithoutJack()
    {
        fflush(stderr);
        const int saved = ::dup(2);
        char path[] = "/tmp/stderr-XXXXXX";
        const int capture = ::mkstemp(path);
        ::dup2(capture, 2);
        {
            auto output = makeSystemMidiOutput();
            for (int i = 0; i < 30; ++i) {
                output->DeviceCount();
                QTest::qWait(100);
            }
        }
        fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray printed = file.readAll();
        ::close(capture);
        ::unlink(path);
        QVERIFY2(printed.isEmpty(), printed.constData());
    }
};

QTEST_GUILESS_MAIN(TestAlsaOutput)
#include "tst_alsa_output.moc"
