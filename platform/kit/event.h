// Events: the kit's event record, wait_event with its idle function, plain key reads, the keys
// kept while nothing could serve them, and waits on other descriptors together with the keyboard.
#pragma once
#include <poll.h>

#include <cstdint>
#include <span>

#include "platform/kit/mouse.h"

namespace bt {

struct Event_rec {
  int16_t type = 0;      // 0 key; 1 mouse
  int16_t key = 0;       // character code, or 256 + BIOS scan code
  Mouse_report mouse{};  // type 1: the report, in screen cells
  int64_t at_ms = 0;     // type 1: when it was read, on the system's clock
};
// The last event; written by wait_event only.
extern Event_rec Event;

// An idle function returns nonzero while it can do more at once, so that wait_event only looks
// for a key and calls it again; with zero, wait_event sleeps until a key arrives, one of the
// descriptors the function asked for is ready, or the time it asked for has passed.
using Idle_func = int (*)();
void set_idle_func(Idle_func f);
Idle_func idle_func();
// Called by the idle function, for the wait that follows this call only.
void idle_wait_fd(int fd, short events);
void idle_wait_ms(int ms);

// Presents the screen, then waits for a key, calling the idle function between polls. Kept keys
// are served first.
void wait_event();
// One turn of idle work for a run without a screen: calls f and, when it has nothing more to do
// at once, sleeps until a descriptor it asked for is ready, its time has passed or a termination
// signal arrives, at most max_ms (-1: as long as f asked; without limit when it asked nothing).
// f's result.
int idle_turn(Idle_func f, int max_ms);
// Reads one key without calling the idle function (the critical-error prompt); the mouse does
// nothing there.
int get_key();
// Presents the screen and waits up to timeout_ms for one key without calling the idle
// function: its code, or -1 when none came in time.
int wait_key(int timeout_ms);

// Keys read while nothing could serve them (a printer wait, a print-service request under way):
// wait_event hands them out first, in the order they came. A mouse report is not kept: what it
// pointed at may have moved by then.
void keep_key(int key);
// Takes back the last kept key when it is ESC; true when it was.
bool take_kept_escape();
// Drops every kept key (a new run, or a test).
void drop_kept_keys();

enum class Wait_end { ready, timeout, escape };
// Presents the screen and waits up to timeout_ms (-1: without limit) until one of fds is ready
// for its events (revents filled in). ESC ends the wait and is not kept; every other key typed
// meanwhile is kept. Without a terminal to read, the descriptors alone are waited on.
Wait_end wait_ready(std::span<pollfd> fds, int timeout_ms);

// Called when SIGTERM, SIGHUP or SIGINT arrives from outside; it must not return.
using Terminate_func = void (*)(int sig);
void set_terminate_func(Terminate_func f);
// Acts on a pending termination signal; wait_event, get_key and delay call it.
void poll_signals();

// Puts the events as they are at start-up: no idle or terminate function, no kept key.
void event_reset();

}  // namespace bt
