// Benchmarks of the paths a user waits for: the conversion of a file, the making of every line's
// text, the redraw of the text rows, one Down and one PgDn, presenting one changed frame to a
// real terminal (a pty), and a long printout made from its file as the printer takes it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "app/find.h"
#include "app/shell.h"
#include "document/convert.h"
#include "document/editor.h"
#include "output/printout.h"
#include "platform/kit/event.h"
#include "platform/kit/keys.h"
#include "platform/kit/screen.h"
#include "platform/kit/terminal.h"
#include "platform/kit/window.h"
#include "platform/printing/printer_ports.h"
#include "platform/printing/spooler.h"
#include "platform/tty/renderer.h"
#include "platform/tty/terminfo.h"
#include "platform/tty/tty_terminal.h"
#include "platform/widgets/line_prompt.h"
#include "tests/support/sample_data.h"
#include "tests/support/seams/headless.h"
#include "tests/support/seams/ports.h"
#include "tests/support/seams/screen.h"
#include "view/display.h"
#include "view/highlight.h"
#include "view/navigate.h"

namespace bt {
namespace {

// The benchmarks' own directory, made once per run.
const std::string& bench_dir() {
  static const std::string dir = [] {
    std::string t = (std::filesystem::temp_directory_path() / "bytaram-bench-XXXXXX").string();
    if (!mkdtemp(t.data())) std::abort();
    return t;
  }();
  return dir;
}

std::string temp_file(const std::string& name, size_t n) {
  const std::string path = bench_dir() + "/" + name;
  if (!std::filesystem::exists(path)) {
    std::mt19937 rng(7);
    std::string data(n, '\0');
    for (char& c : data) c = static_cast<char>(rng() & 0xFF);
    std::ofstream(path, std::ios::binary) << test::whole_for_conversion(data);
  }
  return path;
}

// A file of n bytes written a block at a time, so that making it takes no memory of its own.
std::string streamed_file(const std::string& name, size_t n) {
  const std::string path = bench_dir() + "/" + name;
  if (!std::filesystem::exists(path)) {
    std::mt19937 rng(11);
    std::ofstream out(path, std::ios::binary);
    std::string block(1 << 16, '\0');
    for (size_t left = n; left > 0;) {
      const size_t k = std::min(left, block.size());
      for (size_t i = 0; i < k; ++i) block[i] = static_cast<char>(rng() & 0xFF);
      out.write(block.data(), static_cast<std::streamsize>(k));
      left -= k;
    }
  }
  return path;
}

void load(const std::string& path) {
  destroy_edit(&Editor);
  create_edit(&Editor, &Editor_win);
  Editor.name = path;
  read_file(&Editor);
}

void BM_read_file(benchmark::State& state) {
  headless_screen("sample.bin");
  const std::string path =
      temp_file("f" + std::to_string(state.range(0)), static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    load(path);
    benchmark::DoNotOptimize(Editor.lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Editor.bytes);
  state.counters["lines"] = Editor.lines;
}
BENCHMARK(BM_read_file)->Arg(77987)->Arg(10 << 20)->Unit(benchmark::kMicrosecond);

// Every line of a full document made once, as an export or a printout makes them; one line in
// three trimmed, as after a walk through the document.
void BM_line_text_full_document(benchmark::State& state) {
  headless_screen("sample.bin");
  load(temp_file("f77987", 77987));
  for (int i = 0; i < Editor.lines; i += 3) trim_line(&Editor, i);
  for (auto _ : state) {
    size_t chars = 0;
    for (int i = 0; i < Editor.lines; ++i) chars += line_text(&Editor, i).size();
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * Editor.lines);
}
BENCHMARK(BM_line_text_full_document)->Unit(benchmark::kMicrosecond);

void BM_redraw_text_rows(benchmark::State& state) {
  headless_screen("sample.bin");
  load(temp_file("f77987", 77987));
  display_editor(&Editor, &Editor_win);
  for (auto _ : state) {
    Editor.top_line = static_cast<int16_t>((Editor.top_line + 18) % (Editor.lines - 18));
    display(&Editor, Redraw_rows, &Editor_win);
    benchmark::DoNotOptimize(Screen.cells.data());
  }
}
BENCHMARK(BM_redraw_text_rows);

// One key through the viewer from the top of the document, as the main loop hands it over.
void key_bench(benchmark::State& state, int key) {
  headless_screen("sample.bin");
  load(temp_file("f77987", 77987));
  display_editor(&Editor, &Editor_win);
  for (auto _ : state) {
    Editor.line = Editor.top_line = 0;
    Event.type = 0;
    Event.key = static_cast<int16_t>(key);
    editor_event(&Editor, &Editor_win);
  }
}
void BM_editor_event_down(benchmark::State& state) { key_bench(state, KEY_DOWN); }
void BM_editor_event_pgdn(benchmark::State& state) { key_bench(state, KEY_PGDN); }
BENCHMARK(BM_editor_event_down);
BENCHMARK(BM_editor_event_pgdn);

// F7's worst case: no match in a full document of 5,999 lines, so every byte is looked at (from
// the cursor to the end, then from the start back to it). Arg 0: random bytes and a pattern of
// six that is not among them. Arg 1: a document of one repeated byte and a pattern of 20 of them
// and another, which a search that compares at every position would find slowest.
void BM_find_no_match(benchmark::State& state) {
  headless_screen("sample.bin");
  std::string needle;
  if (state.range(0) == 0) {
    load(temp_file("f77987", 77987));
    needle = "\xDE\xAD\xBE\xEF\x00\x11";
  } else {
    static const std::string path = [] {
      const std::string p = temp_file("f77987", 77987) + ".same";
      std::ofstream(p, std::ios::binary) << std::string(77987, 'A');
      return p;
    }();
    load(path);
    needle = std::string(20, 'A') + "B";
  }
  if (Editor.lines != 5999 || find_bytes(&Editor, needle, 0)) {
    state.SkipWithError("the document is not full or holds the pattern");
    return;
  }
  const uint64_t cursor = 13 * 3000 + 6;  // the middle: both halves of the search run
  for (auto _ : state) benchmark::DoNotOptimize(find_bytes(&Editor, needle, cursor));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc_size(&Editor)));
}
BENCHMARK(BM_find_no_match)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The terminal backend presenting to a pty of 80 x 25 whose other end a thread drains. Standard
// input and output are the pty only while the benchmark runs, so the report still reaches the
// real standard output.
void BM_present_changed_frame(benchmark::State& state) {
  headless_screen("sample.bin");
  load(temp_file("f77987", 77987));
  display_editor(&Editor, &Editor_win);

  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
    state.SkipWithError("no pty");
    return;
  }
  std::atomic<bool> stop{false};
  std::atomic<long long> drained{0};
  std::thread drain([&] {
    char buf[65536];
    while (!stop) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) drained += n;
      }
    }
  });
  const int saved_in = dup(0), saved_out = dup(1);
  std::fflush(stdout);
  dup2(slave, 0);
  dup2(slave, 1);
  setenv("TERM", "xterm-256color", 1);
  {
    auto t = make_tty_terminal();
    if (t->open()) {
      t->present(Screen);
      const long long before = drained;
      int i = 0;
      for (auto _ : state) {
        // One cell of the status row changes, as a Right does.
        Screen.put(40, 3, static_cast<uint8_t>('1' + (i++ % 9)), 0x70);
        t->present(Screen);
      }
      state.counters["bytes/frame"] =
          benchmark::Counter(static_cast<double>(drained - before) / state.iterations());
      t->close();
    } else {
      state.SkipWithError("the terminal backend could not take the pty");
    }
  }
  std::fflush(stdout);
  dup2(saved_in, 0);
  dup2(saved_out, 1);
  close(saved_in);
  close(saved_out);
  stop = true;
  drain.join();
  close(slave);
  close(master);
}
BENCHMARK(BM_present_changed_frame);

// A printout of Arg lines made from a file through its own descriptor and spooled to /dev/null:
// its speed, and the most the spool file held (the window, whatever the printout's length). Run
// one size at a time under /usr/bin/time -v for the peak memory of each.
void BM_printout_from_file(benchmark::State& state) {
  const int64_t lines = state.range(0);
  const std::string file =
      streamed_file("p" + std::to_string(lines), static_cast<size_t>(lines) * Bytes_per_line);
  const std::string spool = file + ".buf";
  auto ports = std::make_unique<Scripted_ports>();
  ports->targets = {"/dev/null", "", ""};
  set_port_source(std::move(ports));
  scan_ports();
  off_t most = 0;
  for (auto _ : state) {
    ::unlink(spool.c_str());
    if (init_printer("LPT1", spool.c_str(), 65536, 65536, &Print) != 1) {
      state.SkipWithError("no printer");
      return;
    }
    Printout_doc d;
    d.bytes = file_bytes(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    d.size = static_cast<uint64_t>(lines) * Bytes_per_line;
    d.lines = lines;
    print_source(&Print, make_printout(std::move(d), file, false));
    for (int64_t i = 0; print_in_bkgrnd(); ++i) {
      if (i % 1024 != 0) continue;
      struct stat st {};
      if (::stat(spool.c_str(), &st) == 0) most = std::max(most, st.st_size);
    }
    end_printer(&Print);
  }
  ::unlink(spool.c_str());
  ::unlink(file.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * lines * Bytes_per_line);
  state.counters["pages"] = benchmark::Counter(static_cast<double>(printout_pages(lines)));
  state.counters["spool_peak"] = benchmark::Counter(static_cast<double>(most));
}
BENCHMARK(BM_printout_from_file)->Arg(Max_lines)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

// The whole screen drawn afresh, as the first frame and Ctrl-L draw it: the bytes for the
// start-up screen of a full document on xterm-256color.
void BM_full_repaint(benchmark::State& state) {
  headless_screen("sample.bin");
  load(temp_file("f77987", 77987));
  display_editor(&Editor, &Editor_win);
  Term_caps caps;
  if (load_caps("xterm-256color", {}, caps) != Caps_error::none) {
    state.SkipWithError("no xterm-256color description");
    return;
  }
  Renderer r(caps, true, Colour_mode::sixteen);
  r.set_size(Scr_cols, Scr_rows);
  size_t bytes = 0;
  for (auto _ : state) {
    r.invalidate();
    bytes = r.frame(Screen).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes/frame"] = static_cast<double>(bytes);
}
BENCHMARK(BM_full_repaint)->Unit(benchmark::kMicrosecond);

// A paste of N characters into the F7 or F5 prompt, then Enter: one key at a time as the
// terminal delivers them, each drawn on the message line. The time of a key must not grow with
// the text before it.
void BM_line_prompt_paste(benchmark::State& state) {
  headless_screen("sample.bin");
  auto* t = dynamic_cast<Headless_terminal*>(&term());
  if (!t) {
    state.SkipWithError("no headless terminal");
    return;
  }
  const auto n = static_cast<size_t>(state.range(0));
  std::string text;
  for (auto _ : state) {
    state.PauseTiming();
    t->keys.clear();
    for (size_t i = 0; i < n; ++i) t->keys.push_back('a' + static_cast<int>(i % 26));
    t->keys.push_back(KEY_ENTER);
    text.clear();
    state.ResumeTiming();
    line_prompt("Find: ", text);
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["keys/s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_line_prompt_paste)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bt

BENCHMARK_MAIN();
