// winmm's devices over stand-ins for the system's calls: a device unplugged
// and plugged back while its handle is held is opened afresh, found again by
// its device interface or its name, and hears the chosen instrument before
// the message; only a device that still refuses, is gone, or cannot be told
// from its twin fails the send. Devices of one name are told apart by their
// interface, wherever their ids put them. Notes of ours end before a handle
// is closed, since closing one does not silence it.
#include "midi_out/midi_output.h"
#include "midi_out/midi_output_error.h"
#include "midi_out/module1.h"
#include "midi_out/output_sequences.h"
#include "midi_out/windows/winmm_backend.h"
#include "support/fake_view.h"

#include <mmddk.h>

#include <QtTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the system holds: the devices by id (each with its device interface,
// empty where the system gives none, as Wine's driver does), the handles it
// has given out, which of them died with an unplugged device, and every call
// made that opens, sends or closes.
struct FakeWinMm {
    struct Device {
        std::wstring name;
        std::wstring path;
    };
    std::vector<Device> devices;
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
                wcsncpy(caps->szPname, devices[id].name.c_str(), MAXPNAMELEN - 1);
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
            // As Windows documents the two queries: the size in bytes with
            // the terminator, then the name into a buffer of that size.
            [this](UINT id, UINT message, DWORD_PTR param1, DWORD_PTR param2) -> MMRESULT {
                if (id >= devices.size())
                    return MMSYSERR_BADDEVICEID;
                const std::wstring& path = devices[id].path;
                if (path.empty())
                    return MMSYSERR_NOTSUPPORTED;
                const ULONG bytes = static_cast<ULONG>((path.size() + 1) * sizeof(wchar_t));
                if (message == DRV_QUERYDEVICEINTERFACESIZE) {
                    *reinterpret_cast<ULONG*>(param1) = bytes;
                    return MMSYSERR_NOERROR;
                }
                if (message == DRV_QUERYDEVICEINTERFACE && param2 >= bytes) {
                    wcscpy(reinterpret_cast<wchar_t*>(param1), path.c_str());
                    return MMSYSERR_NOERROR;
                }
                return MMSYSERR_INVALPARAM;
            },
        };
    }
};

const unsigned char kNoteOn[] = {0x90, 0x3C, 0x40};  // 0x403C90 as one word

constexpr const wchar_t* kPathA = L"\\\\?\\USB#VID_0582&PID_012A#5&1111&0&1#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\GLOBAL";
constexpr const wchar_t* kPathB = L"\\\\?\\USB#VID_0582&PID_012A#5&2222&0&2#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\GLOBAL";

// The main window's output over the stand-ins: the mapper and the devices,
// with "41 Violon" chosen on channel 1, which a device connected afresh
// hears first (C0 28: 0x0028C0 as one word).
struct Player {
    explicit Player(FakeWinMm& system)
        : output(std::make_unique<WinMmBackend>(WinMmBackend::Kind::Mapper, system.api()),
                 devices(system))
    {
        output.setSettleRequest([] {});
        sequences.setGreeting([this] { sequences.Envoyer_Message(0xC0, 40, 0, 1536); });
    }

    static std::vector<std::unique_ptr<PortBackend>> devices(FakeWinMm& system)
    {
        std::vector<std::unique_ptr<PortBackend>> ports;
        ports.push_back(std::make_unique<WinMmBackend>(WinMmBackend::Kind::Devices, system.api()));
        return ports;
    }

    // The entry of the list that has this name.
    int entry(const std::string& name)
    {
        const int count = output.DeviceCount();
        for (int device = -1; device < count; ++device) {
            output.DeviceIndex(device);
            if (output.DeviceName() == name)
                return device + 1;
        }
        return -1;
    }

    QStringList names()
    {
        QStringList list;
        const int count = output.DeviceCount();
        for (int device = 0; device < count; ++device) {
            output.DeviceIndex(device);
            list << QString::fromStdString(output.DeviceName());
        }
        return list;
    }

    MidiOutput output;
    RecordingReporter reporter;
    Module1 module{reporter};
    OutputSequences sequences{output, module};
};

}  // namespace

class TestWinMmBackend : public QObject {
    Q_OBJECT
private slots:
    // What happens between the opening for a key and its Note On, after a
    // first key: "replug" kills the held handle, "move" plugs another device
    // in ahead of ours, "swap" has the twins trade ids (as plugging back
    // reorders them), "unplug" takes ours away, "refuse" makes the fresh
    // handle refuse too. The device chosen is the last of the list.
    void replug_data()
    {
        QTest::addColumn<bool>("twins");      // two "USB MIDI", the second chosen
        QTest::addColumn<bool>("interfaces"); // the system names their interfaces
        QTest::addColumn<QStringList>("meanwhile");
        QTest::addColumn<QString>("error");  // empty: the message went out
        QTest::addColumn<QStringList>("calls");
        const QStringList first = {"open 1", "send 1 0028C0", "send 1 403C90"};
        const QStringList twin = {"open 2", "send 1 0028C0", "send 1 403C90"};
        QTest::newRow("nothing: the held handle plays")
            << false << true << QStringList{} << "" << first + QStringList{"send 1 403C90"};
        QTest::newRow("replugged: the instrument, then the note, on a fresh handle")
            << false << true << QStringList{"replug"} << ""
            << first + QStringList{"send 1 403C90", "close 1", "open 1", "send 2 0028C0",
                                   "send 2 403C90"};
        QTest::newRow("replugged behind another: found by its name")
            << false << false << QStringList{"replug", "move"} << ""
            << first + QStringList{"send 1 403C90", "close 1", "open 2", "send 2 0028C0",
                                   "send 2 403C90"};
        QTest::newRow("unplugged: the send fails, saying so")
            << false << true << QStringList{"replug", "unplug"} << "n'existe plus"
            << first + QStringList{"send 1 403C90", "close 1"};
        QTest::newRow("refused again: the second failure fails the send")
            << false << true << QStringList{"replug", "refuse"} << "le pilote a disparu"
            << first + QStringList{"send 1 403C90", "close 1", "open 1", "send 2 0028C0",
                                   "close 2"};
        QTest::newRow("a twin replugged, the twins' ids traded: found by its interface")
            << true << true << QStringList{"replug", "swap"} << ""
            << twin + QStringList{"send 1 403C90", "close 1", "open 1", "send 2 0028C0",
                                  "send 2 403C90"};
        QTest::newRow("a twin without interfaces: never reopened, it may be the other")
            << true << false << QStringList{"replug", "swap"} << "le pilote a disparu"
            << twin + QStringList{"send 1 403C90", "close 1"};
    }
    void replug()
    {
        QFETCH(bool, twins);
        QFETCH(bool, interfaces);
        QFETCH(QStringList, meanwhile);
        QFETCH(QString, error);
        QFETCH(QStringList, calls);
        FakeWinMm system;
        system.devices = {{L"Microsoft GS Wavetable Synth", interfaces ? L"\\\\?\\SWD#MMDEVAPI#gs" : L""},
                          {L"USB MIDI", interfaces ? kPathA : L""}};
        if (twins)
            system.devices.push_back({L"USB MIDI", interfaces ? kPathB : L""});
        Player player(system);
        player.module.Index_Sortie = static_cast<std::int16_t>(system.devices.size());
        player.sequences.Preparer_Sortie();
        player.sequences.Envoyer_Message(0x90, 60, 64, 1536);
        player.sequences.Preparer_Sortie();

        for (const QString& change : meanwhile) {
            if (change == "replug")
                system.dead.assign(system.dead.size(), true);
            else if (change == "move")
                system.devices.insert(system.devices.begin(), {L"Loopback", std::wstring()});
            else if (change == "swap")
                std::swap(system.devices[1], system.devices[2]);
            else if (change == "unplug")
                system.devices.pop_back();
            else if (change == "refuse")
                system.refusalsOnFreshHandles = 1;
        }
        QString thrown;
        try {
            player.sequences.Envoyer_Message(0x90, 60, 64, 1536);
        } catch (const MidiOutputError& failure) {
            thrown = QString::fromUtf8(failure.what());
        }
        if (error.isEmpty()) {
            QCOMPARE(thrown, QString());
        } else {
            QVERIFY2(thrown.contains(error), qPrintable(thrown));
            QVERIFY2(thrown.contains("USB MIDI"), qPrintable(thrown));
        }
        QStringList made;
        for (const std::string& call : system.calls)
            made << QString::fromStdString(call);
        QCOMPARE(made, calls);
    }

    // Twins are named by their interfaces, whatever their ids: the names
    // trade places with them. Without interfaces, the second is numbered.
    // A twin's name finds it alone too, and never the other.
    void twinNames()
    {
        FakeWinMm system;
        system.devices = {{L"USB MIDI", kPathA}, {L"USB MIDI", kPathB}, {L"Loopback", std::wstring()}};
        Player player(system);
        const QStringList names = player.names();
        QCOMPARE(names.size(), 3);
        QVERIFY2(names[0].startsWith("USB MIDI [") && names[1].startsWith("USB MIDI [") &&
                     names[0] != names[1],
                 qPrintable(names.join(", ")));
        QCOMPARE(names[2], QString("Loopback"));
        std::swap(system.devices[0], system.devices[1]);
        QCOMPARE(player.names(), (QStringList{names[1], names[0], "Loopback"}));

        system.devices.erase(system.devices.begin());  // B goes, A stays alone
        QCOMPARE(player.names(), (QStringList{"USB MIDI", "Loopback"}));
        QCOMPARE(player.output.entryNamed(names[0].toStdString()).value_or(-1), 1);  // A's
        QCOMPARE(player.output.entryNamed(names[1].toStdString()).value_or(-1), -1);  // B's

        system.devices = {{L"USB MIDI", std::wstring()}, {L"USB MIDI", std::wstring()}};
        QCOMPARE(player.names(), (QStringList{"USB MIDI", "USB MIDI (2)"}));
    }

    void mapperReplugged()
    {
        FakeWinMm system;
        WinMmBackend backend(WinMmBackend::Kind::Mapper, system.api());
        QCOMPARE(backend.portNames(), std::vector<std::string>{"Mappeur"});
        backend.open("Mappeur");
        system.dead.assign(1, true);
        QVERIFY(!backend.send(kNoteOn, 3));  // opened afresh, nothing sent yet
        QVERIFY(backend.send(kNoteOn, 3));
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
        system.devices = {{L"USB MIDI", std::wstring()}};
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
