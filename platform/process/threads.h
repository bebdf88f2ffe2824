// Worker threads where the system may have none to give.
#pragma once
#include <system_error>
#include <thread>
#include <vector>

namespace bt {

// Adds up to n threads running work to threads; fewer, or none, where starting one fails. The
// caller shares its work among those that started, or does it itself when none did.
template <class Work>
void start_threads(std::vector<std::thread>& threads, int n, const Work& work) {
  try {
    for (int i = 0; i < n; ++i) threads.emplace_back(work);
  } catch (const std::system_error&) {
  }
}

}  // namespace bt
