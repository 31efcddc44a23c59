// The instrument of each channel: the General MIDI list, the Program Change
// a choice sends, the stored form and what a stored value the program
// cannot read leaves chosen, and the Program Changes every device connected
// afresh hears before its first note.
#include "controllers/instrument_list.h"
#include "controllers/instrument_setting.h"
#include "controllers/instruments.h"
#include "support/memory_settings.h"
#include "support/output_fixture.h"

#include <QtTest>

#include <set>

namespace {

struct Fixture : OutputFixture {
    Fixture()
    {
        instruments.readStored();
        sequences.openAtStartup();
    }

    // A Note On and its Note Off on channel 1, as a key sends them.
    void playNote()
    {
        sequences.Preparer_Sortie();
        sequences.Envoyer_Message(0x90, 60, 64, OutputSequences::kExtraWordNoteOn);
        sequences.Preparer_Sortie();
        sequences.Envoyer_Message(0x80, 60, 0, OutputSequences::kExtraWordNoteOff);
    }

    void chooseOn(int channel, int program)
    {
        view.channel = std::to_string(channel);
        instruments.choose(program);
    }

    QString stored() const
    {
        const auto it = settings.values.find("Options/Instruments");
        return it == settings.values.end() ? "<none>" : QString::fromStdString(it->second);
    }

    MemorySettings settings;
    Instruments instruments{sequences, view, settings};
};

const QStringList kNote = {"90 3C 40", "80 3C 00"};

}  // namespace

class TestInstruments : public QObject {
    Q_OBJECT
private slots:
    // 16 families of 8, numbered 1 to 128 in order, every name its own;
    // channel 10's kits are programs its synthesizers have.
    void generalMidiList()
    {
        using namespace instrument_list;
        std::set<std::string_view> names;
        for (int i = 0; i < kPrograms; ++i) {
            const std::string_view text = kInstruments[static_cast<std::size_t>(i)];
            const std::string number = std::to_string(i + 1) + " ";
            QVERIFY2(text.substr(0, number.size()) == number, text.data());
            QVERIFY2(text.size() > number.size(), text.data());
            names.insert(text.substr(number.size()));
        }
        QCOMPARE(names.size(), std::size_t(kPrograms));
        QCOMPARE(kInstruments[0], std::string_view("1 Piano acoustique"));
        QCOMPARE(kInstruments[40], std::string_view("41 Violon"));
        QCOMPARE(kFamilies[5], std::string_view("Cordes"));
        for (const DrumKit& kit : kDrumKits) {
            const std::string number = std::to_string(kit.program) + " ";
            QVERIFY2(kit.text.substr(0, number.size()) == number, kit.text.data());
            QVERIFY(offered(kDrumChannel, kit.program));
        }
        QVERIFY(!offered(kDrumChannel, 2));
        QVERIFY(offered(9, 2) && offered(11, 128) && !offered(1, 129) && !offered(17, 1));
    }

    void programChange_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("program");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("stored");
        QTest::newRow("41 Violon on channel 1") << 1 << 41 << "C0 28" << "1:41";
        QTest::newRow("41 Violon on channel 3") << 3 << 41 << "C2 28" << "3:41";
        QTest::newRow("the first program") << 16 << 1 << "CF 00" << "16:1";
        QTest::newRow("the last program") << 2 << 128 << "C1 7F" << "2:128";
        QTest::newRow("a kit on channel 10") << 10 << 26 << "C9 19" << "10:26";
        // Channel 10 offers its kits only: anything else sends nothing.
        QTest::newRow("no kit at 2 on channel 10") << 10 << 2 << "" << "<none>";
        QTest::newRow("no program 0") << 1 << 0 << "" << "<none>";
        QTest::newRow("no program 129") << 1 << 129 << "" << "<none>";
    }
    void programChange()
    {
        QFETCH(int, channel);
        QFETCH(int, program);
        QFETCH(QString, sent);
        QFETCH(QString, stored);
        Fixture f;
        f.clear();
        f.chooseOn(channel, program);
        QCOMPARE(f.sent(), sent.isEmpty() ? QStringList() : QStringList{sent});
        QCOMPARE(f.stored(), stored);
        if (!sent.isEmpty()) {
            // Through the same sequences as a note: release, open, send.
            QCOMPARE(f.calls().mid(0, 5), (QStringList{"Command 5", "PortState", "Command 2",
                                                        "DeviceCount", "DeviceIndex -1"}));
            QVERIFY(f.calls().contains("ExtraWord 1536"));
            QCOMPARE(f.instruments.programOf(channel), program);
        }
    }

    void choicesStoredTogether()
    {
        Fixture f;
        f.chooseOn(3, 25);
        f.chooseOn(1, 41);
        f.chooseOn(10, 41);
        QCOMPARE(f.stored(), QString("1:41 3:25 10:41"));
        f.chooseOn(3, 26);
        QCOMPARE(f.stored(), QString("1:41 3:26 10:41"));
        QCOMPARE(f.instruments.programOf(2), instrument_list::kDefaultProgram);
    }

    // A stored value the program cannot read is ignored as if absent, entry
    // by entry: the entries it can read stay chosen, the others choose
    // nothing, so no program the player did not choose is ever sent.
    void storedForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("chosen");  // what format() gives back
        QTest::newRow("one channel") << "1:41" << "1:41";
        QTest::newRow("several, any order, blanks and tabs") << " 3:25\t1:41  16:128 " << "1:41 3:25 16:128";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("program 0") << "1:0" << "";
        QTest::newRow("program 129") << "1:129 2:5" << "2:5";
        QTest::newRow("channel 0") << "0:41" << "";
        QTest::newRow("channel 17") << "17:41" << "";
        QTest::newRow("channel 10: not a kit") << "10:5 10:" << "";
        QTest::newRow("channel 10: a kit") << "10:49" << "10:49";
        QTest::newRow("negative") << "-1:41 1:-41" << "";
        QTest::newRow("a sign") << "+1:41" << "";
        QTest::newRow("a fraction") << "1:41.5 2:3" << "2:3";
        QTest::newRow("a number too long") << "1:0041 2:99999999999999999999" << "";
        QTest::newRow("not a number") << "un:quarante Violon 1:x" << "";
        QTest::newRow("no colon") << "41" << "";
        QTest::newRow("the wrong separator") << "1=41,3:25" << "";
        QTest::newRow("comma between entries") << "1:41, 3:25" << "3:25";
        QTest::newRow("three fields") << "1:41:2" << "";
        QTest::newRow("half an entry") << "1: 41" << "";
        QTest::newRow("the same twice") << "1:41 1:41" << "1:41";
        QTest::newRow("two programs for one channel") << "1:41 2:7 1:25" << "2:7";
        QTest::newRow("control bytes") << QString::fromLatin1("1:41\x01 2:7 \x7f""3:7") << "2:7";
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("１:41 2:٤") << "";
    }
    void storedForm()
    {
        QFETCH(QString, text);
        QFETCH(QString, chosen);
        const instrument_setting::Choices choices =
            instrument_setting::parse(text.toUtf8().toStdString());
        QCOMPARE(QString::fromStdString(instrument_setting::format(choices)), chosen);
        // And as the program meets it at start-up: only what it read is sent.
        Fixture f;
        f.settings.values["Options/Instruments"] = text.toUtf8().toStdString();
        f.instruments.readStored();
        f.sequences.greetAgain();
        f.clear();
        f.playNote();
        QStringList expected;
        for (std::size_t i = 0; i < choices.size(); ++i)
            if (choices[i])
                expected << QString::asprintf("%02X %02X", 0xC0 + int(i), *choices[i] - 1);
        QCOMPARE(f.sent(), expected + kNote);
        QCOMPARE(f.stored(), text);  // left as it was until the player chooses
    }

    // What a never-choosing player gets is what the program always did:
    // nothing but the notes, nothing stored, whatever device opens.
    void nothingChosenSendsNothing()
    {
        Fixture f;
        f.playNote();
        f.module.Index_Sortie = 2;
        f.playNote();
        f.output.ports().broken = true;
        f.playNote();
        QCOMPARE(f.sent(), kNote + kNote + kNote);
        QCOMPARE(f.stored(), QString("<none>"));
    }

    // Every device connected afresh hears each chosen channel's Program
    // Change, in channel order, before the message that opened it, or that
    // found it connected afresh; a device still connected hears it once.
    void newConnectionsHearTheChoices()
    {
        Fixture f;
        f.chooseOn(3, 25);
        f.chooseOn(1, 41);
        f.clear();
        f.playNote();
        QCOMPARE(f.sent(), kNote);  // the same device: told already

        f.clear();
        f.module.Index_Sortie = 2;  // another device, chosen in the dialog
        f.playNote();
        QCOMPARE(f.sent(), QStringList({"C0 28", "C2 18"}) + kNote);

        f.clear();
        f.sequences.Liberer_Sortie();  // let go: the dialog took the activation
        f.output.settle();
        f.playNote();
        QCOMPARE(f.sent(), QStringList({"C0 28", "C2 18"}) + kNote);

        f.clear();
        f.output.ports().broken = true;  // the port vanished and came back
        f.playNote();
        QCOMPARE(f.sent(), QStringList({"C0 28", "C2 18"}) + kNote);

        f.clear();
        f.output.ports().reconnectsAtSend = 1;  // the same, found only by the send
        f.playNote();
        QCOMPARE(f.sent(), QStringList({"C0 28", "C2 18"}) + kNote);
    }

    void startupOpenHearsTheStoredChoices()
    {
        OutputFixture f;
        MemorySettings settings;
        settings.values["Options/Instruments"] = "10:26 2:41";
        Instruments instruments(f.sequences, f.view, settings);
        instruments.readStored();
        f.sequences.openAtStartup();
        QCOMPARE(f.sent(), (QStringList{"C1 28", "C9 19"}));
    }

    // A choice made as the device is connected afresh goes out once.
    void choiceOnANewConnectionSentOnce()
    {
        Fixture f;
        f.chooseOn(2, 7);
        f.module.Index_Sortie = 3;
        f.clear();
        f.chooseOn(1, 41);
        QCOMPARE(f.sent(), (QStringList{"C0 28", "C1 06"}));
    }

    // The choice stands when its send fails, and the device hears it at its
    // next opening; a greeting that failed runs whole at the next one.
    void failuresLoseNothing()
    {
        Fixture f;
        f.chooseOn(1, 41);
        f.clear();
        f.output.failAtCommand = 7;
        QVERIFY_THROWS_EXCEPTION(MidiOutputError, f.chooseOn(3, 25));
        QCOMPARE(f.stored(), QString("1:41 3:25"));
        QCOMPARE(f.instruments.programOf(3), 25);
        f.view.channel = "1";
        f.playNote();
        QCOMPARE(f.sent(), QStringList({"C0 28", "C2 18"}) + kNote);

        f.clear();
        f.module.Index_Sortie = 2;
        f.output.failAtCommand = 7;  // the greeting's first message
        QVERIFY_THROWS_EXCEPTION(MidiOutputError, f.playNote());
        f.playNote();
        QCOMPARE(f.sent(), QStringList({"C0 28", "C2 18"}) + kNote);
    }

    // A device that cannot be opened: nothing sent, the choice kept for the
    // device that opens next.
    void deviceMissingAtTheChoice()
    {
        Fixture f;
        f.module.Index_Sortie = -1;  // names no device
        QVERIFY_THROWS_EXCEPTION(MidiOutputError, f.chooseOn(1, 41));
        QVERIFY(f.sent().isEmpty());
        f.module.Index_Sortie = 1;
        f.playNote();
        QCOMPARE(f.sent(), QStringList{"C0 28"} + kNote);
    }
};

QTEST_APPLESS_MAIN(TestInstruments)
#include "tst_instruments.moc"
