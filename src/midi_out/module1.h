#pragma once

#include "midi_out/error_reporter.h"

#include <cstdint>
#include <string>

// What the whole program shares about the output: the chosen entry of the
// device list and the error report.
class Module1 {
public:
    static constexpr const char* kTitle = "Tessaline";
    static constexpr const char* kErrorText = "Erreur sur sortie MIDI. Veuillez relancer l'application.";

    explicit Module1(ErrorReporter& reporter) : m_reporter(reporter) {}

    // Entry 0 is the default device; entry k names device k - 1.
    std::int16_t Index_Sortie = 0;

    // The name the player's chosen entry had; empty when none is known (a
    // setting stored before names were). The notes follow it when the
    // device moves in the list, or comes back after it went.
    std::string chosenName;

    // Falls back to the default device and tells the user; the stored
    // choice is left alone so the next start tries it again.
    void Erreur_Sortie();

private:
    ErrorReporter& m_reporter;
};
