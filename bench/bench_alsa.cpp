// What a Note On costs on its way to a USB-like ALSA sequencer port, sent
// the way the program sends it (release, re-open, fill the fields, send),
// with as many sequencer ports as the machine has. Run where a sequencer
// exists, with snd-virmidi loaded (bench/alsa_ports.sh does both counts):
//
//   alsa-guest build/bench_alsa --benchmark_repetitions=3

#include "midi_out/output_sequences.h"
#include "midi_out/system_output.h"
#include "support/fake_view.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

struct Rig {
    std::unique_ptr<MidiOutput> output = makeSystemMidiOutput();
    RecordingReporter reporter;
    Module1 module{reporter};
    OutputSequences sequences{*output, module};
    bool settleRequested = false;
    int ports = 0;

    bool start()
    {
        // The program's settle: a release is physical only once idle.
        output->setSettleRequest([this] { settleRequested = true; });
        const int count = output->DeviceCount();
        for (int device = 0; device < count; ++device) {
            output->DeviceIndex(device);
            const std::string name = output->DeviceName();
            ports += name.find("VirMIDI") != std::string::npos;
            if (name.find("VirMIDI 0-0") != std::string::npos && module.Index_Sortie == 0)
                module.Index_Sortie = static_cast<std::int16_t>(device + 1);
        }
        std::printf("%d VirMIDI ports, %d devices in all\n", ports, count);
        return module.Index_Sortie > 0;
    }
};

Rig* g_rig = nullptr;

void BM_NoteOnToVirmidi(benchmark::State& state)
{
    Rig& rig = *g_rig;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rig.sequences.Preparer_Sortie();
        rig.sequences.Envoyer_Message(0x90, 60, 64, 1536);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (rig.settleRequested) {
            rig.settleRequested = false;
            rig.output->settle();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    state.counters["ports"] = rig.ports;
}
BENCHMARK(BM_NoteOnToVirmidi)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    Rig rig;
    if (!rig.start()) {
        std::fprintf(stderr, "bench_alsa: no VirMIDI port (snd-virmidi not loaded?)\n");
        return 1;
    }
    g_rig = &rig;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
