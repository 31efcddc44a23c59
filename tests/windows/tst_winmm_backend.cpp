// winmm's devices over stand-ins for the system's calls: a device unplugged
// and plugged back while its handle is held plays the next message on a
// fresh handle, found again by its name; only a device that still refuses,
// or is gone, fails the send.
#include "midi_out/midi_output.h"
#include "midi_out/midi_output_error.h"
#include "midi_out/windows/winmm_backend.h"

#include <QtTest>

#include <memory>
#include <string>
#include <vector>

namespace {

// What the system holds: the devices by id, the handles it has given out,
// which of them died with an unplugged device, and every call made.
struct FakeWinMm {
    std::vector<std::wstring> devices;
    std::vector<UINT> openIds;      // by handle number - 1
    std::vector<bool> dead;         // by handle number - 1
    int refusalsOnFreshHandles = 0; // sends refused on a handle just opened
    std::vector<std::string> calls;

    WinMmCalls api()
    {
        return {
            [this] { return static_cast<UINT>(devices.size()); },
            [this](UINT_PTR id, MIDIOUTCAPSW* caps, UINT) -> MMRESULT {
                if (id == static_cast<UINT_PTR>(MIDI_MAPPER)) {
                    wcscpy(caps->szPname, L"Mappeur");
                    return MMSYSERR_NOERROR;
                }
                if (id >= devices.size())
                    return MMSYSERR_BADDEVICEID;
                wcsncpy(caps->szPname, devices[id].c_str(), MAXPNAMELEN - 1);
                return MMSYSERR_NOERROR;
            },
            [this](HMIDIOUT* handle, UINT id) -> MMRESULT {
                calls.push_back("open " + std::to_string(static_cast<int>(id)));
                if (id != MIDI_MAPPER && id >= devices.size())
                    return MMSYSERR_BADDEVICEID;
                openIds.push_back(id);
                dead.push_back(false);
                *handle = reinterpret_cast<HMIDIOUT>(openIds.size());
                return MMSYSERR_NOERROR;
            },
            [this](HMIDIOUT handle, DWORD message) -> MMRESULT {
                const auto number = reinterpret_cast<std::size_t>(handle);
                calls.push_back(QString::asprintf("send %zu %06lX", number,
                                                  static_cast<unsigned long>(message))
                                    .toStdString());
                if (dead.at(number - 1))
                    return MMSYSERR_NODRIVER;
                if (refusalsOnFreshHandles > 0 && number > 1) {
                    --refusalsOnFreshHandles;
                    return MMSYSERR_ERROR;
                }
                return MMSYSERR_NOERROR;
            },
            [this](HMIDIOUT handle) -> MMRESULT {
                calls.push_back("close " + std::to_string(reinterpret_cast<std::size_t>(handle)));
                return MMSYSERR_NOERROR;
            },
            [](MMRESULT, LPWSTR text, UINT) -> MMRESULT {
                wcscpy(text, L"le pilote a disparu");
                return MMSYSERR_NOERROR;
            },
        };
    }
};

const unsigned char kNoteOn[] = {0x90, 0x3C, 0x40};  // 0x403C90 as one word

}  // namespace

class TestWinMmBackend : public QObject {
    Q_OBJECT
private slots:
    // What happens between the first message on a device and the next:
    // "replug" kills the held handle, "move" plugs another device in ahead
    // of ours, "unplug" takes ours away, "refuse" makes the fresh handle
    // refuse too.
    void replug_data()
    {
        QTest::addColumn<QStringList>("meanwhile");
        QTest::addColumn<QString>("error");  // empty: the message went out
        QTest::addColumn<QStringList>("calls");
        const QStringList first = {"open 1", "send 1 403C90"};
        QTest::newRow("nothing: the held handle plays")
            << QStringList{} << "" << first + QStringList{"send 1 403C90"};
        QTest::newRow("replugged: sent again on a fresh handle")
            << QStringList{"replug"} << ""
            << first + QStringList{"send 1 403C90", "close 1", "open 1", "send 2 403C90"};
        QTest::newRow("replugged behind another: found by its name")
            << QStringList{"replug", "move"} << ""
            << first + QStringList{"send 1 403C90", "close 1", "open 2", "send 2 403C90"};
        QTest::newRow("unplugged: the send fails, saying so")
            << QStringList{"replug", "unplug"} << "n'existe plus"
            << first + QStringList{"send 1 403C90", "close 1"};
        QTest::newRow("refused again: the second failure fails the send")
            << QStringList{"replug", "refuse"} << "le pilote a disparu"
            << first + QStringList{"send 1 403C90", "close 1", "open 1", "send 2 403C90",
                                   "close 2"};
    }
    void replug()
    {
        QFETCH(QStringList, meanwhile);
        QFETCH(QString, error);
        QFETCH(QStringList, calls);
        FakeWinMm system;
        system.devices = {L"Microsoft GS Wavetable Synth", L"USB MIDI"};
        WinMmBackend backend(WinMmBackend::Kind::Devices, system.api());
        backend.open("USB MIDI");
        backend.send(kNoteOn, 3);

        for (const QString& change : meanwhile) {
            if (change == "replug")
                system.dead.assign(system.dead.size(), true);
            else if (change == "move")
                system.devices.insert(system.devices.begin(), L"Loopback");
            else if (change == "unplug")
                system.devices.pop_back();
            else if (change == "refuse")
                system.refusalsOnFreshHandles = 1;
        }
        QString thrown;
        try {
            backend.send(kNoteOn, 3);
        } catch (const MidiOutputError& failure) {
            thrown = QString::fromUtf8(failure.what());
        }
        if (error.isEmpty()) {
            QCOMPARE(thrown, QString());
            QVERIFY(backend.isOpen());
        } else {
            QVERIFY2(thrown.contains(error), qPrintable(thrown));
            QVERIFY2(thrown.contains("USB MIDI"), qPrintable(thrown));
            // Let go of: the next message opens the device again.
            QVERIFY(!backend.isOpen());
        }
        QStringList made;
        for (const std::string& call : system.calls)
            made << QString::fromStdString(call);
        QCOMPARE(made, calls);
    }

    void mapperReplugged()
    {
        FakeWinMm system;
        WinMmBackend backend(WinMmBackend::Kind::Mapper, system.api());
        QCOMPARE(backend.portNames(), std::vector<std::string>{"Mappeur"});
        backend.open("Mappeur");
        system.dead.assign(1, true);
        backend.send(kNoteOn, 3);
        const std::vector<std::string> expected = {"open -1", "send 1 403C90", "close 1",
                                                   "open -1", "send 2 403C90"};
        QCOMPARE(system.calls, expected);
    }

    // winmm's close leaves a note ringing on the device, so the output ends
    // its notes there first: when another device takes its place, and when
    // the program ends.
    void notesEndBeforeTheDeviceIsClosed()
    {
        FakeWinMm system;
        system.devices = {L"USB MIDI"};
        std::vector<std::unique_ptr<PortBackend>> devices;
        devices.push_back(std::make_unique<WinMmBackend>(WinMmBackend::Kind::Devices, system.api()));
        MidiOutput output(std::make_unique<WinMmBackend>(WinMmBackend::Kind::Mapper, system.api()),
                          std::move(devices));
        const auto play = [&output](int device, unsigned char status) {
            output.DeviceIndex(device);
            output.Command(MidiOutput::kOpen);
            output.Status(status);
            output.Data1(0x3C);
            output.Data2(0x40);
            output.Command(MidiOutput::kSend);
        };
        QCOMPARE(output.DeviceCount(), 1);
        play(0, 0x90);
        play(-1, 0x91);
        output.finish();
        const std::vector<std::string> expected = {
            "open 0", "send 1 403C90", "send 1 003C80", "close 1",
            "open -1", "send 2 403C91", "send 2 003C81", "close 2"};
        QCOMPARE(system.calls, expected);
    }
};

QTEST_GUILESS_MAIN(TestWinMmBackend)
#include "tst_winmm_backend.moc"
