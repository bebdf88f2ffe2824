// Threads made short on purpose: starting a thread fails, as it does where the system has none
// left to give (EAGAIN), once the given number of threads have been started.
#pragma once

namespace bt::test {

// Lets `started` more threads start and refuses every one after them; -1 lets all start.
void refuse_threads(int started);

// Refuses as said for the life of the object, and lets all start again after it.
struct Threads_refused {
  explicit Threads_refused(int started) { refuse_threads(started); }
  ~Threads_refused() { refuse_threads(-1); }
  Threads_refused(const Threads_refused&) = delete;
  Threads_refused& operator=(const Threads_refused&) = delete;
};

}  // namespace bt::test
