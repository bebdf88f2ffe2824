// The kit's modal file dialog: walk the directory tree with the keyboard and choose or type the
// name of a file to open.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/files/files.h"

namespace bt {

// Shows the dialog over the screen, starting in path (the current directory when it is empty)
// with filename in its name field. Returns 1 when a file was chosen: path is then the directory
// it lies in, filename its name and fullname the two joined by a '/'. Returns 0, leaving the three
// unchanged, on ESC, Cancel, Ok on an empty name field, or when there is no memory for the lists
// (then without showing anything). The screen it covered is given back as it was.
int file_selected(const std::string& mask, std::string& path, std::string& filename, std::string& fullname);

// Test seam: what file_selected runs instead of the dialog; an empty function restores the dialog.
using File_selector = std::function<int(const std::string& mask, std::string& path, std::string& filename,
                                        std::string& fullname)>;
void set_file_selector(File_selector f);

// Test seam: how the dialog lists a directory; an empty function restores fs_list_dir.
using Dir_lister = std::function<bool(const std::string& dir, std::vector<Dir_entry>& out)>;
void set_dir_lister(Dir_lister f);

}  // namespace bt
