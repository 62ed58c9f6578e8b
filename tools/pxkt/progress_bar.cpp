/*
 * Draws a progress line on stderr and redraws it in place. Show flushes stdout first so earlier
 * output comes before the bar, and `shown_` lets Clear, also run by the destructor, erase only a
 * bar that is there.
 */
#include "progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "cli.h"

namespace pxkt_cli {

namespace {

constexpr size_t kBarCells = 30;

size_t TerminalColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace

ProgressBar::ProgressBar(size_t total) : total_(total), enabled_(IsTerminal(STDERR_FILENO)) {}

ProgressBar::~ProgressBar() { Clear(); }

void ProgressBar::Show(size_t done, const std::string& label) {
  if (!enabled_ || total_ == 0) return;
  std::fflush(stdout);
  // Rounds down: 7 of 20 fills 10 of 30 cells. `done` must not exceed `total_`.
  const size_t filled = done * kBarCells / total_;
  std::string line = "[" + std::string(filled, '#') + std::string(kBarCells - filled, '-') + "] " +
                     std::to_string(done) + "/" + std::to_string(total_) + " ";
  const size_t columns = TerminalColumns();
  // One column stays free so the cursor never wraps onto a new line.
  if (line.size() + label.size() + 1 > columns) {
    // Keeps the label's end; the 4 covers the dots and the free column.
    const size_t room = columns > line.size() + 4 ? columns - line.size() - 4 : 0;
    line += "..." + label.substr(label.size() - room);
  } else {
    line += label;
  }
  std::fprintf(stderr, "\r\033[K%s", line.c_str());
  std::fflush(stderr);
  shown_ = true;
}

void ProgressBar::Clear() {
  if (!shown_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace pxkt_cli
