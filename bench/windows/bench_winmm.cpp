// What a Note On costs through Windows' multimedia API, sent the way the
// program sends it (release, re-open, fill the fields, send), to the device
// whose name holds "VirMIDI 0-0": the Windows build's counterpart of
// bench_alsa, run under Wine in the ALSA guest (bench/windows/winmm_guest.sh),
// where Wine hands it to the same sequencer port. Prints the median, the
// 95th percentile and the mean, in microseconds, of 2000 Note Ons.
#include "midi_out/output_sequences.h"
#include "midi_out/system_output.h"
#include "support/fake_view.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <thread>
#include <vector>

int main()
{
    const std::unique_ptr<MidiOutput> output = makeSystemMidiOutput();
    RecordingReporter reporter;
    Module1 module{reporter};
    OutputSequences sequences{*output, module};
    bool settleRequested = false;
    output->setSettleRequest([&] { settleRequested = true; });

    const int count = output->DeviceCount();
    for (int device = 0; device < count && module.Index_Sortie == 0; ++device) {
        output->DeviceIndex(device);
        if (output->DeviceName().find("VirMIDI 0-0") != std::string::npos)
            module.Index_Sortie = static_cast<std::int16_t>(device + 1);
    }
    if (module.Index_Sortie == 0) {
        std::fprintf(stderr, "bench_winmm: no VirMIDI 0-0 among %d devices\n", count);
        return 1;
    }

    constexpr int kNotes = 2000;
    std::vector<double> micros;
    micros.reserve(kNotes);
    for (int i = 0; i < kNotes; ++i) {
        const auto start = std::chrono::steady_clock::now();
        sequences.Preparer_Sortie();
        sequences.Envoyer_Message(0x90, 60, 64, 1536);
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
        if (settleRequested) {
            settleRequested = false;
            output->settle();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double mean = std::accumulate(micros.begin(), micros.end(), 0.0) / kNotes;
    std::sort(micros.begin(), micros.end());
    std::printf("winmm Note On to VirMIDI 0-0: median %.1f us, p95 %.1f us, mean %.1f us "
                "(%d notes, %d devices)\n",
                micros[kNotes / 2], micros[kNotes * 95 / 100], mean, kNotes, count);
    return 0;
}
