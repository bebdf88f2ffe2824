// The progress of a long job on the message line ("Finding... 42%  ESC stops."), shown once the
// job has taken half a second, and ESC, which stops it.
#pragma once
#include <cstdint>
#include <string>

namespace bt {

class Progress {
 public:
  // what names the job as the line shows it: "Finding", "Saving "; name_cells, a name as the
  // line shows it ("DATA.HEX"), follows it and is cut at its start so that the line fits.
  explicit Progress(std::string what, std::string name_cells = {});
  // Says that done of total is done. Looks at the clock and the keys only every few
  // milliseconds, so a job may call it often. False once the user pressed ESC: the job stops.
  // Other keys typed meanwhile are kept for the main loop.
  bool step(uint64_t done, uint64_t total);
  // The progress was shown on the message line.
  bool shown() const { return shown_; }

 private:
  std::string what_;
  std::string name_;
  int64_t start_ms_;
  int64_t next_look_ms_;
  int percent_ = -1;
  bool shown_ = false;
  bool stopped_ = false;
};

}  // namespace bt
