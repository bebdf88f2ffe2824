// Paths as text: the normal form the file dialog and the directory moves rely on.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files/paths.h"

namespace bt {
namespace {

// The normal form is the one the C++ library's lexical normalisation gives, which the dialog
// used before; the library is the reference here.
TEST(Paths, NormalPathIsTheLexicalNormalForm) {
  for (const char* p : {"",        ".",
                        "./",      "..",
                        "../",     "/",
                        "/..",     "/../a",
                        "a",       "a/",
                        "a//b",    "a/.",
                        "a/./b",   "./a",
                        "a/..",    "a/../",
                        "a/b/..",  "a/b/../",
                        "a/../..", "../a/..",
                        "../../a", "/a/b/../../..",
                        "/a/./b/", "a/b/c/../../d",
                        "..a/b..", "/tmp/x/..//y/."}) {
    EXPECT_EQ(normal_path(p), std::filesystem::path(p).lexically_normal().string()) << "path '" << p << "'";
  }
}

TEST(Paths, NormalDirDropsTheFinalSlash) {
  EXPECT_EQ(normal_dir("/a/b/../"), "/a");
  EXPECT_EQ(normal_dir("/"), "/");
  EXPECT_EQ(normal_dir("a/.."), ".");
  EXPECT_EQ(normal_dir(""), ".");
  EXPECT_EQ(parent_dir("/a/b"), "/a");
  EXPECT_EQ(parent_dir("/"), "/");
}

TEST(Paths, CurrentDirIsAbsolute) {
  const std::string cwd = current_dir();
  ASSERT_FALSE(cwd.empty());
  EXPECT_EQ(cwd.front(), '/');
  EXPECT_EQ(cwd, std::filesystem::current_path().string());
}

}  // namespace
}  // namespace bt
