// Helpers of the printing tests: a scripted printer on a temporary file, documents made of
// recognisable lines, and the printout expected from the page rules.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/shell.h"
#include "document/editor.h"
#include "output/printer_port.h"
#include "platform/printing/printer_ports.h"
#include "platform/printing/spool_file.h"
#include "platform/printing/spooler.h"
#include "tests/support/golden.h"
#include "tests/support/seams/ports.h"

namespace bt::test {

// Sets an environment variable (null unsets it) while it lives.
struct Env_var {
  Env_var(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~Env_var() {
    if (had_)
      ::setenv(name_.c_str(), old_.c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  Env_var(const Env_var&) = delete;
  Env_var& operator=(const Env_var&) = delete;

 private:
  std::string name_, old_;
  bool had_ = false;
};

// LPT1 is a file in a fresh current directory; the status is scripted.
struct Print_env {
  Print_env() {
    reset_program_state();
    term = install_headless(&clock);
    auto p = std::make_unique<Scripted_ports>();
    ports = p.get();
    ports->targets = {printer, "", ""};
    set_port_source(std::move(p));
    make_windows();
    create_edit(&Editor, &Editor_win);
  }
  ~Print_env() { reset_program_state(); }
  Print_env(const Print_env&) = delete;
  Print_env& operator=(const Print_env&) = delete;

  // Runs the idle function until the queue is empty; returns what the printer received.
  std::string drain() {
    for (int guard = 0; print_in_bkgrnd() && guard < 1000000; ++guard) {
    }
    return exists(printer) ? read_bytes(printer) : std::string();
  }

  Temp_dir dir;
  Cwd_guard cwd{dir.path};
  std::string printer = dir.path + "/printer.out";
  Headless_terminal* term = nullptr;
  Virtual_clock* clock = nullptr;
  Scripted_ports* ports = nullptr;
};

// The document's lines as the printout takes them.
inline std::vector<std::string> document_lines() {
  std::vector<std::string> v;
  for (int i = 0; i < Editor.lines; ++i) v.emplace_back(line_text(&Editor, i).c_str());
  return v;
}

// Makes the document n lines whose bytes say which line they are ("line 7......", "line 8######"),
// as the conversion of such a file leaves it; returns the lines' texts.
inline std::vector<std::string> numbered_lines(int n) {
  std::string bytes;
  for (int i = 1; i <= n; ++i) {
    std::string s = "line " + std::to_string(i);
    s.resize(13, i % 2 ? '.' : '#');
    bytes += s;
  }
  Editor.text.bytes.assign(bytes.begin(), bytes.end());
  Editor.text.cut = false;
  Editor.lines = static_cast<int16_t>(n);
  Editor.bytes = 13 * n;
  return document_lines();
}

// The printout by the page rules: every page opens with the header; the first page holds 51
// lines and every later full page 50, each ending in two empty lines, "Page: N" and a form feed;
// the last page holds the rest and ends in a form feed without a number.
inline std::string expected_printout(const std::vector<std::string>& lines, const std::string& fullname) {
  const std::string m(10, ' '), rule(53, '_');
  const std::string header = m + rule + "\r\n" + m + fullname + "\r\n" + m + rule + "\r\n" + "\r\n" + "\r\n";
  std::string out;
  size_t next = 0;
  auto page = [&](size_t count, int number) {
    out += header;
    for (size_t k = 0; k < count; ++k) out += m + lines[next++] + "\r\n";
    if (number > 0) out += "\r\n\r\n" + m + "Page: " + std::to_string(number) + "\r\n";
    out += '\f';
  };
  int number = 1;
  if (lines.size() > 50) {
    page(51, number++);
    while (lines.size() - next >= 50) page(50, number++);
  }
  page(lines.size() - next, 0);
  return out;
}

}  // namespace bt::test
