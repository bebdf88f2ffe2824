// The kit's modal file dialog: walk the directory tree with the keyboard and choose or type the
// name of a file to open.
#pragma once
#include <string>

namespace bt {

// Shows the dialog over the screen, starting in path (the current directory when it is empty)
// with filename in its name field. Returns 1 when a file was chosen: path is then the directory
// it lies in, filename its name and fullname the two joined by a '/'. Returns 0, leaving the three
// unchanged, on ESC, Cancel, Ok on an empty name field, or when there is no memory for the lists
// (then without showing anything). The screen it covered is given back as it was.
int file_selected(const std::string& mask, std::string& path, std::string& filename, std::string& fullname);

// What file_selected runs: the dialog, unless another selector is installed.
class File_selector {
 public:
  virtual ~File_selector() = default;
  virtual int select(const std::string& mask, std::string& path, std::string& filename,
                     std::string& fullname) = 0;
};
// The seam: makes s what file_selected runs; null puts the dialog back. The caller keeps s alive
// while it is installed.
void install_file_selector(File_selector* s);

}  // namespace bt
