// Runs without a screen: the document is read as the viewer reads it, and the dump or the
// printout made from it as F2 and F3 make them. Nothing here takes or draws on a terminal;
// every report goes to standard error, and nobody is asked anything: a device error fails the
// operation at once and ends the run.
#include "app/batch.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/shell.h"
#include "document/convert.h"
#include "document/editor.h"
#include "output/export.h"
#include "output/print.h"
#include "output/printer_port.h"
#include "output/printout.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/kit/clock.h"
#include "platform/kit/event.h"
#include "platform/printing/cups_client.h"
#include "platform/printing/printer_ports.h"
#include "platform/printing/spool_file.h"
#include "platform/printing/spooler.h"
#include "platform/process/process.h"
#include "platform/process/signals.h"

namespace bt {

namespace {

constexpr const char* Stdout_name = "standard output";
constexpr const char* Cut_warning =
    " is too large: the dump holds its first 5,999 lines (77,987 bytes); "
    "--whole takes every byte";
constexpr const char* Kept_warning = ": only the first 1 GiB is kept";
constexpr const char* No_printer = "No printer installed? Insufficient space on Hard Drive? Other?";

// The first device error a file or printer operation met in this run, as the critical-error
// handler heard of it. Written by note_device_error only.
bool Device_failed = false;
int Device_errno = 0;
unsigned Device_code = 0;

// The critical-error handler of a run without a screen: nobody is asked, the operation fails.
int note_device_error(unsigned /*devword*/, unsigned code) {
  if (!Device_failed) {
    Device_failed = true;
    Device_errno = errno;  // report_failure hands the handler the failure with errno still set
    Device_code = code;
  }
  return 1;
}

// Why the device failed, in the system's words where it gave them.
std::string device_reason() {
  if (Device_errno != 0) return std::strerror(Device_errno);
  return Device_code < 16 ? "device error " + std::to_string(Device_code) : "device error";
}

// A name as it may stand in a message: control characters would act on the terminal.
std::string shown(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

void say(const std::string& text) { std::fputs(("bytaram: " + text + "\n").c_str(), stderr); }

// The name of the file in messages and in the printout's header.
std::string file_title(const Options& opts) { return opts.file == Stdin_name ? Stdin_title : opts.file; }

// Reads opts.file into the document as the viewer would; false, with the reason said, when it
// cannot be opened or read.
bool load(const Options& opts) {
  Device_failed = false;
  Device_errno = 0;
  Whole = opts.whole;
  set_crit_handler(note_device_error);
  if (!create_edit(&Editor, &Editor_win)) {
    say("not enough memory for the document");
    return false;
  }
  Editor.name = opts.file;
  read_file(&Editor);
  if (Last_read.open_error != 0) {
    say("cannot open " + shown(file_title(opts)) + ": " + open_failure_reason(Last_read.open_error));
    return false;
  }
  if (Device_failed) {
    say(shown(file_title(opts)) + ": " + device_reason());
    return false;
  }
  return true;
}

// What a document that does not hold the whole file says, as F2 would have saved it.
void warn_if_cut(const Options& opts) {
  if (Editor.text.cut) say("warning: " + shown(file_title(opts)) + Cut_warning);
  if (Editor.text.whole && Editor.text.whole->hit_limit())
    say("warning: " + shown(file_title(opts)) + Kept_warning);
}

// Ends the run as a pipe's writer ends when its reader has gone.
[[noreturn]] void end_as_broken_pipe() {
  ::signal(SIGPIPE, SIG_DFL);
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
  ::raise(SIGPIPE);
  std::_Exit(128 + SIGPIPE);  // as a shell reports the signal, should it not end the process
}

// LPT1 leads to the port given on the command line; its printer is asked as any other.
class Named_port final : public Port_source {
 public:
  explicit Named_port(std::string target) : target_(std::move(target)) {}
  Port_targets find() override { return {target_, "", ""}; }
  int status(const std::string& target) override { return machine_.status(target); }

 private:
  std::string target_;
  System_ports machine_;
};

// The printout with a count of what it has made: the parts (the header, then one a line) and
// their bytes, from which the size of the whole is estimated for the progress.
class Counted_printout final : public Print_source {
 public:
  explicit Counted_printout(std::unique_ptr<Print_source> inner) : inner_(std::move(inner)) {}
  bool more(std::string& out) override {
    const size_t before = out.size();
    const bool got = inner_->more(out);
    if (got) {
      Made_bytes += out.size() - before;
      ++Made_parts;
    }
    return got;
  }
  // Written by more() only, read by the progress.
  static inline uint64_t Made_bytes = 0;
  static inline int64_t Made_parts = 0;

 private:
  std::unique_ptr<Print_source> inner_;
};

// "Printing NAME... 42%" on standard error, while it is a terminal, rewritten in place.
class Print_progress {
 public:
  explicit Print_progress(const std::string& name) : on_(::isatty(STDERR_FILENO) == 1), name_(shown(name)) {}
  ~Print_progress() {
    if (shown_) std::fputs(("\r" + std::string(width_, ' ') + "\r").c_str(), stderr);
  }
  Print_progress(const Print_progress&) = delete;
  Print_progress& operator=(const Print_progress&) = delete;
  void update(uint64_t handed, int64_t lines) {
    const int64_t made_lines = Counted_printout::Made_parts - 1;  // the first part is the header
    if (!on_ || made_lines <= 0) return;
    // Lines of a printout are all about as long: the whole is estimated from those made so far.
    const double whole = static_cast<double>(Counted_printout::Made_bytes) / static_cast<double>(made_lines) *
                         static_cast<double>(std::max<int64_t>(lines, 1));
    const int percent = static_cast<int>(std::min(99.0, 100.0 * static_cast<double>(handed) / whole));
    if (percent == percent_) return;
    percent_ = percent;
    const std::string text = "Printing " + name_ + "... " + std::to_string(percent) + "%";
    width_ = std::max(width_, text.size());
    std::fputs(("\r" + text).c_str(), stderr);
    shown_ = true;
  }

 private:
  bool on_;
  std::string name_;
  int percent_ = -1;
  bool shown_ = false;
  size_t width_ = 0;
};

// Gives the spooler the printout of the document as F3 does, counted for the progress.
void queue_printout() {
  Counted_printout::Made_bytes = 0;
  Counted_printout::Made_parts = 0;
  if (auto src = hex_printout(&Editor, &Print))
    print_source(&Print, std::make_unique<Counted_printout>(std::move(src)));
}

// Ends a printout that the run gives up, with its spool file.
void end_printout() {
  end_printer(&Print);
  del_print_buff();
}

// SIGTERM, SIGHUP, SIGINT: the printout is ended as at the end of any run, then the signal's
// default action, so that the parent sees how the run ended.
void end_on_signal(int sig) {
  end_printout();
  sys_exit_signal(sig);
}

// The print service's turn, as F3 takes it: once a request found the service silent, the later
// requests of the search and the waits end at once, so a stopped server costs one wait.
struct Service_turn {
  Service_turn() { cups_turn(true); }
  ~Service_turn() { cups_turn(false); }
  Service_turn(const Service_turn&) = delete;
  Service_turn& operator=(const Service_turn&) = delete;
};

// 1 when the printer on port is online and has paper, 0 when not (why says which message F3
// shows), -1 when the print service gave no answer.
int printer_ready(int port, const char*& why) {
  const int st = port_status(port);
  if (st < 0) return -1;
  if ((st & Lp_selected) == 0 || (st & Lp_io_error) != 0) {
    why = Offline_msg;
    return 0;
  }
  if ((st & Lp_paper_out) != 0) {
    why = Paper_msg;
    return 0;
  }
  return 1;
}

// The wait's message with the printer's own reason after it, as F3 shows them.
std::string with_reason(const char* why) {
  const std::string reason = port_reason();
  return reason.empty() ? std::string(why) : std::string(why) + "  " + reason;
}

// Waits until the printer is ready, at most wait_ms; each new answer that it is not is said
// once. False, with the reason said, when it did not become ready.
bool wait_for_printer(int port, int64_t wait_ms) {
  const int64_t until = clk().now_ms() + wait_ms;
  std::string told;
  for (;;) {
    const char* why = nullptr;
    const int r = printer_ready(port, why);
    if (r > 0) return true;
    if (r < 0) {
      say(job_outcome(Job_report{Job_end::failed, Service_silent, true}));
      return false;
    }
    const std::string line = with_reason(why);
    if (line != told) say(shown(line));
    told = line;
    const int64_t left = until - clk().now_ms();
    if (left <= 0) {
      say("the printer is not ready after " + std::to_string(wait_ms / 1000) +
          " seconds; nothing was printed");
      return false;
    }
    clk().sleep_ms(static_cast<int>(std::min<int64_t>(left, Printer_poll_ms)));
    poll_signals();
  }
}

// Makes the print service's job, named as F3 names it; false, with the service's refusal said,
// when it could not be made.
bool start_job(const Options& opts) {
  if (print_start_job(&Print, job_name(opts.file))) return true;
  Job_report r = print_report(&Print);
  if (r.end != Job_end::failed) r = Job_report{Job_end::failed, Service_silent, true};
  say(shown(job_outcome(r)));
  return false;
}

// What a job that --wait left unended says: held, no longer known, or still on its way.
void say_unended(const Job_report& r) {
  if (r.end == Job_end::held || r.end == Job_end::unknown)
    say(shown(job_outcome(r)));
  else
    say("job " + std::to_string(print_job_id(&Print)) + " is still printing");
}

// Passes the printout to the printer and follows it to its end, at most wait_ms once all of it
// has been handed over; the exit status.
int follow_printout(const std::string& port_name, int64_t wait_ms) {
  int64_t until = -1;  // set once the printout is handed over whole
  Print_progress progress(Fullname);
  for (;;) {
    progress.update(print_handed(&Print), Editor.lines);
    const Job_report r = print_report(&Print);
    if (r.end == Job_end::done) return 0;
    // A service job's own report comes first: a broken stream is a device error as well.
    if (r.end == Job_end::failed) {
      say(shown(job_outcome(r)));
      return Exit_failed;
    }
    if (Device_failed) {
      say(job_outcome(Job_report{Job_end::failed, port_name + ": " + device_reason()}));
      end_printout();
      return Exit_failed;
    }
    if (until < 0 && print_handed_over(&Print)) {
      until = clk().now_ms() + wait_ms;
      if (wait_ms == 0) {
        if (const int job = print_job_id(&Print); job > 0) std::printf("%d\n", job);
        return 0;
      }
    }
    const int64_t left = until < 0 ? -1 : until - clk().now_ms();
    if (until >= 0 && left <= 0) {
      say_unended(r);
      return Exit_held;
    }
    idle_turn(print_in_bkgrnd,
              static_cast<int>(std::min<int64_t>(left < 0 ? Printer_poll_ms : left, Printer_poll_ms)));
  }
}

// Finds the printer, waits until it is ready and makes its job: the port, or -1 when the run
// ends there (the reason said).
int open_printer(const Options& opts, int64_t wait_ms) {
  Service_turn turn;
  int error = 0;
  const int port = ready_printer(&error);
  if (error != 0) {
    if (!print_cause().empty()) say(shown(print_cause()));
    say(No_printer);
    return -1;
  }
  queue_printout();
  return wait_for_printer(port, wait_ms) && start_job(opts) ? port : -1;
}

}  // namespace

int batch_dump(const Options& opts) {
  // A reader that goes away (| head) ends the dump at once and quietly.
  ::signal(SIGPIPE, SIG_DFL);
  int status = 0;
  if (!load(opts)) {
    status = Exit_failed;
  } else if (!dump_file(&Editor, STDOUT_FILENO, Stdout_name)) {
    if (errno == EPIPE) end_as_broken_pipe();
    say(std::string(Stdout_name) + ": " + std::strerror(errno));
    status = Exit_failed;
  } else if (Device_failed) {
    say(shown(file_title(opts)) + ": " + device_reason());
    status = Exit_failed;
  } else {
    warn_if_cut(opts);
  }
  destroy_edit(&Editor);
  return status;
}

int batch_print(const Options& opts) {
  install_signal_handlers();
  ::signal(SIGTSTP, SIG_DFL);  // no terminal to give back: Ctrl-Z stops the run as any other
  set_terminate_func(end_on_signal);
  Fullname = file_title(opts);
  Filename = opts.file == Stdin_name ? std::string("stdin") : base_name(opts.file);
  if (!load(opts)) return Exit_failed;
  doc_need(&Editor, UINT64_MAX);  // input read as far as needed is read to its end
  const int64_t pages = printout_pages(Editor.lines);
  if (pages > Pages_unasked && !opts.yes) {
    say("the printout of " + shown(Fullname) + " has " + std::to_string(pages) +
        " pages; --yes prints them all");
    destroy_edit(&Editor);
    return Exit_refused;
  }
  Named_port named(opts.printer);
  if (!opts.printer.empty()) install_port_source(&named);
  const int64_t wait_ms = opts.wait_seconds * 1000;
  int status = Exit_failed;
  if (const int port = open_printer(opts, wait_ms); port >= 0) {
    const std::string port_name = "LPT" + std::to_string(port + 1) + " (" + shown(port_target(port)) + ")";
    status = follow_printout(port_name, wait_ms);
  }
  // A job handed over whole stays with the print service; anything else still queued is lost.
  end_printer(&Print);
  del_print_buff();
  install_port_source(nullptr);
  destroy_edit(&Editor);
  return status;
}

}  // namespace bt
