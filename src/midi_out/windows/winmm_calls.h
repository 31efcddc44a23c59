#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <functional>

// The few winmm calls the MIDI output makes, as values: the system's own,
// or a test's stand-ins that fail as an unplugged device does.
struct WinMmCalls {
    std::function<UINT()> numDevs;
    std::function<MMRESULT(UINT_PTR id, MIDIOUTCAPSW* caps, UINT size)> getDevCaps;
    std::function<MMRESULT(HMIDIOUT* handle, UINT id)> open;
    std::function<MMRESULT(HMIDIOUT handle, DWORD message)> shortMsg;
    std::function<MMRESULT(HMIDIOUT handle)> close;
    std::function<MMRESULT(MMRESULT error, LPWSTR text, UINT size)> getErrorText;
    // midiOutMessage addressed to a device by its id (the queries the
    // system answers itself, such as the device interface's name).
    std::function<MMRESULT(UINT id, UINT message, DWORD_PTR param1, DWORD_PTR param2)> message;

    static WinMmCalls system();
};
