#pragma once

#include <stdexcept>
#include <string>

// The one way the MIDI output signals a failure: a device number that names
// no device, a port that vanished, a server that stopped, a send that could
// not be handed over. The text is French and fit to show to the user.
class MidiOutputError : public std::runtime_error {
public:
    explicit MidiOutputError(const std::string& what) : std::runtime_error(what) {}
};
