#include "midi_out/windows/winmm_calls.h"

WinMmCalls WinMmCalls::system()
{
    return {
        [] { return midiOutGetNumDevs(); },
        [](UINT_PTR id, MIDIOUTCAPSW* caps, UINT size) {
            return midiOutGetDevCapsW(id, caps, size);
        },
        [](HMIDIOUT* handle, UINT id) { return midiOutOpen(handle, id, 0, 0, CALLBACK_NULL); },
        [](HMIDIOUT handle, DWORD message) { return midiOutShortMsg(handle, message); },
        [](HMIDIOUT handle) { return midiOutClose(handle); },
        [](MMRESULT error, LPWSTR text, UINT size) {
            return midiOutGetErrorTextW(error, text, size);
        },
        // A device is addressed by its id cast to a handle.
        [](UINT id, UINT message, DWORD_PTR param1, DWORD_PTR param2) {
            return midiOutMessage(reinterpret_cast<HMIDIOUT>(static_cast<UINT_PTR>(id)), message,
                                  param1, param2);
        },
    };
}
