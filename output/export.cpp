// The hex file export.
#include "output/export.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "document/convert.h"
#include "platform/files/file_names.h"
#include "platform/files/files.h"
#include "platform/kit/message_line.h"
#include "platform/kit/progress.h"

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
bool create_temp(File& f, std::string& name, mode_t mode) {
  std::random_device rd;
  for (int i = 0; i < Temp_tries; ++i) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(rd()));
    name = std::string(".bytaram-") + suffix + ".tmp";
    if (f.open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, mode)) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

// The lines are made a run of them at a time straight from the document's bytes; a line the
// viewer trimmed is taken as line_text gives it.
constexpr size_t Run_lines = 4096;
// A long export hands what it wrote to the disk every this many bytes, so that the final sync
// finds little left to wait for.
constexpr uint64_t Writeback_bytes = 8 << 20;

// Input read as far as needed is read on a run ahead of the lines written, and a byte past it, so
// that the last line is known as such: a dump of a pipe starts at once and streams.
bool write_lines(File& f, Editor_rec* editor, Progress* progress) {
  const Line_store& store = editor->text;
  std::vector<uint8_t> bytes(Run_lines * Bytes_per_line);
  std::string piece;
  piece.resize(Run_lines * (Line_cols + 2) + 1);
  int64_t trimmed = store.trimmed.first_from(0);
  uint64_t written = 0, handed = 0;
  bool gone = false;
  for (int64_t first = 0; !gone;) {
    doc_need(editor, static_cast<uint64_t>(first + static_cast<int64_t>(Run_lines)) * Bytes_per_line + 1);
    const int64_t lines = editor->lines;
    const uint64_t size = doc_size(editor);
    if (first >= lines) break;
    if (progress && !progress->step(static_cast<uint64_t>(first) * Bytes_per_line, size)) return false;
    const int64_t n = std::min<int64_t>(Run_lines, lines - first);
    const uint64_t off = static_cast<uint64_t>(first) * Bytes_per_line;
    const size_t got = doc_read(editor, off, bytes.data(), static_cast<size_t>(n) * Bytes_per_line);
    char* out = piece.data();
    int64_t done = 0;
    for (; done < n; ++done) {
      const int64_t line = first + done;
      const size_t at = static_cast<size_t>(done) * Bytes_per_line;
      const size_t k = got > at ? std::min<size_t>(Bytes_per_line, got - at) : 0;
      // Bytes that are gone (the file shrank while shown) end the export where they end.
      if (k == 0 && off + at < size) {
        gone = true;
        break;
      }
      if (line == trimmed) {
        const Line_text t = line_text(editor, line);
        std::memcpy(out, t.c_str(), t.size());
        out += t.size();
        trimmed = store.trimmed.first_from(line + 1);
      } else {
        const bool more = k == Bytes_per_line && (off + at + Bytes_per_line < size || store.cut);
        out += put_hex_line(bytes.data() + at, k, more, out);
      }
      *out++ = '\r';
      *out++ = '\n';
    }
    if (!f.write_all(piece.data(), static_cast<size_t>(out - piece.data()))) return false;
    written += static_cast<uint64_t>(out - piece.data());
    if (written - handed >= Writeback_bytes) {
      f.start_writeback(handed, written - handed);
      handed = written;
    }
    first += done;
  }
  return f.write_all(&Ctrl_z, 1);
}

// "NAME has been saved as NAME.HEX. ..." in the message line: when the two names do not both
// fit, each is cut at its start, the saved file's name keeping at least half the room.
// The same words between the names and after them for a document kept only in part.
std::string saved_message(const std::string& name, const std::string& out, const std::string& as = Saved_as,
                          const std::string& tail = Saved_tail) {
  const std::string a = display_name(name), b = display_name(out);
  const size_t fixed = as.size() + tail.size();
  const size_t room = fixed < Msg_cols ? Msg_cols - fixed : 0;
  const size_t b_room = room - std::min(a.size(), room / 2);
  const std::string b_cells = cut_start(b, b_room);
  return cut_start(a, room - b_cells.size()) + as + b_cells + tail;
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
    ok = (!replacing || f.chmod(old_mode & 0777)) && write_lines(f, editor, &progress) && f.sync() &&
         f.close();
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
  return write_lines(f, editor, nullptr) && f.close();
}

}  // namespace bt
