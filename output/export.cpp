// The hex file export.
#include "output/export.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/files/file_names.h"
#include "platform/files/files.h"

namespace bt {

namespace {

constexpr char Ctrl_z = 26;
// Lines are handed to the file services in pieces of about this size.
constexpr size_t Piece = 64 * 1024;
constexpr int Temp_tries = 100;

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

bool write_lines(File& f, Editor_rec* editor, int lines) {
  std::string piece;
  piece.reserve(Piece + Line_size + 2);
  for (int i = 0; i < lines; ++i) {
    const Line_text t = line_text(editor, i);
    piece.append(t.c_str(), t.size());
    piece += "\r\n";
    if (piece.size() >= Piece) {
      if (!f.write_all(piece.data(), piece.size())) return false;
      piece.clear();
    }
  }
  piece += Ctrl_z;
  return f.write_all(piece.data(), piece.size());
}

}  // namespace

std::string hex_name(const std::string& filename) { return filename.substr(0, filename.find('.')) + Hex_ext; }

int16_t write_file(Editor_rec* editor, std::string& message) {
  const int lines = editor->lines;
  const std::string out = hex_name(Filename);
  message = display_name(Filename) + Saved_as + display_name(out) + Saved_tail;
  if (!doc_loaded(editor)) return 0;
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
    ok = (!replacing || f.chmod(old_mode & 0777)) && write_lines(f, editor, lines) && f.sync() && f.close();
  }
  if (ok) ok = fs_rename(temp, out);
  if (!ok) fs_remove(temp);
  fs_unfinished(temp, false);
  return ok ? 1 : 0;
}

}  // namespace bt
