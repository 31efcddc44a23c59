/*
 * Resets the shared index first, so it is already 0 while the error is reported.
 */
#include "midi_out/module1.h"

void Module1::Erreur_Sortie()
{
    Index_Sortie = 0;
    m_reporter.showError(kTitle, kErrorText);
}
