// What a terminal can do, read once from its terminfo description: the strings the renderer
// writes and the flags that decide how it may erase and scroll. Nothing else reads terminfo.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace bt {

struct Term_caps {
  std::string name;
  int colours = 0;    // terminfo colors; 0 or less without colour
  bool bce = false;   // erasing fills with the current background colour
  bool am = false;    // writing the last column wraps
  bool xenl = false;  // ... only when the next character comes
  // Plain strings (empty when the terminal lacks them), padding removed.
  std::string clear, el, sgr0, bold, rev, civis, cnorm, smcup, rmcup, smkx, rmkx, cr, home;
  std::string cuf1, cub1, cud1, cuu1, ind, ri;
  // Strings that take parameters, expanded by param().
  std::string cup, hpa, vpa, cuf, cub, cud, cuu, csr, ech, indn, rin, setaf, setab;
  // Escape sequences of the keys (terminfo name, sequence) that the description gives, in the
  // order the names were asked for.
  std::vector<std::pair<std::string, std::string>> keys;
};

// Why a terminal cannot be used.
enum class Caps_error { none, unknown, no_cup };

// Reads the description of the terminal type name, with the sequences of the keys named in
// key_names; on failure returns the reason.
Caps_error load_caps(const char* name, const std::vector<const char*>& key_names, Term_caps& caps);
// A capability with its parameters filled in; empty when cap is empty.
std::string param(const std::string& cap, int p1, int p2 = 0);
// The fewest bytes param() can make of cap, whatever the parameters: its characters outside
// conditionals and one digit for each number it prints. Lets a caller skip formatting a
// capability that cannot be the shortest choice.
size_t param_floor(std::string_view cap);
// Removes the padding ("$<5>", "$<2*/>") that only real serial terminals needed.
std::string strip_padding(std::string_view s);

}  // namespace bt
