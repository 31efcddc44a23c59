// What loading a SoundFont costs the built-in synthesizer, which reads all
// of it into memory before the first note: the time the loading takes (off
// the window's thread, while the audio opens) and the resident memory it
// adds. One load a run (a second in the same process would reuse memory the
// first freed): run it a few times.
//
//   synth_load SOUNDFONT

#include "synth/general_midi_synth.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

long residentKib()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: synth_load SOUNDFONT\n");
        return 2;
    }
    const long before = residentKib();
    const auto begun = std::chrono::steady_clock::now();
    const GeneralMidiSynth synth(std::vector<std::string>{argv[1]});
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
    std::printf("loaded in %.0f ms, %.0f MiB more resident\n", ms,
                (residentKib() - before) / 1024.0);
    return 0;
}
