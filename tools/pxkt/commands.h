// The subcommands: their usage line, help text, options and body.
#pragma once

#include <string>
#include <vector>

#include "cli.h"

namespace pxkt_cli {

struct Command {
  std::string name;
  std::string usage;    // the synopsis, after "usage: "
  std::string summary;  // one line for `pxkt --help`
  std::string help;     // the body of `pxkt NAME --help`
  OptionSet options;
  int (*run)(const Args& args);
  int failureExit = kExitFailed;  // compare keeps 1 for "the frames differ"
};

Command InfoCommand();
Command ConvertCommand();
Command PatternCommand();
Command CompareCommand();
Command PixelCommand();
Command FormatsCommand();
Command DecodeAciCommand();
Command ExtractPayloadCommand();
Command DemoCommand();

// The text that every command taking frame files shares.
extern const char* const kKeyFileHelp;

}  // namespace pxkt_cli
