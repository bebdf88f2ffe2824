// The printer spooler. The spool file is the queue: appended bytes, or those a printout's source
// makes when asked, collect in a small buffer and go to the file in blocks, up to the window; each
// idle call reads the next piece back and hands it to the printer without blocking, so a slow or
// stopped printer never holds up the keyboard. Once the printer has had all the file held, the
// file is emptied and filled afresh, so it never outgrows the window.
#include "platform/printing/spooler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files/files.h"
#include "platform/kit/event.h"
#include "platform/printing/cups_client.h"
#include "platform/printing/printer_ports.h"
#include "platform/printing/spool_file.h"

namespace bt {

struct Spool_state {
  std::string device, target;     // the port's name and where it leads
  File dev;                       // a printer device, FIFO or file
  bool printer_device = false;    // dev is a character device: its errors prompt the user
  bool made_dev = false;          // dev is a file that init_printer created
  Job_report dev_report;          // failed once a file or FIFO took no more
  std::unique_ptr<Cups_job> job;  // or a print service job
  std::string job_name;
  std::string appended;                  // every byte appended, kept for a printout made again
  bool appended_whole = true;            // appended holds all of them
  bool source_done = false;              // the source has given all of the printout
  File spool_out, spool_in;              // the spool file, written at its end and read from its start
  std::string tail;                      // appended bytes not yet in the spool file
  size_t window = Spool_window;          // the most the spool file holds
  std::unique_ptr<Print_source> source;  // the rest of the printout, made when asked for
  bool spool_failed = false;             // the spool file took no more; the rest stays in tail
  uint64_t spooled = 0;                  // bytes in the spool file since it was last emptied
  uint64_t taken = 0;                    // bytes of those read back from it
  std::vector<char> piece;               // read back, not yet taken by the printer
  size_t piece_pos = 0;
  uint64_t handed = 0;  // bytes the printer has taken
};

Print_rec Print;

namespace {

// Appended bytes are written to the spool file once this many have collected.
constexpr size_t Flush_size = 4096;

// Why the last opening failed; written by init_printer and set_print_cause.
std::string Cause;

// Set by spooler_retry while a printer operation reports a failure, taken by that operation.
bool Retry_asked = false;
// Nonzero while a printer is being opened: its failure may be tried again as well.
int Opening = 0;

bool take_retry() {
  const bool r = Retry_asked;
  Retry_asked = false;
  return r;
}

// Open records, in the order they were opened; written by init_printer and end_printer.
std::vector<Print_rec*> Open_records;

// A record ended while one of its operations reported a failure (the critical-error prompt may
// end the printout from inside it) is closed at once but freed only when that operation is back.
// Written by Busy_scope, end_printer and spooler_reset.
int Busy = 0;
std::vector<std::unique_ptr<Spool_state>> Ended;

struct Busy_scope {
  Busy_scope() { ++Busy; }
  ~Busy_scope() {
    if (--Busy == 0) Ended.clear();
  }
  Busy_scope(const Busy_scope&) = delete;
  Busy_scope& operator=(const Busy_scope&) = delete;
};

void flush_tail(Spool_state& st) {
  while (!st.spool_failed && !st.tail.empty() && st.spooled < st.window) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(st.tail.size(), st.window - st.spooled));
    const ssize_t w = st.spool_out.write_some(st.tail.data(), n);
    if (w <= 0) {
      st.spool_failed = true;  // a full disk loses nothing: the rest is passed on from memory
      break;
    }
    st.tail.erase(0, static_cast<size_t>(w));
    st.spooled += static_cast<uint64_t>(w);
  }
}

// Once all the spool file held has been read back, it is emptied for the next window.
void restart_spool(Spool_state& st) {
  if (st.spool_failed || st.spooled == 0 || st.taken < st.spooled) return;
  const bool emptied = ::ftruncate(st.spool_out.fd(), 0) == 0 &&
                       ::lseek(st.spool_out.fd(), 0, SEEK_SET) == 0 &&
                       ::lseek(st.spool_in.fd(), 0, SEEK_SET) == 0;
  // A file that cannot be emptied would only grow: the rest is passed on from memory.
  if (!emptied) st.spool_failed = true;
  st.spooled = st.taken = 0;
}

// Asks the source for the next part of the printout until a window of it waits.
void top_up(Spool_state& st) {
  while (st.source && !st.source_done && st.tail.size() < st.window)
    if (!st.source->more(st.tail)) st.source_done = true;
}

// Refills the piece from the queue; false when the queue is empty.
bool next_piece(Spool_state& st) {
  st.piece.clear();
  st.piece_pos = 0;
  restart_spool(st);
  top_up(st);
  flush_tail(st);
  if (st.taken < st.spooled) {
    st.piece.resize(static_cast<size_t>(std::min<uint64_t>(Spool_piece, st.spooled - st.taken)));
    const ssize_t r = st.spool_in.read(st.piece.data(), st.piece.size());
    if (r > 0) {
      st.piece.resize(static_cast<size_t>(r));
      st.taken += static_cast<uint64_t>(r);
      return true;
    }
    st.piece.clear();
    // The file is shorter than what was written to it, or cannot be read: what it held is gone.
    if (r == 0 || errno != EIO) st.taken = st.spooled;
    return false;
  }
  if (!st.tail.empty()) {
    const size_t n = std::min(Spool_piece, st.tail.size());
    st.piece.assign(st.tail.begin(), st.tail.begin() + static_cast<std::ptrdiff_t>(n));
    st.tail.erase(0, n);
    return true;
  }
  return false;
}

bool has_more(const Spool_state& st) {
  return st.piece_pos < st.piece.size() || st.taken < st.spooled || !st.tail.empty() ||
         (st.source && !st.source_done);
}

std::string target_cause(const Spool_state& st, const std::string& why) {
  return st.device + " is " + st.target + ": " + why;
}

std::string service_cause() { return "The print service at " + cups_server() + " does not answer"; }

// A print service job made for the queue, its name given; null with the cause set when the queue
// cannot be used.
std::unique_ptr<Cups_job> queue_job(Spool_state& st) {
  bool raw = false;
  const std::string queue = target_queue(st.target, &raw);
  auto job = std::make_unique<Cups_job>();
  Svc how;
  if (job->start(queue, raw, &how)) return job;
  if (how == Svc::silent || how == Svc::absent)
    Cause = service_cause();
  else if (how == Svc::answered)
    Cause = target_cause(st, job->cause().empty() ? "cannot be used" : job->cause());
  return nullptr;
}

// The queue's job broke and the user asked to try again: a new job with the whole printout.
void print_again(Spool_state& st) {
  st.job->cancel();
  st.job = queue_job(st);
  if (!st.job || !st.appended_whole || (st.source && !st.source->rewind())) {
    st.job.reset();
    st.dev_report = Job_report{Job_end::failed, "the printout cannot be made again", true};
    return;
  }
  st.source_done = false;
  st.tail = st.appended;
  st.piece.clear();
  st.piece_pos = 0;
  st.spooled = st.taken = 0;
  if (!st.spool_failed &&
      (::ftruncate(st.spool_out.fd(), 0) != 0 || ::lseek(st.spool_out.fd(), 0, SEEK_SET) != 0 ||
       ::lseek(st.spool_in.fd(), 0, SEEK_SET) != 0))
    st.spool_failed = true;
  Svc how;
  st.job->create(st.job_name, &how);
}

// A file or FIFO that is full or lost its reader ends the printout with the system's words: no
// one can feed it paper or put it online. Its other failures are the device's, as for a
// printer. The bytes taken, 0 when it would block, -1 on a failure reported to the user.
ssize_t write_plain(Spool_state& st, const char* data, size_t n) {
  const ssize_t w = file_system().write(st.dev.fd(), data, n, st.dev.path());
  if (w >= 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return std::max<ssize_t>(w, 0);
  const int err = errno;
  if (err == ENOSPC || err == EDQUOT || err == EFBIG || err == EPIPE) {
    st.dev_report = Job_report{Job_end::failed, std::strerror(err)};
    st.dev.close();
    return 0;
  }
  report_failure(err, Fop::write, Fkind::printer);
  return -1;
}

// One piece for one record; nonzero while it has more to do at once.
int pass_piece(Print_rec* p) {
  Spool_state* st = p->st.get();
  if (!st || st->dev_report.end == Job_end::failed) return 0;
  Busy_scope busy;
  if (st->job && !st->job->taking()) {
    st->job->follow();  // the document's end and release, the job followed, or a broken one cancelled
    return 0;
  }
  if (st->piece_pos >= st->piece.size()) {
    const bool got = next_piece(*st);
    if (p->st.get() != st) return 0;
    if (!got) {
      // Everything is out: a service job is ended and followed; a device has printed it all.
      if (st->job && !has_more(*st)) st->job->follow();
      return 0;
    }
  }
  const char* data = st->piece.data() + st->piece_pos;
  const size_t n = st->piece.size() - st->piece_pos;
  const ssize_t w = st->job              ? st->job->write_some(data, n)
                    : st->printer_device ? st->dev.write_some(data, n)
                                         : write_plain(*st, data, n);
  const bool would_block = w == 0 || (w < 0 && !st->job && (errno == EAGAIN || errno == EWOULDBLOCK));
  if (p->st.get() != st) return 0;  // the printout was ended while the failure was reported
  if (st->dev_report.end == Job_end::failed) return 0;
  if (w < 0 && st->job) {
    if (take_retry()) print_again(*st);
    return 1;
  }
  take_retry();  // a device is tried again in any case: the piece stays queued
  if (w > 0) {
    st->piece_pos += static_cast<size_t>(w);
    st->handed += static_cast<uint64_t>(w);
    return 1;
  }
  // A printer that takes nothing now wakes the wait once it can (a print service job asks for
  // its own wait); a failed piece stays queued and is tried again at once: the printout goes on
  // unless the user ends it.
  if (would_block) {
    if (!st->job) idle_wait_fd(st->dev.fd(), POLLOUT);
    return 0;
  }
  return 1;
}

int append(Print_rec* p, const char* s, size_t n) {
  Spool_state* st = p ? p->st.get() : nullptr;
  if (!st) return 0;
  Busy_scope busy;
  st->tail.append(s, n);
  if (st->appended_whole && st->appended.size() + n <= st->window)
    st->appended.append(s, n);
  else
    st->appended_whole = false;
  if (st->tail.size() >= Flush_size) flush_tail(*st);
  return 1;
}

// Opens the device; a failure the user answers with T is tried again.
bool open_path(Spool_state& st) {
  // A file named as a printer is created; a device path never is.
  const bool may_create = !st.target.starts_with("/dev/");
  const int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_APPEND;
  for (;;) {
    ++Opening;
    // Made here when it was not there, so that a failed F3 can take it away again.
    bool ok = may_create && st.dev.open(st.target, flags | O_CREAT | O_EXCL, 0666, Fkind::printer);
    st.made_dev = ok;
    if (!ok && (!may_create || errno == EEXIST)) ok = st.dev.open(st.target, flags, 0666, Fkind::printer);
    const int err = errno;
    --Opening;
    if (ok) return true;
    if (!take_retry()) {
      Cause = target_cause(st, std::strerror(err));
      return false;
    }
  }
}

bool open_device(Spool_state& st) {
  if (!target_queue(st.target).empty()) {
    st.job = queue_job(st);
    return st.job != nullptr;
  }
  if (!open_path(st)) return false;
  st.printer_device = path_kind(st.target) == Path_kind::char_device;
  // A serial line or terminal must pass the bytes as they are, CR LF and form feeds included.
  termios tio{};
  if (::isatty(st.dev.fd()) && ::tcgetattr(st.dev.fd(), &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(st.dev.fd(), TCSANOW, &tio);
  }
  return true;
}

}  // namespace

// A printer file this opening made, taken away again while it is still empty.
void drop_made_file(Spool_state& st) {
  struct stat now {
  }, made{};
  if (st.made_dev && st.dev.is_open() && ::fstat(st.dev.fd(), &made) == 0 && made.st_size == 0 &&
      ::lstat(st.target.c_str(), &now) == 0 && now.st_dev == made.st_dev && now.st_ino == made.st_ino)
    ::unlink(st.target.c_str());
}

int init_printer(const char* device, const char* spool_name, int32_t /*size*/, int32_t limit, Print_rec* p) {
  end_printer(p);
  const int port = port_index(device);
  if (port < 0 || !spool_name) return 0;
  auto st = std::make_unique<Spool_state>();
  st->device = device;
  st->target = port_target(port);
  if (limit > 0) st->window = static_cast<size_t>(limit);
  if (st->target.empty() || !open_device(*st)) return 0;
  if (!spool_create(spool_name, st->spool_out, st->spool_in, &Cause)) {
    drop_made_file(*st);
    return 0;
  }
  Cause.clear();
  p->st = std::move(st);
  Open_records.push_back(p);
  return 1;
}

int print_printf(Print_rec* p, const char* fmt, ...) {
  if (!p || !p->st) return 0;
  va_list ap, again;
  va_start(ap, fmt);
  va_copy(again, ap);
  const int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  if (n < 0) {
    va_end(again);
    return 0;
  }
  std::string s(static_cast<size_t>(n), '\0');
  std::vsnprintf(s.data(), s.size() + 1, fmt, again);
  va_end(again);
  return append(p, s.data(), s.size());
}

int print_char(int c, Print_rec* p) {
  const char ch = static_cast<char>(c);
  return append(p, &ch, 1);
}

int print_source(Print_rec* p, std::unique_ptr<Print_source> src) {
  Spool_state* st = p ? p->st.get() : nullptr;
  if (!st || st->source || !src) return 0;
  st->source = std::move(src);
  return 1;
}

int print_start_job(Print_rec* p, const std::string& name) {
  Spool_state* st = p ? p->st.get() : nullptr;
  if (!st) return 0;
  st->job_name = name;
  if (!st->job) return 1;
  Busy_scope busy;
  Svc how;
  return st->job->create(name, &how) ? 1 : 0;
}

int print_in_bkgrnd() {
  int more = 0;
  const std::vector<Print_rec*> records = Open_records;  // a failure may end a record meanwhile
  for (Print_rec* p : records)
    if (std::find(Open_records.begin(), Open_records.end(), p) != Open_records.end()) more |= pass_piece(p);
  return more;
}

void end_printer(Print_rec* p) {
  if (!p || !p->st) return;
  Open_records.erase(std::remove(Open_records.begin(), Open_records.end(), p), Open_records.end());
  std::unique_ptr<Spool_state> st = std::move(p->st);
  if (st->job) st->job->cancel();
  drop_made_file(*st);
  st->dev.close();
  st->spool_out.close();
  st->spool_in.close();
  if (Busy > 0) Ended.push_back(std::move(st));
}

bool spooler_retry() {
  if (Busy == 0 && Opening == 0) return false;
  Retry_asked = true;
  return true;
}

const std::string& print_cause() { return Cause; }

void set_print_cause(const std::string& cause) { Cause = cause; }

void spooler_reset() {
  Cause.clear();
  Retry_asked = false;
  Opening = 0;
  while (!Open_records.empty()) end_printer(Open_records.back());
  Ended.clear();
  Busy = 0;
}

int print_as_text(const Print_rec* p) { return p && p->st && p->st->job && p->st->job->text() ? 1 : 0; }

Job_report print_report(const Print_rec* p) {
  const Spool_state* st = p ? p->st.get() : nullptr;
  if (!st) return {};
  if (st->dev_report.end != Job_end::running) return st->dev_report;
  if (st->job) return st->job->report();
  return has_more(*st) ? Job_report{} : Job_report{Job_end::done, ""};
}

bool print_handed_over(const Print_rec* p) {
  const Spool_state* st = p ? p->st.get() : nullptr;
  return st && !has_more(*st) && (!st->job || st->job->released());
}

uint64_t print_handed(const Print_rec* p) { return p && p->st ? p->st->handed : 0; }

int print_job_id(const Print_rec* p) {
  const Spool_state* st = p ? p->st.get() : nullptr;
  return st && st->job ? st->job->id() : 0;
}

int spooler_device_fd(const std::string& target) {
  for (const Print_rec* p : Open_records)
    if (p->st && p->st->target == target && p->st->dev.is_open()) return p->st->dev.fd();
  return -1;
}

}  // namespace bt
