// The search under F7: where a pattern first stands in a stretch of the document, read a piece
// at a time, a long stretch of a whole file by worker threads that each read and search their
// own pieces.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "document/editor.h"
#include "platform/kit/progress.h"

namespace bt {

// The search reads the document this many bytes at a time: small enough that a piece is still
// in the processor's cache when it is searched.
constexpr size_t Find_chunk = 128 * 1024;
// A worker thread takes this many bytes at a time, in pieces of Find_chunk.
constexpr size_t Find_stripe = 8 * Find_chunk;

// The search compares 32 places at once where the processor can; false makes it look for one
// byte at a time, as it does where the processor cannot.
extern bool Find_wide_compare;

// How many worker threads search a long stretch of a whole file: 0 for as many as the processor
// runs at once, up to three; 1 searches on the calling thread alone.
extern int Find_threads;
// How many searches worker threads have shared since the program started.
extern uint64_t Find_shared_searches;

// How far a search has come over the whole document, for its progress; stopped once ESC ended it.
struct Search_state {
  Progress* progress = nullptr;
  uint64_t done = 0, total = 0;
  bool stopped = false;
};

// The first start in [lo, hi] where needle matches; hi + needle's size is at most the document's
// size. Nothing when there is none, when the bytes end early (the file shrank) or when ESC
// stopped the search (st.stopped).
std::optional<uint64_t> search_document(const Editor_rec* e, const std::string& needle, uint64_t lo,
                                        uint64_t hi, Search_state& st);

}  // namespace bt
