#pragma once

#include <string>

// What the note logic needs of the main window: the texts of the channel
// and velocity labels (the messages read them, not the selectors), the
// octave label, and the focus of the key-capture strip.
class KeyboardView {
public:
    virtual ~KeyboardView() = default;
    virtual std::string channelText() const = 0;   // Label1, "1".."16"
    virtual std::string velocityText() const = 0;  // Label2, "64" or " 0".." 127"
    virtual void setOctaveText(const std::string& text) = 0;  // Label5
    virtual void focusKeyStrip() = 0;               // Picture3
};
