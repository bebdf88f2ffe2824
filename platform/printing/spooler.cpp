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
#include <vector>

#include "platform/files/files.h"
#include "platform/printing/cups_client.h"
#include "platform/printing/printer_ports.h"
#include "platform/kit/event.h"

namespace bt {

struct Spool_state {
  std::string target;
  File dev;                              // a printer device, FIFO or file
  std::unique_ptr<Cups_job> job;         // or a print service job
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
  while (st.source && st.tail.size() < st.window)
    if (!st.source->more(st.tail)) st.source.reset();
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
  return st.piece_pos < st.piece.size() || st.taken < st.spooled || !st.tail.empty() || st.source;
}

// One piece for one record; nonzero while it has more to do at once.
int pass_piece(Print_rec* p) {
  Spool_state* st = p->st.get();
  if (!st) return 0;
  Busy_scope busy;
  if (st->piece_pos >= st->piece.size()) {
    const bool got = next_piece(*st);
    if (p->st.get() != st) return 0;
    if (!got) {
      // Everything is out: a service job is ended and followed; a device has printed it all.
      if (st->job && !has_more(*st)) st->job->follow();
      return 0;
    }
  }
  if (st->job && !st->job->streaming()) return 0;  // the service gave the job up
  const char* data = st->piece.data() + st->piece_pos;
  const size_t n = st->piece.size() - st->piece_pos;
  const ssize_t w = st->job ? st->job->write_some(data, n) : st->dev.write_some(data, n);
  const bool would_block = w == 0 || (w < 0 && !st->job && (errno == EAGAIN || errno == EWOULDBLOCK));
  if (p->st.get() != st) return 0;  // the printout was ended while the failure was reported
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
  if (st->tail.size() >= Flush_size) flush_tail(*st);
  return 1;
}

bool open_device(Spool_state& st) {
  bool raw = false;
  const std::string queue = target_queue(st.target, &raw);
  if (!queue.empty()) {
    st.job = std::make_unique<Cups_job>();
    Svc how;
    return st.job->start(queue, "bytaram printout", raw, &how);
  }
  // A file named as a printer is created; a device path never is.
  const int create = st.target.starts_with("/dev/") ? 0 : O_CREAT;
  if (!st.dev.open(st.target, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_APPEND | create, 0666, Fkind::printer))
    return false;
  // A serial line or terminal must pass the bytes as they are, CR LF and form feeds included.
  termios tio{};
  if (::isatty(st.dev.fd()) && ::tcgetattr(st.dev.fd(), &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(st.dev.fd(), TCSANOW, &tio);
  }
  return true;
}

bool same_file(const File& a, const File& b) {
  struct stat sa {
  }, sb{};
  return ::fstat(a.fd(), &sa) == 0 && ::fstat(b.fd(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino && S_ISREG(sa.st_mode);
}

}  // namespace

int init_printer(const char* device, const char* spool_name, int32_t /*size*/, int32_t limit, Print_rec* p) {
  end_printer(p);
  const int port = port_index(device);
  if (port < 0 || !spool_name) return 0;
  auto st = std::make_unique<Spool_state>();
  st->target = port_target(port);
  if (limit > 0) st->window = static_cast<size_t>(limit);
  if (st->target.empty() || !open_device(*st)) return 0;
  // O_EXCL with O_NOFOLLOW: a file or link planted under the name is never written through.
  if (!st->spool_out.open(spool_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0600)) return 0;
  if (!st->spool_in.open(spool_name, O_RDONLY | O_NOFOLLOW | O_NOCTTY) ||
      !same_file(st->spool_out, st->spool_in))
    return 0;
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
  st->dev.close();
  st->spool_out.close();
  st->spool_in.close();
  if (Busy > 0) Ended.push_back(std::move(st));
}

void spooler_reset() {
  while (!Open_records.empty()) end_printer(Open_records.back());
  Ended.clear();
  Busy = 0;
}

int print_as_text(const Print_rec* p) { return p && p->st && p->st->job && p->st->job->text() ? 1 : 0; }

Job_report print_report(const Print_rec* p) {
  const Spool_state* st = p ? p->st.get() : nullptr;
  if (!st) return {};
  if (st->job) return st->job->report();
  return has_more(*st) ? Job_report{} : Job_report{Job_end::done, ""};
}

bool print_handed_over(const Print_rec* p) {
  const Spool_state* st = p ? p->st.get() : nullptr;
  return st && !has_more(*st) && !(st->job && st->job->streaming());
}

uint64_t print_handed(const Print_rec* p) { return p && p->st ? p->st->handed : 0; }

std::string print_job_name(const Print_rec* p) {
  const Spool_state* st = p ? p->st.get() : nullptr;
  return st && st->job ? st->job->name() : std::string();
}

int spooler_device_fd(const std::string& target) {
  for (const Print_rec* p : Open_records)
    if (p->st && p->st->target == target && p->st->dev.is_open()) return p->st->dev.fd();
  return -1;
}

}  // namespace bt
