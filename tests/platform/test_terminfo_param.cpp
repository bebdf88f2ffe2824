// The program formats the parameters of a capability itself (platform/tty/terminfo.cpp); the
// bytes must be the terminal library's, for each part of the parameter language and for every
// terminal description on the system.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "platform/tty/terminfo.h"

// Last: it defines macros with common names.
#include <term.h>

namespace bt {
namespace {

std::string library(const std::string& cap, int p1, int p2) {
  const char* s = tiparm(cap.c_str(), p1, p2);
  return s ? s : "";
}

constexpr int P1s[] = {-3, 0, 1, 7, 8, 9, 15, 16, 79, 99, 100, 200, 255};
constexpr int P2s[] = {0, 1, 9, 79, 200};

TEST(Terminfo, ParamWritesWhatTheTerminalLibraryWrites) {
  const char* forms[] = {
      "\x1b[%i%p1%d;%p2%dH",
      "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m",
      "\x1bY%p1%' '%+%c%p2%' '%+%c",  // characters, a 0 among them
      "%p1%c|%p2%c",
      "%p1%02d;%p2%03d|%p1%:-4d|%p1%:+d|%p1% d|%p1%.3d|%p1%5.2x",
      "%p1%x %p2%X %p1%o %p1%#x %p2%#o",
      "%p1%p2%+%d %p1%p2%-%d %p1%p2%*%d %p1%p2%/%d %p1%p2%m%d",  // division by 0 included
      "%p1%p2%&%d %p1%p2%|%d %p1%p2%^%d %p1%!%d %p1%~%d",
      "%p1%p2%=%d%p1%p2%<%d%p1%p2%>%d%p1%p2%A%d%p1%p2%O%d",
      "%?%p1%t%?%p2%tboth%eone%;%enone%;",
      "%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%e%p1%{3}%=%tthree%eother%;.",
      "%p1%Pa%p2%PZ%gZ%ga%-%d",
      "%{5}%p1%*%d %{123456}%d %'A'%p1%+%c %{-5}%d",  // no sign: "-" is taken for the "}"
      "100%% %p1%d%d",                                // an empty stack gives 0
      "%i%d;%dH",                                     // termcap's style, which names no parameter
      "%i%p1%d,%p2%d|%i%p1%d",                        // %i adds 1 once
      "%p1%{1000000}%*%p2%{1000000}%*%*%d",           // wraps as an int
      "plain",
      "",
  };
  for (const std::string form : forms)
    for (int p1 : P1s)
      for (int p2 : P2s)
        ASSERT_EQ(param(form, p1, p2), library(form, p1, p2)) << form << " " << p1 << "," << p2;
}

// %P and %g name dynamic variables in lower case, which each call begins without, and static ones
// in capitals, which keep their values from one call to the next.
TEST(Terminfo, StaticVariablesOutliveTheCallThatSetsThem) {
  for (int p1 : P1s) {
    for (const std::string set : {"%p1%PZ%p1%Pz", "%p1%{2}%*%PA"})
      ASSERT_EQ(param(set, p1, 0), library(set, p1, 0));
    for (const std::string get : {"%gZ%d,%gz%d", "%gA%d"})
      ASSERT_EQ(param(get, 1, 2), library(get, 1, 2)) << get << " after " << p1;
  }
}

TEST(Terminfo, ParamWritesWhatTheLibraryWritesForEveryDescriptionOnTheSystem) {
  std::set<std::string> names;
  for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file(ec)) names.insert(it->path().filename().string());
  }
  ASSERT_TRUE(names.count("xterm-256color")) << "the terminal database is not where it is looked for";
  size_t checked = 0;
  for (const std::string& name : names) {
    Term_caps caps;
    if (load_caps(name.c_str(), {}, caps) == Caps_error::unknown) continue;
    for (const std::string* cap :
         {&caps.cup, &caps.hpa, &caps.vpa, &caps.cuf, &caps.cub, &caps.cud, &caps.cuu, &caps.csr, &caps.ech,
          &caps.indn, &caps.rin, &caps.setaf, &caps.setab}) {
      // The library reads a string argument where %s or %l stands: it cannot take numbers there.
      if (cap->empty() || cap->find("%s") != std::string::npos || cap->find("%l") != std::string::npos)
        continue;
      for (int p1 : P1s)
        for (int p2 : P2s)
          ASSERT_EQ(param(*cap, p1, p2), library(*cap, p1, p2))
              << name << ": " << *cap << " " << p1 << "," << p2;
      ++checked;
    }
  }
  EXPECT_GT(checked, 100u);
}

}  // namespace
}  // namespace bt
