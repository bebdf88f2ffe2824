// The hex file export.
#include "output/export.h"

#include <fcntl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "document/convert.h"
#include "platform/files/file_names.h"
#include "platform/files/files.h"
#include "platform/kit/message_line.h"
#include "platform/kit/progress.h"
#include "platform/process/threads.h"

namespace bt {

namespace {

constexpr char Ctrl_z = 26;
constexpr int Temp_tries = 100;
constexpr const char* Saving = "Saving ";
constexpr const char* Being_shown = " is the file being shown";
constexpr const char* Saved_part_as = " saved as ";

// Creates a new file under an unused name in the current directory. With mode 0666 the user's
// umask gives it the permissions any new file of the user gets; a file that replaces another is
// given that one's mode.
unsigned random_suffix() {
  unsigned v = 0;
  if (getrandom(&v, sizeof v, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof v)) return v;
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<unsigned>(t.tv_nsec) ^ (static_cast<unsigned>(getpid()) << 16);
}

bool create_temp(File& f, std::string& name, mode_t mode) {
  for (int i = 0; i < Temp_tries; ++i) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", random_suffix() + static_cast<unsigned>(i));
    name = std::string(".bytaram-") + suffix + ".tmp";
    if (f.open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, mode)) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

// The lines are made a run of them at a time straight from the document's bytes; a line the
// viewer trimmed is taken as line_text gives it. The runs are read and written here, on the
// thread that owns the terminal (the device-error prompt and ESC need it); a long document has
// them made meanwhile by converter threads, so that the disk never waits for the conversion nor
// the conversion for the disk.
constexpr size_t Run_lines = 8192;
constexpr int Converters = 2;
constexpr int Slots = Converters + 2;  // runs under way at once: converting, written, read ahead
// An export hands what it wrote to the disk every this many bytes, so that the final sync finds
// little left to wait for, up to Writeback_until: past that much the kernel's own writeback,
// which the dirty bytes have set going by then, keeps the disk busier than the small pieces
// handed to it one by one, and the writer is no longer held up where the disk's queue is full.
constexpr uint64_t Writeback_bytes = 8 << 20;
constexpr uint64_t Writeback_until = uint64_t{1} << 30;

// One run of lines: its bytes as read, the trimmed lines' texts, and the text made of them.
struct Run {
  int64_t first = 0, n = 0;
  uint64_t size = 0;  // the document's size when the export began
  bool cut = false;
  std::vector<uint8_t> bytes;
  size_t got = 0;
  std::vector<std::pair<int64_t, Line_text>> trimmed;
  std::vector<char> text;
  size_t text_len = 0;
  bool ends = false;  // the document's bytes end inside this run (the file shrank while shown)
};

void convert_run(Run& r) {
  r.text.resize(static_cast<size_t>(r.n) * (Line_cols + 2));
  char* out = r.text.data();
  size_t t = 0;
  const uint64_t off = static_cast<uint64_t>(r.first) * Bytes_per_line;
  r.ends = false;
  for (int64_t i = 0; i < r.n; ++i) {
    const size_t at = static_cast<size_t>(i) * Bytes_per_line;
    const size_t k = r.got > at ? std::min<size_t>(Bytes_per_line, r.got - at) : 0;
    // Bytes that are gone (the file shrank while shown) end the export where they end.
    if (k == 0 && off + at < r.size) {
      r.ends = true;
      break;
    }
    if (t < r.trimmed.size() && r.trimmed[t].first == r.first + i) {
      const Line_text& lt = r.trimmed[t++].second;
      std::memcpy(out, lt.c_str(), lt.size());
      out += lt.size();
    } else {
      const bool more = k == Bytes_per_line && (off + at + Bytes_per_line < r.size || r.cut);
      out += put_hex_line(r.bytes.data() + at, k, more, out);
    }
    *out++ = '\r';
    *out++ = '\n';
  }
  r.text_len = static_cast<size_t>(out - r.text.data());
}

// The converter threads and the runs they share with the thread that reads and writes. Run
// number q lives in slot q % Slots; the reader fills it, a converter makes its text, the writer
// writes it and so frees the slot.
class Converter_pool {
 public:
  explicit Converter_pool(int threads) {
    // Those that started share the runs; with none the writer makes each run's text itself.
    start_threads(threads_, threads, [this] { work(); });
  }
  ~Converter_pool() {
    {
      std::lock_guard<std::mutex> g(m_);
      quit_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
  }
  Converter_pool(const Converter_pool&) = delete;
  Converter_pool& operator=(const Converter_pool&) = delete;

  Run& slot(int64_t q) { return slots_[static_cast<size_t>(q % Slots)]; }
  // Run q has been filled: a converter may take it.
  void filled(int64_t q) {
    {
      std::lock_guard<std::mutex> g(m_);
      filled_ = q + 1;
    }
    cv_.notify_all();
  }
  // Waits until run q's text is made.
  void wait_converted(int64_t q) {
    if (threads_.empty()) {
      convert_run(slot(q));
      return;
    }
    std::unique_lock<std::mutex> l(m_);
    done_cv_.wait(l, [&] { return converted_[static_cast<size_t>(q % Slots)] == q + 1; });
  }

 private:
  void work() {
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
      cv_.wait(l, [&] { return quit_ || taken_ < filled_; });
      if (quit_) return;
      const int64_t q = taken_++;
      l.unlock();
      convert_run(slot(q));
      l.lock();
      converted_[static_cast<size_t>(q % Slots)] = q + 1;
      done_cv_.notify_all();
    }
  }

  Run slots_[Slots];
  int64_t converted_[Slots] = {};  // per slot: 1 + the run whose text it holds
  int64_t filled_ = 0, taken_ = 0;
  bool quit_ = false;
  std::mutex m_;
  std::condition_variable cv_, done_cv_;
  std::vector<std::thread> threads_;
};

// Reads run r's bytes and its trimmed lines' texts; false when the document's bytes end in it.
bool fill_run(Editor_rec* editor, Run& r, int64_t first, int64_t n, int64_t& trimmed) {
  r.first = first;
  r.n = n;
  r.size = doc_size(editor);
  r.cut = editor->text.cut;
  const size_t want = static_cast<size_t>(n) * Bytes_per_line;
  if (r.bytes.size() < want) r.bytes.resize(want);
  const uint64_t off = static_cast<uint64_t>(first) * Bytes_per_line;
  r.got = doc_read(editor, off, r.bytes.data(), want);
  r.trimmed.clear();
  for (; trimmed >= 0 && trimmed < first + n; trimmed = editor->text.trimmed.first_from(trimmed + 1))
    r.trimmed.emplace_back(trimmed, line_text(editor, trimmed));
  return r.got == want || off + r.got >= r.size;
}

}  // namespace

bool File_sink::put(const char* data, size_t n) {
  if (!file_.write_all(data, n)) return false;
  written_ += n;
  if (writeback_ && written_ - handed_ >= Writeback_bytes && handed_ < Writeback_until) {
    file_.start_writeback(handed_, written_ - handed_);
    handed_ = written_;
  }
  return true;
}

bool write_hex_text(Editor_rec* editor, int64_t lines, Progress* progress, Hex_sink& out) {
  static constexpr char Ctrl_z_byte = Ctrl_z;
  const uint64_t size = doc_size(editor);
  int64_t trimmed = editor->text.trimmed.first_from(0);
  const int64_t runs = (lines + static_cast<int64_t>(Run_lines) - 1) / static_cast<int64_t>(Run_lines);
  auto run_lines = [&](int64_t q) {
    return std::min<int64_t>(static_cast<int64_t>(Run_lines), lines - q * static_cast<int64_t>(Run_lines));
  };
  if (runs <= 1) {  // a short document is made at once, without threads
    Run r;
    if (runs == 1) {
      if (progress && !progress->step(0, size)) return false;
      fill_run(editor, r, 0, run_lines(0), trimmed);
      convert_run(r);
      if (!out.put(r.text.data(), r.text_len)) return false;
    }
    return out.put(&Ctrl_z_byte, 1);
  }
  Converter_pool pool(Converters);
  int64_t next_fill = 0, last = runs;  // last: the runs that hold document bytes
  for (int64_t q = 0; q < last; ++q) {
    while (next_fill < last && next_fill - q < Slots) {
      const int64_t first = next_fill * static_cast<int64_t>(Run_lines);
      if (progress && !progress->step(static_cast<uint64_t>(first) * Bytes_per_line, size)) return false;
      if (!fill_run(editor, pool.slot(next_fill), first, run_lines(next_fill), trimmed)) last = next_fill + 1;
      pool.filled(next_fill++);
    }
    pool.wait_converted(q);
    const Run& r = pool.slot(q);
    if (!out.put(r.text.data(), r.text_len)) return false;
    if (r.ends) break;
  }
  return out.put(&Ctrl_z_byte, 1);
}

namespace {

// "NAME has been saved as NAME.HEX. ..." in the message line: when the two names do not both
// fit, each is cut at its start, the saved file's name keeping at least half the room.
// The same words between the names and after them for a document kept only in part.
std::string saved_message(const std::string& name, const std::string& out, const std::string& as = Saved_as,
                          const std::string& tail = Saved_tail) {
  const std::string a = display_name(name), b = display_name(out);
  const size_t fixed = as.size() + tail.size();
  const size_t room = fixed < Msg_cols ? Msg_cols - fixed : 0;
  const size_t b_room = room - std::min(text_cells(a), room / 2);
  const std::string b_cells = cut_start(b, b_room);
  return cut_start(a, room - text_cells(b_cells)) + as + b_cells + tail;
}

// NAME.HEX would replace the file the document is read from (a link to it included): saving
// it would destroy what is shown.
bool is_shown_file(const Editor_rec* editor, const std::string& out) {
  if (editor->name.empty()) return false;
  return editor->name == Stdin_name ? fs_same_file(out, "", 0) : fs_same_file(out, editor->name);
}

}  // namespace

std::string hex_name(const std::string& filename) { return filename.substr(0, filename.find('.')) + Hex_ext; }

int16_t write_file(Editor_rec* editor, std::string& message) {
  const std::string out = hex_name(Filename);
  message = saved_message(Filename, out);
  if (is_shown_file(editor, out)) {
    msg_notice(with_name("", out, Being_shown));
    return 0;
  }
  if (!doc_loaded(editor)) return 0;
  doc_need(editor, UINT64_MAX);  // input read as far as needed is read to its end
  if (const std::string note = doc_kept_note(editor); !note.empty()) {
    // Input kept only in part is saved in part, and the message says so.
    msg_notice(note);
    editor->text.kept_told = true;
    message = saved_message(Filename, out, Saved_part_as,
                            ", only its first " + std::to_string(doc_size(editor)) + " bytes.");
  }
  const int64_t lines = editor->lines;
  Progress progress(Saving, display_name(out));
  // A read-only file of that name is not replaced, as it could not be written in place.
  if (fs_write_refused(out)) return 0;

  mode_t old_mode = 0;
  const bool replacing = fs_mode(out, old_mode);
  // Created no wider than the old file's mode, which the umask may narrow, then given it exactly.
  const mode_t mode = replacing ? (old_mode & 0777) : 0666;

  std::string temp;
  bool ok;
  {
    File f;
    if (!create_temp(f, temp, mode)) return 0;
    fs_unfinished(temp, true);
    // After a failed write the file is closed without a check: its error was reported already.
    File_sink sink(f, true);
    ok = (!replacing || f.chmod(old_mode & 0777)) && write_hex_text(editor, lines, &progress, sink) &&
         f.sync() && f.close();
  }
  if (ok) ok = fs_rename(temp, out);
  if (!ok) fs_remove(temp);
  fs_unfinished(temp, false);
  return ok ? 1 : 0;
}

bool dump_file(Editor_rec* editor, int fd, const std::string& name) {
  if (!doc_loaded(editor)) {
    errno = EINVAL;
    return false;
  }
  File f;
  f.adopt(::fcntl(fd, F_DUPFD_CLOEXEC, 0), name);
  if (!f.is_open()) return false;
  doc_need(editor, UINT64_MAX);  // input read as far as needed is read to its end
  File_sink sink(f, false);
  return write_hex_text(editor, editor->lines, nullptr, sink) && f.close();
}

}  // namespace bt
