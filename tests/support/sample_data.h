// Sample bytes for the conversion, shared by tests, benchmarks and sessions.
#pragma once
#include <string>

namespace bt::test {

// data with every byte 26 that would begin a 13-byte line turned into 27, so that the conversion
// (which ends at such a byte) reads all of it.
inline std::string whole_for_conversion(std::string data) {
  for (size_t i = 0; i < data.size(); i += 13)
    if (data[i] == 26) data[i] = 27;
  return data;
}

}  // namespace bt::test
