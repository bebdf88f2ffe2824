// The keys that other input stands for: an Alt alternate of a key the terminal may keep, and a
// click on a label of the function-key line.
#pragma once

namespace bt {

// The key that a left click on the message line stands for: on "F1 Opens.", "F2 Saves.",
// "F3 Prints." or "ESC Quits." wherever the line shows one, its key; else 0.
int clicked_label_key(int x, int y);

// Makes the last event the key it stands for, so that the main loop and the viewer act on it as
// on that key: Alt-1 to Alt-0, Alt-Home and Alt-End, and a click on a label.
void event_as_key();

}  // namespace bt
