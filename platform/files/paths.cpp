// Paths as text.
#include "platform/files/paths.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace bt {

// Joins, normalises and splits paths as text; only current_dir asks the system. normal_path does
// the main work, normal_dir trims its result, and absolute_dir and parent_dir build a longer path
// and pass it to normal_dir.
std::string path_join(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string normal_path(const std::string& p) {
  if (p.empty()) return p;
  const bool absolute = p.front() == '/';
  std::vector<std::string> parts;
  bool dir_form = false;  // the path ends in a '/' (or a "." or ".." that stood for one)
  // at may equal the size, so a final '/' yields one more, empty part: "a/" gives "a" and "", and
  // the second sets dir_form.
  for (size_t at = 0; at <= p.size();) {
    size_t end = p.find('/', at);
    if (end == std::string::npos) end = p.size();
    const std::string part = p.substr(at, end - at);
    const bool last = end >= p.size();
    at = end + 1;
    if (part.empty() || part == ".") {
      if (last) dir_form = true;
    } else if (part == "..") {
      // A kept ".." cannot be cancelled by the next one: "a/../../../b" becomes "../../b".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
        dir_form = last;
      } else if (!absolute) {
        parts.push_back(part);
        dir_form = false;
      }
    } else {
      parts.push_back(part);
      dir_form = false;
    }
  }
  std::string s = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) s += (i ? "/" : "") + parts[i];
  if (parts.empty()) return absolute ? s : ".";
  if (dir_form && parts.back() != "..") s += '/';
  return s;
}

std::string normal_dir(const std::string& p) {
  std::string s = normal_path(p);
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s.empty() ? "." : s;
}

std::string current_dir() {
  std::vector<char> buf(4096);
  while (!getcwd(buf.data(), buf.size())) {
    // The buffer doubles from 4096 bytes up to 1 MiB; other errors give up at once.
    if (errno != ERANGE || buf.size() >= (1u << 20)) return ".";
    buf.resize(buf.size() * 2);
  }
  return buf[0] ? std::string(buf.data()) : ".";
}

std::string absolute_dir(const std::string& p) {
  if (p.empty()) return current_dir();
  return normal_dir(p.front() == '/' ? p : path_join(current_dir(), p));
}

// The root is its own parent: "//.." normalises to "/".
std::string parent_dir(const std::string& dir) { return normal_dir(dir + "/.."); }

std::string base_name(const std::string& path) {
  std::string s = path;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  // Without a '/' npos + 1 wraps to 0, which keeps the whole name.
  return s.substr(s.find_last_of('/') + 1);
}

}  // namespace bt
