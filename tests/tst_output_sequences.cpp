// The release, prepare, send and start-up sequences, the range rule, and
// the chosen device followed by its name as the list changes.
#include "support/output_fixture.h"

#include <QtTest>

using Lists = QList<QStringList>;

namespace {

// The port the last key's Note On went to. Not the first port opened: the
// key may first open the device before to end the note still sounding there.
QString playedAt(const OutputFixture& f)
{
    // An empty log yields a text that matches no expected port, so a run that sends nothing fails
    // the comparison instead of calling back() on an empty list.
    const auto& sentTo = f.output.portLog.sentTo;
    return sentTo.empty() ? QString("nothing played") : QString::fromStdString(sentTo.back());
}

}  // namespace

// Runs the sequences against an output that records what it is told. Each test builds its own
// fixture, sets the module's index, calls the sequences and compares the recorded calls, port
// events or sent bytes. Index_Sortie is 0 for the default device and counts the others from 1,
// while DeviceIndex is one lower: index 2 is written as 1, and index 0 as -1.
class TestOutputSequences : public QObject {
    Q_OBJECT
private slots:
    // The devices as the list has them at each key (the default device
    // first, as entry 0), and where the notes go. The player chose entry 2.
    void chosenDeviceFollowedByName_data()
    {
        QTest::addColumn<QString>("chosenName");  // empty: none stored
        QTest::addColumn<Lists>("lists");
        QTest::addColumn<QStringList>("played");
        // B moves from entry 2 to entry 1. The number alone would now pick C, as the row without a
        // name shows.
        QTest::newRow("a device removed ahead of it")
            << "B" << Lists{{"A", "B", "C"}, {"B", "C"}} << QStringList{"B", "B"};
        // With only A listed, index 2 is above the count and the default plays, yet the choice
        // must survive that fallback for B to play again.
        QTest::newRow("gone, then back")
            << "B" << Lists{{"A", "B"}, {"A"}, {"A", "B"}} << QStringList{"B", "Default", "B"};
        QTest::newRow("back at another place")
            << "B" << Lists{{"A", "B"}, {"A"}, {"X", "A", "B"}}
            << QStringList{"B", "Default", "B"};
        // The name is nowhere, but index 2 is still within the count, so entry 2 plays although it
        // is now X.
        QTest::newRow("gone, another device where it was: the number rules")
            << "B" << Lists{{"A", "B"}, {"A", "X"}} << QStringList{"B", "X"};
        QTest::newRow("no name stored: the number rules")
            << "" << Lists{{"A", "B", "C"}, {"B", "C"}} << QStringList{"B", "C"};
        // The fallback sets the index to 0, and without a name nothing can bring it back to 2 when
        // B returns.
        QTest::newRow("no name stored: gone for good")
            << "" << Lists{{"A", "B"}, {"A"}, {"A", "B"}}
            << QStringList{"B", "Default", "Default"};
    }
    void chosenDeviceFollowedByName()
    {
        QFETCH(QString, chosenName);
        QFETCH(Lists, lists);
        QFETCH(QStringList, played);
        // One fixture serves all the keys of a row, because what is under test is the state
        // carried from one key to the next.
        OutputFixture f;
        f.module.Index_Sortie = 2;
        f.module.chosenName = chosenName.toStdString();
        QStringList got;
        for (const QStringList& list : lists) {
            // The list is replaced between the release that ended the last pass and the next
            // preparation, which is where the change has to be noticed.
            f.output.ports().names.clear();
            for (const QString& name : list)
                f.output.ports().names.push_back(name.toStdString());
            f.sequences.Preparer_Sortie();
            f.sequences.Envoyer_Message(0x90, 60, 64, 1536);
            f.sequences.Liberer_Sortie();
            f.output.settle();
            got << playedAt(f);
        }
        QCOMPARE(got, played);
    }

    // Two families of ports, ALSA's then JACK's, as each lists at each key,
    // and where the notes go: the chosen port plays wherever it stands,
    // whatever the other family lists meanwhile.
    void chosenPortFollowedAsTheOtherFamilyComesAndGoes_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("chosenName");
        QTest::addColumn<Lists>("alsa");  // at each key
        QTest::addColumn<Lists>("jack");
        QTest::addColumn<QStringList>("played");
        // The port stands at entry 3 behind two ALSA ports, then at entry 1 once ALSA lists none.
        QTest::newRow("a JACK port, ALSA's cable pulled")
            << 3 << "JACK : synth:in" << Lists{{"usb:1", "usb:2"}, {}}
            << Lists{{"synth:in"}, {"synth:in"}} << QStringList{"synth:in", "synth:in"};
        QTest::newRow("an ALSA port, JACK stopped and a port ahead of it gone")
            << 2 << "ALSA : usb:2" << Lists{{"usb:1", "usb:2"}, {"usb:2"}}
            << Lists{{"synth:in"}, {}} << QStringList{"usb:2", "usb:2"};
        // The index was stored when the port was entry 1. With ALSA's two ports back it is entry
        // 3, and entry 1 is usb:1, so the name has to match even without its family prefix.
        QTest::newRow("stored without its family when ALSA listed none, ALSA's ports back")
            << 1 << "synth:in" << Lists{{}, {"usb:1", "usb:2"}}
            << Lists{{"synth:in"}, {"synth:in"}} << QStringList{"synth:in", "synth:in"};
    }
    void chosenPortFollowedAsTheOtherFamilyComesAndGoes()
    {
        QFETCH(int, index);
        QFETCH(QString, chosenName);
        QFETCH(Lists, alsa);
        QFETCH(Lists, jack);
        QFETCH(QStringList, played);
        // The order here fixes the numbering: family 0 is ALSA and family 1 is JACK, as the loop
        // below relies on.
        OutputFixture f(RecordingOutput::Families{{"ALSA", {}}, {"JACK", {}}});
        f.module.Index_Sortie = static_cast<std::int16_t>(index);
        f.module.chosenName = chosenName.toStdString();
        QStringList got;
        for (qsizetype key = 0; key < alsa.size(); ++key) {
            for (auto [family, names] : {std::pair{0, alsa[key]}, std::pair{1, jack[key]}}) {
                f.output.ports(family).names.clear();
                for (const QString& name : names)
                    f.output.ports(family).names.push_back(name.toStdString());
            }
            f.output.portLog.events.clear();
            f.sequences.Preparer_Sortie();
            f.sequences.Envoyer_Message(0x90, 60, 64, 1536);
            f.sequences.Liberer_Sortie();
            f.output.settle();
            got << playedAt(f);
        }
        QCOMPARE(got, played);
    }

    void rangeRule_data()
    {
        QTest::addColumn<int>("devices");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("device");   // written to DeviceIndex
        QTest::addColumn<int>("indexAfter");
        QTest::newRow("default") << 3 << 0 << -1 << 0;
        QTest::newRow("first device") << 3 << 1 << 0 << 1;
        // The boundary of the rule: only an index above the count is reset. With 3 devices, index
        // 3 is written as 2, the last of 0 to 2.
        QTest::newRow("index equal to the count: last device") << 3 << 3 << 2 << 3;
        QTest::newRow("index above the count: back to default") << 3 << 4 << -1 << 0;
        QTest::newRow("no devices at all") << 0 << 1 << -1 << 0;
        // Only the upper end is checked, so -1 is kept and written as -2, a device that may fail
        // to open.
        QTest::newRow("negative passes the rule") << 3 << -1 << -2 << -1;
    }
    void rangeRule()
    {
        QFETCH(int, devices);
        QFETCH(int, index);
        QFETCH(int, device);
        QFETCH(int, indexAfter);
        // Start-up and the preparation before a send must apply the same rule, so each row runs
        // through both with a fresh fixture.
        for (bool atStartup : {false, true}) {
            OutputFixture f(devices);
            f.module.Index_Sortie = static_cast<std::int16_t>(index);
            try {
                if (atStartup)
                    f.sequences.openAtStartup();
                else
                    f.sequences.Preparer_Sortie();
            } catch (const MidiOutputError&) {
                QVERIFY2(device < -1, "only a device below -1 may fail to open");
            }
            // Checked after the catch, since the device number and the corrected index must be in
            // place even when opening fails.
            QVERIFY(f.calls().contains(QString("DeviceIndex %1").arg(device)));
            QCOMPARE(int(f.module.Index_Sortie), indexAfter);
        }
    }

    void prepareCallOrder()
    {
        OutputFixture f;
        f.module.Index_Sortie = 2;
        f.sequences.Preparer_Sortie();
        // The preparation starts with a release, which stops after asking the port state because
        // nothing is open. The device count comes before the device number, as the range rule
        // needs it, and Command 1 opens last.
        QCOMPARE(f.calls(), (QStringList{"Command 5", "PortState", "DeviceCount", "DeviceIndex 1",
                                         "Command 1"}));
        QCOMPARE(f.output.portLog.events, std::vector<std::string>{"open Port 1"});
    }

    void startupOpensWithoutReleasing()
    {
        OutputFixture f;
        f.module.Index_Sortie = 3;
        f.sequences.openAtStartup();
        // No Command 5 or PortState here, unlike the preparation: start-up goes straight to the
        // range rule and the opening.
        QCOMPARE(f.calls(), (QStringList{"DeviceCount", "DeviceIndex 2", "Command 1"}));
        QVERIFY(f.output.isHeld());
    }

    void startupFailurePropagates()
    {
        OutputFixture f;
        // Makes the opening command fail. The exception must reach the caller, and the output must
        // not count as held afterwards.
        f.output.failAtCommand = 1;
        QVERIFY_THROWS_EXCEPTION(MidiOutputError, f.sequences.openAtStartup());
        QVERIFY(!f.output.isHeld());
    }

    void releaseTwiceWithNothingOpen()
    {
        OutputFixture f;
        f.sequences.Liberer_Sortie();
        f.sequences.Liberer_Sortie();
        QCOMPARE(f.calls(), (QStringList{"Command 5", "PortState", "Command 5", "PortState"}));
        f.sequences.Preparer_Sortie();
        // Drops the calls of the preparation, so the comparison below sees the two releases alone.
        f.clear();
        f.sequences.Liberer_Sortie();
        f.sequences.Liberer_Sortie();
        // The first release finds the port open and closes it with Command 2; the second finds
        // nothing open and stops after PortState.
        QCOMPARE(f.calls(),
                 (QStringList{"Command 5", "PortState", "Command 2", "Command 5", "PortState"}));
        QVERIFY(!f.output.isHeld());
    }

    void messageFieldsInOrder()
    {
        OutputFixture f;
        f.sequences.Preparer_Sortie();
        f.clear();
        f.sequences.Envoyer_Message(0xB0, 6, 100, 1536);
        // Every field is written before Command 7, which sends them. 0xB0 is recorded as 176.
        QCOMPARE(f.calls(),
                 (QStringList{"Status 176", "Data1 6", "Data2 100", "ExtraWord 1536", "Command 7"}));
        // Three bytes go out, in hexadecimal: 100 becomes 64, and the extra word 1536 is not among
        // them.
        QCOMPARE(f.sent(), QStringList{"B0 06 64"});
    }

    void deviceRemovedBetweenSends()
    {
        OutputFixture f;
        f.module.Index_Sortie = 3;
        f.sequences.Preparer_Sortie();
        f.sequences.Envoyer_Message(0x90, 60, 64, 1536);
        f.output.ports().names.pop_back();  // device 2 unplugged
        // Index 3 is now above the count of 2, so it falls to 0. No separate release is called:
        // the preparation itself closes Port 2 before it opens the default.
        f.sequences.Preparer_Sortie();
        f.sequences.Envoyer_Message(0x80, 60, 0, 0);
        QCOMPARE(int(f.module.Index_Sortie), 0);
        QCOMPARE(f.output.portLog.events,
                 (std::vector<std::string>{"open Port 2", "close Port 2", "open Default"}));
    }

    void dialogChoiceOpensNothing()
    {
        OutputFixture f;
        f.module.Index_Sortie = 7;  // above the count: not corrected here
        f.sequences.selectChosenDevice();
        // Only the device number is written, 7 - 1 = 6. The count is not read, so the range rule
        // is left to the next preparation.
        QCOMPARE(f.calls(), QStringList{"DeviceIndex 6"});
        QVERIFY(f.output.portLog.events.empty());
    }

    void errorReport()
    {
        OutputFixture f;
        f.module.Index_Sortie = 5;
        f.module.Erreur_Sortie();
        // The report also drops the choice, from 5 to 0, so a later preparation takes the default
        // device.
        QCOMPARE(int(f.module.Index_Sortie), 0);
        QCOMPARE(f.reporter.shown, std::vector<std::string>{
                                       "Tessaline|Erreur sur sortie MIDI. Veuillez relancer l'application."});
    }
};

// Runs the tests without creating an application object, so code added here must not depend on
// one, as widgets do.
QTEST_APPLESS_MAIN(TestOutputSequences)
#include "tst_output_sequences.moc"
