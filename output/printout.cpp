// The printout made as the printer takes it, line by line from the bytes taken at F3.
#include "output/printout.h"

#include <algorithm>
#include <vector>

#include "output/print.h"
#include "platform/files/files.h"

namespace bt {

namespace {

constexpr const char* Rule = "_____________________________________________________\r\n";
constexpr int Lines_per_page = First_page_lines - 1;
constexpr char Form_feed = '\f';
// Bytes read from the source at a time: whole lines.
constexpr size_t Block_lines = 4096;

class Copied_bytes final : public Print_bytes {
 public:
  explicit Copied_bytes(std::vector<uint8_t> b) : bytes_(std::move(b)) {}
  size_t read(uint64_t off, uint8_t* out, size_t n) override {
    if (off >= bytes_.size()) return 0;
    const size_t k = static_cast<size_t>(std::min<uint64_t>(n, bytes_.size() - off));
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(off), k, out);
    return k;
  }

 private:
  std::vector<uint8_t> bytes_;
};

class File_bytes final : public Print_bytes {
 public:
  explicit File_bytes(int fd) : file_(fd) {}
  size_t read(uint64_t off, uint8_t* out, size_t n) override { return file_.read(off, out, n); }

 private:
  Shared_reader file_;
};

class Printout final : public Print_source {
 public:
  Printout(Printout_doc doc, std::string name, bool text)
      : doc_(std::move(doc)), name_(std::move(name)), text_(text) {}

  bool more(std::string& out) override {
    switch (stage_) {
      case Stage::header:
        add_header(out);
        stage_ = Stage::lines;
        return true;
      case Stage::lines:
        if (next_ >= doc_.lines || !add_line(out, next_)) {
          out += Form_feed;
          stage_ = Stage::done;
          return true;
        }
        ++next_;
        return true;
      case Stage::done: break;
    }
    return false;
  }

  // The bytes are those taken at F3: the printout made again is the same.
  bool rewind() override {
    stage_ = Stage::header;
    next_ = 0;
    page_ = 0;
    block_.clear();
    block_off_ = 0;
    return true;
  }

 private:
  enum class Stage { header, lines, done };

  void add_header(std::string& out) const {
    out.append(Margin).append(Rule);
    out.append(Margin).append(name_).append("\r\n");
    out.append(Margin).append(Rule);
    out.append("\r\n\r\n");
  }

  // Line i, and the page break after it when one falls there; false when its bytes are gone.
  bool add_line(std::string& out, int64_t i) {
    Line_text t;
    if (!make_line(i, t)) return false;
    out.append(Margin).append(text_ ? text_line(t.c_str()) : std::string(t.c_str())).append("\r\n");
    if (i % Lines_per_page == 0 && page_ != 0) {
      out.append("\r\n\r\n").append(Margin).append("Page: " + std::to_string(page_) + "\r\n");
      out += Form_feed;
      add_header(out);
      ++page_;
    }
    if (page_ == 0) page_ = 1;
    return true;
  }

  // The text of line i as the document made it at F3: its bytes, the two blanks of a line after
  // which the conversion went on, and the viewer's trim.
  bool make_line(int64_t i, Line_text& t) {
    const uint64_t first = static_cast<uint64_t>(i) * Bytes_per_line;
    if (first >= doc_.size) {
      t = Line_text{};  // the one empty line of an empty document
      return true;
    }
    const size_t want = static_cast<size_t>(std::min<uint64_t>(Bytes_per_line, doc_.size - first));
    uint8_t bytes[Bytes_per_line];
    const size_t n = fetch(first, bytes, want);
    if (n == 0) return false;
    const bool more = first + Bytes_per_line < doc_.size || doc_.cut;
    t = make_hex_line(bytes, n, more && n == want);
    if (doc_.trimmed.contains(i)) strip_str(t.chars.data());
    return true;
  }

  // The bytes at off from the block read last, reading the next block when they are past it.
  size_t fetch(uint64_t off, uint8_t* out, size_t n) {
    if (off < block_off_ || off + n > block_off_ + block_.size()) {
      block_.resize(Block_lines * Bytes_per_line);
      block_.resize(doc_.bytes->read(off, block_.data(), block_.size()));
      block_off_ = off;
    }
    const size_t k = static_cast<size_t>(std::min<uint64_t>(n, block_off_ + block_.size() - off));
    std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(off - block_off_), k, out);
    return k;
  }

  Printout_doc doc_;
  std::string name_;
  bool text_;
  Stage stage_ = Stage::header;
  int64_t next_ = 0;
  int page_ = 0;
  std::vector<uint8_t> block_;
  uint64_t block_off_ = 0;
};

}  // namespace

int64_t printout_pages(int64_t lines) { return lines <= 1 ? 1 : 1 + (lines - 1) / Lines_per_page; }

std::unique_ptr<Print_bytes> copied_bytes(const Editor_rec* editor) {
  std::vector<uint8_t> b(static_cast<size_t>(doc_size(editor)));
  b.resize(doc_read(editor, 0, b.data(), b.size()));
  return std::make_unique<Copied_bytes>(std::move(b));
}

std::unique_ptr<Print_bytes> file_bytes(int fd) { return std::make_unique<File_bytes>(fd); }

Printout_doc printout_doc(const Editor_rec* editor) {
  Printout_doc d;
  const int fd = doc_reopen(editor);
  d.bytes = fd >= 0 ? file_bytes(fd) : copied_bytes(editor);
  d.size = doc_size(editor);
  d.lines = editor->lines;
  d.cut = editor->text.cut;
  d.trimmed = editor->text.trimmed;
  return d;
}

std::unique_ptr<Print_source> make_printout(Printout_doc doc, std::string name, bool text) {
  return std::make_unique<Printout>(std::move(doc), std::move(name), text);
}

}  // namespace bt
