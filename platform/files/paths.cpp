// Paths as text.
#include "platform/files/paths.h"

#include <filesystem>

namespace bt {

std::string path_join(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string normal_dir(const std::string& p) {
  std::string s = std::filesystem::path(p).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s.empty() ? "." : s;
}

std::string current_dir() {
  std::error_code ec;
  std::string cwd = std::filesystem::current_path(ec).string();
  return ec || cwd.empty() ? "." : cwd;
}

std::string absolute_dir(const std::string& p) {
  if (p.empty()) return current_dir();
  return normal_dir(p.front() == '/' ? p : path_join(current_dir(), p));
}

std::string parent_dir(const std::string& dir) { return normal_dir(dir + "/.."); }

std::string base_name(const std::string& path) {
  std::string s = path;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s.substr(s.find_last_of('/') + 1);
}

}  // namespace bt
