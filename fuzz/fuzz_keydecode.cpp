// The key decoder under arbitrary terminal input, split into reads at arbitrary times: every key
// it gives is a PC key code, an Alt key or a mouse report, nothing stays pending once the escape
// timeout has passed, and how the bytes are split into reads at one moment does not change the
// keys or the reports.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/tty/keydecode.h"

using namespace bt;

namespace {

std::vector<int> drain(Key_decoder& d) {
  std::vector<int> out;
  while (d.has_key()) {
    const int k = d.take_key();
    out.push_back(k);
    if (k == Key_mouse) {
      const Mouse_report& m = d.mouse();
      if (m.x < 0 || m.y < 0) bt::fuzz::fail("mouse report off the screen's corner");
      out.insert(out.end(), {m.x, m.y, m.button, m.wheel, m.release, m.motion, m.shift, m.alt, m.ctrl});
      continue;
    }
    // A character code (1 to 255) or 256 + a BIOS scan code, alone or with Alt.
    const int base = is_alt_key(k) ? alt_base(k) : k;
    if (base <= 0 || base > 256 + 255) bt::fuzz::fail("key code " + std::to_string(k));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  Key_decoder timed, whole, bytewise;
  std::vector<int> keys;
  int64_t now = 0;
  while (in.remaining_bytes() > 0) {
    const std::string chunk = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, 40));
    now += in.ConsumeIntegralInRange(0, 60);  // the gap before these bytes arrive, in ms
    timed.tick(now);
    const int wait = timed.ms_until_timeout(now);
    if (timed.pending() != (wait >= 0)) fuzz::fail("pending state and timeout disagree");
    if (wait > Key_decoder::Esc_timeout_ms) fuzz::fail("timeout beyond the escape delay");
    timed.feed(chunk, now);
    for (int k : drain(timed)) keys.push_back(k);
    whole.feed(chunk, 0);
    for (const char c : chunk) bytewise.feed(std::string_view(&c, 1), 0);
  }
  timed.tick(now + Key_decoder::Esc_timeout_ms);
  drain(timed);
  if (timed.pending()) fuzz::fail("input still pending after the timeout");

  // All bytes at one moment: one read or one read per byte gives the same keys.
  whole.tick(Key_decoder::Esc_timeout_ms);
  bytewise.tick(Key_decoder::Esc_timeout_ms);
  if (drain(whole) != drain(bytewise)) fuzz::fail("keys depend on how the input was split");
  return 0;
}
