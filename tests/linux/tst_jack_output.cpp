// The output over a real JACK server (dummy driver) and the project's own
// recorder: exact bytes, a full all-notes-off burst, and the faults of a
// port that vanishes and of a server that stops.
#include "controllers/controllers.h"
#include "midi_out/midi_output_error.h"
#include "midi_out/output_sequences.h"
#include "midi_out/system_output.h"
#include "notes/keyboard_notes.h"
#include "support/fake_view.h"
#include "support/jack_server.h"

#include <QtTest>

#include <chrono>
#include <functional>

namespace {

// Polls `done` for up to `ms`; the device list changes a moment after the
// server tells us about it.
bool waitUntil(const std::function<bool()>& done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (done())
            return true;
        QThread::msleep(10);
    }
    return done();
}

}  // namespace

class TestJackOutput : public QObject {
    Q_OBJECT

    JackServer m_server;  // must come first: it names the server for every client
    MidiRecorder m_recorder;
    std::unique_ptr<MidiOutput> m_output;
    RecordingReporter m_reporter;
    Module1 m_module{m_reporter};
    std::unique_ptr<OutputSequences> m_sequences;
    FakeView m_view;

    void chooseRecorder()
    {
        int device = -1;
        QVERIFY2(waitUntil([&] { return (device = deviceNamed(*m_output, "recorder:in")) >= 0; }),
                 "the recorder's port never appeared in the device list");
        m_module.Index_Sortie = static_cast<std::int16_t>(device + 1);
    }

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(m_server.start(&why), qPrintable(why));
        QVERIFY2(m_recorder.start(&why), qPrintable(why));
        m_output = makeSystemMidiOutput();
        // As in the program: a release closes the port only once idle, which
        // here is between two test functions.
        m_output->setSettleRequest([] {});
        m_sequences = std::make_unique<OutputSequences>(*m_output, m_module);
    }

    void cleanup() { m_output->settle(); }

    void cleanupTestCase()
    {
        m_sequences.reset();
        m_output.reset();
        m_recorder.stop();
        m_server.stop();
    }

    void noteOnAndOff()
    {
        chooseRecorder();
        KeyboardNotes notes(*m_sequences, m_view);
        notes.Maj_Num_Notes();
        notes.octaveChanged(3);
        notes.keyPress(81);
        notes.keyPress(81);  // auto-repeat
        notes.keyRelease(81);
        const QStringList got = m_recorder.waitForEvents(2);
        QCOMPARE(got, (QStringList{"90 3C 40", "80 3C 00"}));
    }

    // Forty keys struck and released one after another: every Note On and
    // Note Off arrives, in order, whether the port stays held between keys
    // (the player pauses) or is let go after each (the window loses the
    // focus, so the next key opens the port afresh and the last Note Off is
    // still on its way as the port closes).
    void everyKeyOfARunArrives_data()
    {
        QTest::addColumn<bool>("releasedBetweenKeys");
        QTest::newRow("held") << false;
        QTest::newRow("released") << true;
    }

    void everyKeyOfARunArrives()
    {
        QFETCH(bool, releasedBetweenKeys);
        chooseRecorder();
        const int before = m_recorder.waitForEvents(0).size();
        KeyboardNotes notes(*m_sequences, m_view);
        notes.Maj_Num_Notes();
        notes.octaveChanged(3);
        constexpr int kRounds = 40;
        for (int round = 0; round < kRounds; ++round) {
            notes.keyPress(81);
            notes.keyRelease(81);
            if (releasedBetweenKeys)
                m_sequences->Liberer_Sortie();
            m_output->settle();
        }
        const QStringList got = m_recorder.waitForEvents(before + 2 * kRounds).mid(before);
        QCOMPARE(got.size(), 2 * kRounds);
        for (int i = 0; i < got.size(); ++i)
            QCOMPARE(got[i], QString(i % 2 ? "80 3C 00" : "90 3C 40"));
    }

    void allNotesOffArrivesWhole()
    {
        chooseRecorder();
        const int before = m_recorder.waitForEvents(0).size();
        bool loading = false;
        Controllers controllers(*m_sequences, m_view, loading);
        controllers.allNotesOff();
        const QStringList got = m_recorder.waitForEvents(before + 2048, 10000).mid(before);
        QCOMPARE(got.size(), 2048);
        for (int i = 0; i < 2048; ++i)
            QCOMPARE(got[i], QString::asprintf("%02X %02X 00", 0x80 + i / 128, i % 128));
    }

    void vanishedPortFailsClearly()
    {
        chooseRecorder();
        const int before = m_recorder.waitForEvents(0).size();
        m_sequences->Preparer_Sortie();
        m_sequences->Envoyer_Message(0x90, 61, 1, 1536);
        QCOMPARE(m_recorder.waitForEvents(before + 1).mid(before), QStringList{"90 3D 01"});
        const int count = m_output->DeviceCount();
        m_recorder.stop();
        QVERIFY2(waitUntil([&] { return m_output->DeviceCount() == count - 1; }),
                 "the device list did not shrink after the recorder stopped");
        QVERIFY_THROWS_EXCEPTION(MidiOutputError, m_sequences->Envoyer_Message(0x90, 60, 64, 1536));
        m_output->DeviceIndex(count - 1);
        QVERIFY_THROWS_EXCEPTION(MidiOutputError, m_output->Command(MidiOutput::kOpen));
    }

    void stoppedServerFailsClearly()
    {
        QString why;
        QVERIFY2(m_recorder.start(&why), qPrintable(why));
        chooseRecorder();
        m_sequences->Preparer_Sortie();
        m_sequences->Envoyer_Message(0x90, 62, 2, 1536);
        QCOMPARE(m_recorder.waitForEvents(1), QStringList{"90 3E 02"});
        m_server.stop();
        QVERIFY2(waitUntil([&] { return m_output->DeviceCount() == 0; }),
                 "the device list did not empty after the server stopped");
        // Many sends, more than the output's buffer holds: each fails, none hangs.
        for (int i = 0; i < 5000; ++i)
            QVERIFY_THROWS_EXCEPTION(MidiOutputError,
                                     m_sequences->Envoyer_Message(0x90, 60, 64, 1536));
        m_output->DeviceIndex(0);
        QVERIFY_THROWS_EXCEPTION(MidiOutputError, m_output->Command(MidiOutput::kOpen));
        m_sequences->Liberer_Sortie();  // releasing a dead port is harmless
    }
};

QTEST_GUILESS_MAIN(TestJackOutput)
#include "tst_jack_output.moc"
