// Runs the built pxkt program (and standard readers) as child processes, without a shell, in
// a scratch directory, and captures what they print.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/scratch_directory.h"

namespace pxkt_cli_test {

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;  // empty in terminal runs: both streams arrive in `out`
};

struct RunOptions {
  std::string cwd;                       // empty: the test's own directory
  std::vector<std::string> environment;  // NAME=VALUE entries added to a copy of ours
  bool terminal = false;                 // stdout and stderr on a pseudo-terminal
  bool unprivileged = false;             // as "nobody" when we are root, so permissions bind
  std::optional<std::string> input;      // bytes on standard input (else /dev/null); not with
                                         // terminal runs
};

inline RunOptions In(const std::string& cwd, std::vector<std::string> environment = {}) {
  RunOptions options;
  options.cwd = cwd;
  options.environment = std::move(environment);
  return options;
}

// The program under test, as the build put it.
std::string ToolPath();
bool ToolBuilt();

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});
RunResult RunTool(const std::vector<std::string>& args, const RunOptions& options = {});

// The program's full path from PATH, or "" when it is not installed.
std::string FindOnPath(const std::string& name);

using pxkt_test::ReadBytes;
using pxkt_test::ScratchDirectory;
using pxkt_test::WriteBytes;

bool Contains(const std::string& text, const std::string& part);

}  // namespace pxkt_cli_test
