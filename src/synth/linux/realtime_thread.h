#pragma once

// Raises the calling thread, which renders the synthesizer for a sound
// server or a card, to realtime scheduling where the system allows it (a
// realtime group, RTKit's limits, root), so other work on the machine does
// not hold it up; ordinary scheduling otherwise.
void raiseToRealtime();
