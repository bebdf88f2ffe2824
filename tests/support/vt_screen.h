// A small model of a VT-style terminal emulator that knows exactly the sequences the renderer
// may send, so that a test can replay the renderer's output and read back what a terminal
// would show. Characters take the cells that the C library's wcwidth gives them in a UTF-8
// locale, as in a terminal emulator: two for a wide one, none for a combining mark, which joins
// the character before it. Anything else it is sent is recorded in errors, so a sequence the model does not
// know fails the test instead of passing unnoticed.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace bt::test {

// The second cell of a wide character holds this in place of a character.
constexpr char32_t Vt_wide_tail = 0x110000;

struct Vt_cell {
  char32_t ch = U' ';
  int fg = -1;  // terminal colour number, -1 for the terminal's own colour
  int bg = -1;
  bool bold = false;
  bool rev = false;
  std::u32string marks;  // combining marks written after ch
  bool operator==(const Vt_cell&) const = default;
};

class Vt_screen {
 public:
  // bce: erasing and scrolling fill with the current background, as the terminal does where
  // its description says so; without it they fill with the terminal's own colours.
  Vt_screen(int cols, int rows, bool bce);
  void feed(std::string_view bytes);
  const Vt_cell& at(int x, int y) const { return cur()[static_cast<size_t>(y * cols_ + x)]; }
  int cols() const { return cols_; }
  int rows() const { return rows_; }
  // Puts garbage on the screen, as another program writing to the terminal would.
  void scribble(unsigned seed);

  int cx = 0, cy = 0;
  bool cursor_visible = true;
  bool alternate = false;
  bool keypad = false;
  int top = 0, bot = 0;  // scroll region
  std::vector<std::string> errors;

 private:
  std::vector<Vt_cell>& cur() { return alternate ? alt_ : main_; }
  const std::vector<Vt_cell>& cur() const { return alternate ? alt_ : main_; }
  Vt_cell blank() const;
  void put(char32_t c);
  void join(char32_t mark);
  void split_wide(int x, int y);
  void line_feed();
  void reverse_index();
  void scroll_up(int n);
  void scroll_down(int n);
  void erase(int x0, int y0, int x1, int y1);  // inclusive, row by row
  void csi(char priv, const std::vector<int>& p, char final);
  void sgr(const std::vector<int>& p);
  void error(const std::string& what);

  int cols_, rows_;
  bool bce_;
  std::vector<Vt_cell> main_, alt_;
  Vt_cell pen_;
  bool wrap_pending_ = false;
  int saved_x_ = 0, saved_y_ = 0;
  // Parser state.
  enum class St { ground, esc, esc_charset, csi } st_ = St::ground;
  std::string seq_;
  char32_t u_ = 0;
  int u_need_ = 0;
};

// The terminal's screen as golden text, in the letters of screen_chars and screen_atts
// (golden.h): characters with the box drawing as + - | (a wide one once for its two cells), and
// the PC attribute that the 16 colours of each cell stand for.
std::string vt_chars(const Vt_screen& vt);
std::string vt_atts(const Vt_screen& vt);

}  // namespace bt::test
