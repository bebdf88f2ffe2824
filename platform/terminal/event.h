// Events: the kit's event record, wait_event with its idle function, and a plain key read.
#pragma once
#include <cstdint>

namespace bt {

struct Event_rec {
  int16_t type = 0;  // 0 key; 1 mouse (never produced)
  int16_t key = 0;   // character code, or 256 + BIOS scan code
};
// The last event; written by wait_event only.
extern Event_rec Event;

// An idle function returns nonzero while it has more work queued, so that wait_event calls it
// again soon; with zero, wait_event sleeps until a key arrives.
using Idle_func = int (*)();
void set_idle_func(Idle_func f);
Idle_func idle_func();

// Presents the screen, then waits for a key, calling the idle function between polls.
void wait_event();
// Reads one key without calling the idle function (the critical-error prompt).
int get_key();
// Presents the screen and waits up to timeout_ms for one key without calling the idle
// function: its code, or -1 when none came in time.
int wait_key(int timeout_ms);

// Presents the screen and waits up to timeout_ms (-1: without limit) until fd is ready for events
// (POLLIN, POLLOUT) or a key arrives, without calling the idle function: Key_fd_ready, the key's
// code, or Key_none when neither came in time. A termination signal ends the program meanwhile.
int wait_fd_or_key(int fd, short events, int timeout_ms);
// Keeps a key that a wait like the one above read but did not use: wait_event, get_key and
// wait_key deliver the kept keys first, in the order they were typed.
void keep_key(int key);
// Drops the kept keys (a new session of the program starts without them).
void forget_kept_keys();

// Called when SIGTERM, SIGHUP or SIGINT arrives from outside; it must not return.
using Terminate_func = void (*)(int sig);
void set_terminate_func(Terminate_func f);
// Acts on a pending termination signal; wait_event, get_key and delay call it.
void poll_signals();
// Puts the event state as it is at start-up: no event, no idle or terminate function.
void event_reset();

}  // namespace bt
