// The search under F7: the pattern's two rarest bytes looked for 32 places at a time, a piece
// of the document at a time, and the long stretch of a whole file shared by worker threads.
#include "app/find_scan.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>
// The C library's view of the processor (its header does not build as C++ under clang).
#if defined(__x86_64__) && defined(__GLIBC__) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#include <immintrin.h>
#include <sys/platform/x86.h>
#define BT_WIDE_COMPARE 1
#endif

#include "platform/files/files.h"
#include "platform/process/threads.h"

namespace bt {

bool Find_wide_compare = true;
int Find_threads = 0;
uint64_t Find_shared_searches = 0;

namespace {

// Memory stays the same whatever the document's size.
constexpr size_t Chunk = Find_chunk;

// The two places of needle whose bytes the sample holds least often, the rarest first (the same
// place twice for a single byte): the search looks for the two together, which a run of
// repeated bytes, a text or random bytes rarely hold.
struct Rare_pair {
  size_t first = 0, second = 0;
};

Rare_pair rare_pair(const std::string& needle, const uint8_t* sample, size_t n) {
  size_t count[256] = {};
  for (size_t i = 0; i < n; ++i) ++count[sample[i]];
  const auto rarer = [&](size_t a, size_t b) {
    return count[static_cast<uint8_t>(needle[a])] < count[static_cast<uint8_t>(needle[b])];
  };
  Rare_pair at{needle.size() - 1, needle.size() - 1};
  for (size_t i = needle.size(); i-- > 0;)
    if (rarer(i, at.first)) at.first = i;
  for (size_t i = needle.size(); i-- > 0;)
    if (i != at.first && (at.second == at.first || rarer(i, at.second))) at.second = i;
  return at;
}

#ifdef BT_WIDE_COMPARE
// The first i < starts where hay[i + at.first] and hay[i + at.second] are needle's bytes at
// those places, or starts: 32 places compared at once. Every hay[i + k] read has i < starts and
// k < the needle's size.
__attribute__((target("avx2"))) size_t pair_scan(const uint8_t* hay, size_t starts, const uint8_t* needle,
                                                 Rare_pair at) {
  const __m256i a = _mm256_set1_epi8(static_cast<char>(needle[at.first]));
  const __m256i b = _mm256_set1_epi8(static_cast<char>(needle[at.second]));
  size_t i = 0;
  for (; i + 32 <= starts; i += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + i + at.first));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + i + at.second));
    const auto both = static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(x, a), _mm256_cmpeq_epi8(y, b))));
    if (both != 0) return i + static_cast<size_t>(__builtin_ctz(both));
  }
  for (; i < starts; ++i)
    if (hay[i + at.first] == needle[at.first] && hay[i + at.second] == needle[at.second]) return i;
  return starts;
}

// The first match from the places where needle's two rarest bytes stand together.
const uint8_t* find_wide(const uint8_t* hay, size_t n, const std::string& needle, Rare_pair at) {
  const size_t m = needle.size();
  const size_t starts = n - m + 1;
  const auto* bytes = reinterpret_cast<const uint8_t*>(needle.data());
  size_t misses = 0;
  for (size_t from = 0; from < starts;) {
    const size_t i = from + pair_scan(hay + from, starts - from, bytes, at);
    if (i == starts) return nullptr;
    if (std::memcmp(hay + i, bytes, m) == 0) return hay + i;
    if (++misses > 64 && misses * 64 > i)
      return static_cast<const uint8_t*>(memmem(hay + i + 1, n - i - 1, bytes, m));
    from = i + 1;
  }
  return nullptr;
}

// The C library has looked at the processor already; it is asked at the first search.
bool has_wide_compare() {
  static const bool has = CPU_FEATURE_ACTIVE(AVX2);
  return has;
}
#endif

// The first match from the places of needle's rarest byte, found at memchr's pace.
const uint8_t* find_narrow(const uint8_t* hay, size_t n, const std::string& needle, size_t rare) {
  const size_t m = needle.size();
  const int c = static_cast<uint8_t>(needle[rare]);
  const uint8_t* p = hay + rare;
  const uint8_t* const end = hay + (n - m) + rare + 1;  // past the last place the byte can stand
  size_t misses = 0;
  while (p < end) {
    p = static_cast<const uint8_t*>(std::memchr(p, c, static_cast<size_t>(end - p)));
    if (p == nullptr) return nullptr;
    const uint8_t* start = p - rare;
    if (std::memcmp(start, needle.data(), m) == 0) return start;
    if (++misses > 64 && misses * 64 > static_cast<size_t>(p - hay)) {
      const size_t from = static_cast<size_t>(start - hay) + 1;
      return static_cast<const uint8_t*>(memmem(hay + from, n - from, needle.data(), m));
    }
    ++p;
  }
  return nullptr;
}

// The first match of needle in hay[0, n). Where the candidates come too thick for a filter to
// pay, the rest is left to memmem, whose time stays linear whatever the bytes.
const uint8_t* find_in(const uint8_t* hay, size_t n, const std::string& needle, Rare_pair at) {
  if (n < needle.size()) return nullptr;
#ifdef BT_WIDE_COMPARE
  if (Find_wide_compare && has_wide_compare()) return find_wide(hay, n, needle, at);
#endif
  return find_narrow(hay, n, needle, at.first);
}

// Says how far the search has come and looks at the keys; false once ESC stopped it.
bool go_on(Search_state& st) {
  if (st.progress && !st.progress->step(st.done, st.total)) st.stopped = true;
  return !st.stopped;
}

// Searches [lo, hi] on this thread through the document's own reads, which report a failing
// device. rare is chosen from the first piece read when it is not yet; ended: the bytes ended
// before hi (the file shrank), which ends the whole search.
std::optional<uint64_t> search_here(const Editor_rec* e, const std::string& needle, uint64_t lo, uint64_t hi,
                                    Search_state& st, std::optional<Rare_pair>& rare,
                                    std::vector<uint8_t>& buf, bool& ended) {
  const size_t m = needle.size();
  for (uint64_t pos = lo; pos <= hi;) {
    if (!go_on(st)) return std::nullopt;
    const uint64_t last = std::min<uint64_t>(hi, pos + Chunk - 1);
    const size_t got = doc_read(e, pos, buf.data(), static_cast<size_t>(last - pos) + m);
    if (got < m) {
      ended = true;
      return std::nullopt;
    }
    // got never reaches past a match starting at last, so a hit is inside [pos, last].
    if (!rare) rare = rare_pair(needle, buf.data(), got);
    if (const uint8_t* p = find_in(buf.data(), got, needle, *rare))
      return pos + static_cast<uint64_t>(p - buf.data());
    st.done += last + 1 - pos;
    pos = last + 1;
  }
  return std::nullopt;
}

// The threads meet once a stripe.
constexpr uint64_t Stripe = Find_stripe;
// A stretch shorter than this many stripes is searched on the calling thread alone.
constexpr uint64_t Striped_from = 16;
constexpr int Max_threads = 3;
// How long the calling thread waits for a stripe before it looks at the keys again.
constexpr auto Look = std::chrono::milliseconds(20);

int thread_count() {
  if (Find_threads > 0) return Find_threads;
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(std::min<unsigned>(n, Max_threads));
}

// What a worker found in one stripe.
struct Outcome {
  enum Kind { clear, hit, short_read };
  uint64_t stripe = UINT64_MAX;  // which stripe this is, UINT64_MAX for none yet
  Kind kind = clear;
  uint64_t at = 0;  // hit: where the match begins; short_read: the piece that came back short
};

// [lo, hi] cut into stripes that worker threads read and search, each with its own buffer, in
// the order of the stripes; the calling thread takes the outcomes in that order. A worker runs at
// most Ring stripes ahead of the outcome taken last, and none starts a stripe past one that holds
// a match. A read that comes back short is left to the calling thread, which reads it again
// through the document so that a failure is reported as everywhere else.
class Striped_search {
 public:
  Striped_search(const Shared_reader& file, const std::string& needle, Rare_pair rare, uint64_t lo,
                 uint64_t hi, int threads)
      : file_(file), needle_(needle), rare_(rare), lo_(lo), hi_(hi), stripes_((hi - lo) / Stripe + 1) {
    // Those that started share the stripes; the caller searches alone if none did.
    start_threads(threads_, threads, [this] { work(); });
  }
  ~Striped_search() {
    {
      std::lock_guard<std::mutex> g(m_);
      quit_ = true;
    }
    work_cv_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Striped_search(const Striped_search&) = delete;
  Striped_search& operator=(const Striped_search&) = delete;

  bool running() const { return !threads_.empty(); }
  uint64_t stripes() const { return stripes_; }
  uint64_t first(uint64_t s) const { return lo_ + s * Stripe; }
  uint64_t last(uint64_t s) const { return std::min(hi_, first(s) + Stripe - 1); }

  // Stripe s's outcome, once a worker has it; false when it is not there within Look.
  bool take(uint64_t s, Outcome& out) {
    std::unique_lock<std::mutex> l(m_);
    if (!done_cv_.wait_for(l, Look, [&] { return ring_[s % Ring].stripe == s; })) return false;
    out = ring_[s % Ring];
    taken_ = s + 1;
    l.unlock();
    work_cv_.notify_all();
    return true;
  }

 private:
  static constexpr uint64_t Ring = 2 * Max_threads;

  void work() {
    std::vector<uint8_t> buf(Chunk + needle_.size() - 1);
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
      work_cv_.wait(l, [&] { return quit_ || next_ >= stripes_ || next_ > hit_ || next_ < taken_ + Ring; });
      if (quit_ || next_ >= stripes_ || next_ > hit_) return;
      const uint64_t s = next_++;
      l.unlock();
      Outcome o = scan(s, buf);
      l.lock();
      if (o.kind == Outcome::hit) hit_ = std::min(hit_, s);
      ring_[s % Ring] = o;
      done_cv_.notify_one();
    }
  }

  Outcome scan(uint64_t s, std::vector<uint8_t>& buf) const {
    const size_t m = needle_.size();
    Outcome o;
    o.stripe = s;
    for (uint64_t pos = first(s); pos <= last(s);) {
      const uint64_t end = std::min<uint64_t>(last(s), pos + Chunk - 1);
      const size_t want = static_cast<size_t>(end - pos) + m;
      const size_t got = file_.read(pos, buf.data(), want);
      if (got < want) {
        o.kind = Outcome::short_read;
        o.at = pos;
        return o;
      }
      if (const uint8_t* p = find_in(buf.data(), got, needle_, rare_)) {
        o.kind = Outcome::hit;
        o.at = pos + static_cast<uint64_t>(p - buf.data());
        return o;
      }
      pos = end + 1;
    }
    return o;
  }

  const Shared_reader& file_;
  const std::string& needle_;
  const Rare_pair rare_;
  const uint64_t lo_, hi_, stripes_;
  std::mutex m_;
  std::condition_variable work_cv_, done_cv_;
  Outcome ring_[Ring];
  uint64_t next_ = 0;          // the next stripe a worker takes
  uint64_t taken_ = 0;         // the outcomes the calling thread has taken
  uint64_t hit_ = UINT64_MAX;  // the first stripe known to hold a match
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

// [lo, hi] by the workers, the outcomes taken in order; a short stripe is searched again here
// from its short piece on.
std::optional<uint64_t> search_striped(const Editor_rec* e, const std::string& needle, uint64_t lo,
                                       uint64_t hi, Search_state& st, int threads,
                                       std::optional<Rare_pair>& rare, std::vector<uint8_t>& buf,
                                       bool& searched) {
  Shared_reader file(doc_reopen(e));
  searched = false;
  if (!file.is_open()) return std::nullopt;
  Striped_search run(file, needle, *rare, lo, hi, threads);
  if (!run.running()) return std::nullopt;
  searched = true;
  ++Find_shared_searches;
  for (uint64_t s = 0; s < run.stripes(); ++s) {
    Outcome o;
    while (!run.take(s, o))
      if (!go_on(st)) return std::nullopt;
    if (o.kind == Outcome::hit) return o.at;
    if (o.kind == Outcome::short_read) {
      st.done += o.at - run.first(s);
      bool ended = false;
      if (const auto at = search_here(e, needle, o.at, run.last(s), st, rare, buf, ended)) return at;
      if (ended || st.stopped) return std::nullopt;
    } else {
      st.done += run.last(s) + 1 - run.first(s);
    }
    if (!go_on(st)) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint64_t> search_document(const Editor_rec* e, const std::string& needle, uint64_t lo,
                                        uint64_t hi, Search_state& st) {
  if (lo > hi) return std::nullopt;
  std::vector<uint8_t> buf(Chunk + needle.size() - 1);
  std::optional<Rare_pair> rare;  // chosen from the first piece read
  bool ended = false;
  // The first piece here: it chooses the bytes looked for, and a match near the cursor is found
  // without a thread.
  const uint64_t first_last = std::min<uint64_t>(hi, lo + Chunk - 1);
  if (const auto at = search_here(e, needle, lo, first_last, st, rare, buf, ended)) return at;
  if (ended || st.stopped || first_last == hi) return std::nullopt;
  const uint64_t from = first_last + 1;
  if (const int threads = thread_count(); threads > 1 && (hi - from) / Stripe + 1 >= Striped_from) {
    bool searched = false;
    const auto at = search_striped(e, needle, from, hi, st, threads, rare, buf, searched);
    if (searched) return at;
  }
  return search_here(e, needle, from, hi, st, rare, buf, ended);
}

}  // namespace bt
