// Where the keys come from: standard input, or the controlling terminal when standard input
// carries the data to show (bytaram -). Every terminal backend reads its keys from key_fd().
#pragma once

namespace bt {

enum class Key_input { standard_input, controlling_terminal };

// Chosen by the start-up before init_video; standard input unless set.
void set_key_input(Key_input k);
Key_input key_input();

// The descriptor the backend reads keys from and sets the terminal's modes on: 0 for standard
// input, else /dev/tty opened for reading and writing (close-on-exec, not made the controlling
// terminal). -1 with errno set when it cannot be opened. A backend calls it in open() and gives
// the descriptor back with close_key_fd in close().
int open_key_fd();
void close_key_fd(int fd);

// Whether standard input is a terminal (the user's keys rather than data).
bool stdin_is_terminal();

}  // namespace bt
