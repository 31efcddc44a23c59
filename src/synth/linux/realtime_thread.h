#pragma once

// Raises the calling thread, which renders the synthesizer for a sound
// server or a card, to realtime scheduling where the system allows it (a
// realtime group, RTKit's limits, root): a few milliseconds of buffer then
// survive a machine busy with other work. Ordinary scheduling otherwise.
void raiseToRealtime();
