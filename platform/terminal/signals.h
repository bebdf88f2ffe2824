// Signals from outside: termination requests, resizes and SIGPIPE, turned into flags and a
// self-pipe that the terminal backend can wait on.
#pragma once

namespace bt {

// Installs the handlers (SIGTERM, SIGHUP, SIGINT, SIGWINCH) and ignores SIGPIPE and SIGXFSZ.
void install_signal_handlers();
// The signal number of a pending SIGTERM, SIGHUP or SIGINT, or 0.
int pending_terminate_signal();
// True once after each SIGWINCH.
bool take_resize();
// Readable while a signal is pending; the terminal backend polls it beside the keyboard.
int signal_wake_fd();
void drain_signal_wake_fd();
// Makes a termination request pending and wakes the wait, as the handler of SIGTERM, SIGHUP and
// SIGINT does; safe inside a signal handler.
void post_terminate_signal(int sig);
// Forgets pending signals and empties the self-pipe, as at start-up; the handlers stay installed.
void signals_reset();

}  // namespace bt
