// The file dialog's model: the directory shown and its entries, the selection, the name field
// and the focus, and what each key does to them. It draws nothing and reads no keys itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/file_system.h"

namespace bt {

// Rows of the entry list, and cells of the name field, as the dialog shows them.
constexpr int List_rows = 12;
constexpr int Field_w = 44;
// Two clicks on one entry at most this far apart are a double click.
constexpr int Double_click_ms = 400;

enum class Focus { list, field, ok, cancel };
enum class Outcome { stay, chosen, cancelled };

struct Dialog {
  std::string mask;
  std::string dir;  // shown directory, absolute as far as the current directory is known
  std::vector<Dir_entry> entries;
  int sel = 0, top = 0;
  std::string field;   // the name field's bytes, as they will be opened
  size_t fpos = 0;     // edit position (a byte offset on a character boundary)
  size_t fscroll = 0;  // first shown byte of the field
  Focus focus = Focus::list;
  bool armed = false;  // the last key was Enter on a file and put its name into the field
  std::string notice;
  int clicked = -1;        // the entry clicked last, -1 after a double click or a key
  int64_t clicked_ms = 0;  // when
  // What a choice returns.
  std::string chosen_dir, chosen_name;

  // Shows new_dir (selecting the entry called select, if any); false, with a notice and the
  // dialog unchanged, when it cannot be read.
  bool enter(const std::string& new_dir, const std::string& select);
  void set_field(const std::string& s);
  // Keeps the edit position inside the shown part of the field.
  void scroll_field();
  Outcome key(int k);
  // A left click at now_ms on row of the list (0: the top row shown; -1 or a row below the last
  // entry: none): selects that entry and gives the list the focus. A second click on it within
  // Double_click_ms acts as the second Enter: a directory is entered, a file chosen.
  Outcome click(int row, int64_t now_ms);

 private:
  void unreadable(int err);
  void show(const std::string& new_dir, std::vector<Dir_entry> found, const std::string& select);
  void move_to(int i);
  Outcome choose(std::string in_dir, std::string name);
  Outcome accept();
  Outcome list_key(int key, bool was_armed);
  Outcome field_key(int key);
};

}  // namespace bt
