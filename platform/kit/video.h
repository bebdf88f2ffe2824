// Video mode: taking the terminal at start-up and giving it back at the end.
#pragma once

namespace bt {

// Sets the 80 x 25 text screen: V_cols and V_rows, a blank screen memory, the cursor hidden, and
// the terminal taken. Returns 0 when there is no terminal to take.
int init_video(int cols, int rows);
// Gives the terminal back as it was before init_video.
void end_video();
// Blanks the screen with the cursor in the top-left corner and presents it.
void clear_screen();
// Puts the video state as it is at start-up: not taken, the program's own terminal in use.
void video_reset();

}  // namespace bt
