// What a message costs on its way to a real JACK port (dummy driver), sent
// the way the program sends it: release, re-open, fill the fields, send.
//
//   build/bench_output --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// It starts its own JACK server and recorder, and ends by checking that a
// whole all-notes-off series reached the recorder, in order.

#include "controllers/controllers.h"
#include "midi_out/output_sequences.h"
#include "midi_out/system_output.h"
#include "support/fake_view.h"
#include "support/jack_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

struct Rig {
    JackServer server{true};
    MidiRecorder recorder;
    std::unique_ptr<MidiOutput> output;
    RecordingReporter reporter;
    Module1 module{reporter};
    std::unique_ptr<OutputSequences> sequences;
    FakeView view;
    bool settleRequested = false;

    bool start()
    {
        QString why;
        if (!server.start(&why) || !recorder.start(&why)) {
            std::fprintf(stderr, "bench_output: %s\n", qPrintable(why));
            return false;
        }
        output = makeSystemMidiOutput();
        sequences = std::make_unique<OutputSequences>(*output, module);
        const QDeadlineTimer deadline(5000);
        while (output->DeviceCount() < 1 && !deadline.hasExpired())
            QThread::msleep(10);
        if (output->DeviceCount() < 1) {
            std::fprintf(stderr, "bench_output: the recorder's port never appeared\n");
            return false;
        }
        module.Index_Sortie = 1;
        return true;
    }

    // As the program does: a release asks for settling once idle.
    void settleLikeTheProgram(bool on)
    {
        output->setSettleRequest(on ? std::function<void()>([this] { settleRequested = true; })
                                    : std::function<void()>());
    }
    void idle()
    {
        if (settleRequested) {
            settleRequested = false;
            output->settle();
        }
    }
};

Rig* g_rig = nullptr;

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Times one key press, Preparer_Sortie + Envoyer_Message, per iteration.
void noteOns(benchmark::State& state, bool lazyRelease)
{
    Rig& rig = *g_rig;
    rig.settleLikeTheProgram(lazyRelease);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rig.sequences->Preparer_Sortie();
        rig.sequences->Envoyer_Message(0x90, 60, 64, 1536);
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - start));
        rig.idle();
        // A note every 200 µs lets JACK drain the buffer, as a player's would.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    rig.settleLikeTheProgram(true);
}

// As the program sends: the release is physical only once idle.
void BM_NoteOn(benchmark::State& state) { noteOns(state, true); }
BENCHMARK(BM_NoteOn)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The same with the port really closed and reopened around every message.
void BM_NoteOnReopeningThePort(benchmark::State& state) { noteOns(state, false); }
BENCHMARK(BM_NoteOnReopeningThePort)->UseManualTime()->Iterations(30)->Unit(benchmark::kMicrosecond);

// The 2048 Note Offs of all notes off, handed over back to back.
void BM_AllNotesOff(benchmark::State& state)
{
    Rig& rig = *g_rig;
    rig.settleLikeTheProgram(true);
    bool loading = false;
    Controllers controllers(*rig.sequences, rig.view, loading);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        controllers.allNotesOff();
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - start));
        rig.idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
BENCHMARK(BM_AllNotesOff)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

// Counts a fresh series at a fresh recorder: every message, in order.
int checkNothingLost(Rig& rig)
{
    MidiRecorder counter("counter");
    QString why;
    if (!counter.start(&why)) {
        std::fprintf(stderr, "bench_output: %s\n", qPrintable(why));
        return 1;
    }
    const QDeadlineTimer deadline(5000);
    int device = -1;
    while ((device = deviceNamed(*rig.output, "counter:in")) < 0 && !deadline.hasExpired())
        QThread::msleep(10);
    rig.module.Index_Sortie = static_cast<std::int16_t>(device + 1);
    bool loading = false;
    Controllers(*rig.sequences, rig.view, loading).allNotesOff();
    const QStringList got = counter.waitForEvents(2048, 10000);
    int inOrder = 0;
    for (int i = 0; i < got.size() && i < 2048; ++i)
        if (got[i] == QString::asprintf("%02X %02X 00", 0x80 + i / 128, i % 128))
            ++inOrder;
    std::printf("all notes off at a JACK recorder: %lld received, %d in order, %d lost\n",
                static_cast<long long>(got.size()), inOrder, 2048 - inOrder);
    return inOrder == 2048 && got.size() == 2048 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Rig rig;
    if (!rig.start())
        return 1;
    g_rig = &rig;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return checkNothingLost(rig);
}
