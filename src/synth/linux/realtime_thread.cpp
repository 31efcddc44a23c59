#include "synth/linux/realtime_thread.h"

#include <pthread.h>
#include <sched.h>

void raiseToRealtime()
{
    // FluidSynth's own drivers take the same priority for their threads.
    sched_param param{};
    param.sched_priority = 60;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}
