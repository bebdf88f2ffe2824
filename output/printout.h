// The printout of the document, made as the printer takes it: the page layout over the bytes the
// document held when the print command ran, so that what is printed stays as it was then.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "document/editor.h"
#include "platform/printing/spooler.h"

namespace bt {

// The blanks that open every line of the printout but the empty ones.
constexpr const char* Margin = "          ";
constexpr int Margin_width = 10;
// Hex lines on the first page of a printout; every later page holds one less.
constexpr int First_page_lines = 51;

// The pages of a printout of that many lines: 51 on the first page and 50 on every later one,
// a page with the header alone after a full last one.
int64_t printout_pages(int64_t lines);

// Where a printout's bytes come from.
class Print_bytes {
 public:
  virtual ~Print_bytes() = default;
  // Up to n bytes from offset off into out: the count read, 0 at the end or when they cannot be
  // read.
  virtual size_t read(uint64_t off, uint8_t* out, size_t n) = 0;
};

// The bytes of a document held in memory, copied; the bytes of a file through fd, a descriptor
// of the printout's own that it reads with pread and closes.
std::unique_ptr<Print_bytes> copied_bytes(const Editor_rec* editor);
std::unique_ptr<Print_bytes> file_bytes(int fd);

// What a printout is made of, taken when the print command runs.
struct Printout_doc {
  std::unique_ptr<Print_bytes> bytes;
  uint64_t size = 0;  // the document's bytes
  int64_t lines = 0;
  bool cut = false;  // the conversion stopped before the file's end
  Trim_set trimmed;  // the lines the viewer had trimmed
};

// The document as it stands, for a printout: its file through a descriptor of the printout's own
// when the document reads the file in place, else a copy of its bytes.
Printout_doc printout_doc(const Editor_rec* editor);

// The printout's source: the header with name (already in the form the printer takes) on every
// page, the hex lines with margin and CR LF, "Page: N" and a form feed at every page break and
// a form feed at the end; each line in UTF-8 (text_line) when text. A line whose bytes can no
// longer be read (the file shrank) ends the printout there.
std::unique_ptr<Print_source> make_printout(Printout_doc doc, std::string name, bool text);

}  // namespace bt
