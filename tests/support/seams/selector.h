// What tests run in place of the file dialog.
#pragma once
#include <functional>
#include <string>

namespace bt {

// Installs f as what file_selected runs; null puts the dialog back.
using File_selector_fn = std::function<int(const std::string& mask, std::string& path, std::string& filename,
                                           std::string& fullname)>;
void set_file_selector(File_selector_fn f);

}  // namespace bt
