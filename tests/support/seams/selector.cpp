// A file selector that runs the test's function.
#include "tests/support/seams/selector.h"

#include "platform/widgets/file_dialog.h"

namespace bt {

namespace {
class Function_selector : public File_selector {
 public:
  int select(const std::string& mask, std::string& path, std::string& filename,
             std::string& fullname) override {
    return f(mask, path, filename, fullname);
  }
  File_selector_fn f;
};
Function_selector Scripted;
}  // namespace

void set_file_selector(File_selector_fn f) {
  Scripted.f = std::move(f);
  install_file_selector(Scripted.f ? &Scripted : nullptr);
}

}  // namespace bt
