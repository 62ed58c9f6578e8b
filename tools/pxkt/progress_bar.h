// A one-line progress bar on standard error, drawn only when that is a terminal.
#pragma once

#include <cstddef>
#include <string>

namespace pxkt_cli {

class ProgressBar {
 public:
  explicit ProgressBar(size_t total);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Draws "[#####-----] done/total label" over the previous bar.
  void Show(size_t done, const std::string& label);
  // Removes the bar so that a line can be printed in its place.
  void Clear();

 private:
  size_t total_;
  bool enabled_;
  bool shown_ = false;
};

}  // namespace pxkt_cli
