// The hex file export (F2): the shown document written as text lines to NAME.HEX in the
// current directory.
#pragma once
#include <cstdint>
#include <string>

#include "document/editor.h"
#include "platform/files/files.h"
#include "platform/kit/progress.h"

namespace bt {

constexpr const char* Hex_ext = ".HEX";
constexpr const char* Saved_as = " has been saved as ";
constexpr const char* Saved_tail = ". F1 Opens. F3 Prints. ESC Exits.";

// Where the export's text goes.
class Hex_sink {
 public:
  virtual ~Hex_sink() = default;
  // Writes all n bytes; false on a failure, which has been reported.
  virtual bool put(const char* data, size_t n) = 0;
};

// A File, whatever its descriptor (File::adopt takes any: a pipe or standard output as well):
// every failure is classified and reported as File reports it. With writeback, what was written
// is handed to the disk every few MiB, so that a final File::sync finds little left to wait for;
// it is for a regular file only.
class File_sink : public Hex_sink {
 public:
  File_sink(File& file, bool writeback) : file_(file), writeback_(writeback) {}
  bool put(const char* data, size_t n) override;

 private:
  File& file_;
  bool writeback_;
  uint64_t written_ = 0, handed_ = 0;
};

// Writes the first lines of the document as the export shows them, each followed by CR LF,
// then one byte 26, to out: the text of NAME.HEX. A document whose bytes end early (the file
// shrank while shown) ends there. Progress, where given, is stepped before each run of lines; false when
// ESC stopped it or out failed. A long document is converted on threads of its own while out
// is written; out, the document and progress are used only from the calling thread.
bool write_hex_text(Editor_rec* editor, int64_t lines, Progress* progress, Hex_sink& out);

// Filename up to its first '.', then ".HEX".
std::string hex_name(const std::string& filename);

// Writes every line of the document as it stands, each followed by CR LF, then one byte 26, to
// hex_name(Filename) in the current directory, replacing a file of that name, unless that file is
// the one the document is read from (then it says so and nothing is touched). The file is
// written under a temporary name beside it and takes the name only when all of it was written,
// so a save that fails leaves an earlier NAME.HEX as it was. message receives the report of
// the saving in every case. 1 when saved, 0 when not.
int16_t write_file(Editor_rec* editor, std::string& message);

// Writes the same bytes as write_file into the open descriptor fd (named name in failures), which
// stays open, as they are made: nothing is kept, whatever the size. Input read as far as needed is
// read on as the lines go out. True when all of it was written; false with errno set when a write
// failed.
bool dump_file(Editor_rec* editor, int fd, const std::string& name);

}  // namespace bt
