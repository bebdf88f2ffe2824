// Signals from outside: termination requests, resizes and the crash signals. Termination
// requests become a flag and a byte on a self-pipe that the terminal backend waits on; a crash
// or std::terminate gives the terminal back from the handler and ends the process as the
// signal would.
#pragma once
#include <cstddef>

struct termios;

namespace bt {

// Installs the handlers: SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
// SIGVTALRM and SIGPROF ask for the take-down; SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT and
// std::terminate restore the terminal at once; SIGWINCH is a resize, SIGTSTP a suspend request. SIGPIPE and
// SIGXFSZ are ignored, so that a write to a reader gone or past a size limit fails with an error instead.
void install_signal_handlers();
// The signal number of a pending termination request, or 0.
int pending_terminate_signal();
// True once after each SIGWINCH.
bool take_resize();
// How many SIGWINCH have come: changed since it was last read, the terminal's size may have
// changed, whoever took the resize flag.
unsigned resize_count();
// Readable while a signal is pending; the terminal backend polls it beside the keyboard.
int signal_wake_fd();
void drain_signal_wake_fd();
// Makes a termination request pending and wakes the wait, as the handler of SIGTERM, SIGHUP and
// SIGINT does; safe inside a signal handler.
void post_terminate_signal(int sig);
// Forgets pending signals and empties the self-pipe, as at start-up; the handlers stay installed.
void signals_reset();
// True once after each SIGTSTP from outside (a suspend request the terminal backend acts on).
bool take_suspend_request();
// Stops the process as SIGTSTP's default action does; returns once it is continued.
void stop_for_suspend();

// What a crash handler writes to give the terminal back (at most Max_restore bytes, to fd,
// which must not block), and the terminal modes it puts back on tty_fd. Only what it has been
// given is done; clear_terminal_restore() when the terminal has been given back.
constexpr size_t Max_restore = 256;
void set_terminal_restore(int fd, const char* bytes, size_t n, int tty_fd, const termios& modes);
void clear_terminal_restore();
// Gives the terminal back as set_terminal_restore said, with only async-signal-safe calls;
// done at most once.
void restore_terminal_now();
// The handler of std::terminate: gives the terminal back, writes one fixed line to standard
// error and aborts. It names no exception, so the C++ runtime's demangler is not needed.
[[noreturn]] void terminate_quietly();

}  // namespace bt
