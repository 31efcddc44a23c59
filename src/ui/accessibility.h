#pragma once

#include <cstdint>

class QString;

struct MainWindowLayout;

// What a screen reader finds in the main window: French names for every
// control, the piano keys as buttons named by their note that a press
// action plays, and the selectors with the values they show (they hold
// negated values so that their top end is the highest).
namespace accessibility {

// Teaches Qt's accessibility the program's own key and selector widgets.
// Once, before any window is shown.
void install();

// Names the controls; the keys for the octave whose lowest note is `base`.
void nameControls(MainWindowLayout& ui, std::uint8_t base);

// The controller slider's name, with the controller it sends.
void nameSlider(MainWindowLayout& ui, const QString& controller);

// The keys' names after an octave change.
void nameKeys(MainWindowLayout& ui, std::uint8_t base);

// "Do 3", "Fa dièse 4": a note number as a French speaker names it, with
// the program's octave numbers (60 is "Do 3").
const char* pitchName(std::uint8_t note);

}  // namespace accessibility
