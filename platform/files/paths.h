// Paths as text: joining, normalising and taking apart the names of files and directories.
#pragma once
#include <string>

namespace bt {

// dir and name with one '/' between them ("" and a dir ending in '/' take none).
std::string path_join(const std::string& dir, const std::string& name);
// p with each run of '/' made one, "." parts left out and each name followed by ".." taken
// away with it, parts resolved as written (a leading ".." of a relative path stays, one after
// the root goes); a path that names a directory by its form ("a/", "a/.") keeps its final '/',
// and nothing left is ".". "" stays "".
std::string normal_path(const std::string& p);
// A directory without "." and ".." parts and without a trailing '/' (the root stays "/", the
// empty path becomes "."). The parts are resolved as written, as the shell does, so that ".."
// leads back the way the user came even through a symbolic link.
std::string normal_dir(const std::string& p);
// The current directory, or "." when it cannot be had.
std::string current_dir();
// p as an absolute, normal directory: relative to the current directory, empty meaning it.
std::string absolute_dir(const std::string& p);
// The directory a normal directory lies in.
std::string parent_dir(const std::string& dir);
// The last part of a path, trailing '/'s left aside: "b" for "a/b" and "a/b/", "" for "/".
std::string base_name(const std::string& path);

}  // namespace bt
