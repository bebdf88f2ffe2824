// pthread_create of the test program, in front of the C library's: the threads of std::thread
// start through it, and it refuses them while told to.
#include "tests/support/thread_faults.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<int> Left{-1};  // threads still let start; -1 for all of them

bool refused() {
  int left = Left.load();
  while (left > 0 && !Left.compare_exchange_weak(left, left - 1)) {
  }
  return left == 0;
}

}  // namespace

namespace bt::test {

void refuse_threads(int started) { Left = started; }

}  // namespace bt::test

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                              void* arg) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  if (refused()) return EAGAIN;
  return real(thread, attr, start, arg);
}
