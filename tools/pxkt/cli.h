// Argument parsing, error kinds and result-code texts shared by every subcommand.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace pxkt_cli {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Bad arguments: the usage line follows the message.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The operation could not be done; the message says why and what to do.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Args {
  std::vector<std::string> positionals;
  std::map<std::string, std::string> values;
  std::set<std::string> flags;

  bool Has(const std::string& option) const {
    return flags.count(option) != 0 || values.count(option) != 0;
  }
  // The option's value, or `fallback` when it was not given.
  std::string Value(const std::string& option, const std::string& fallback = "") const;
};

struct OptionSet {
  std::set<std::string> flags;   // options without a value, e.g. "--3tap"
  std::set<std::string> valued;  // options with a value, e.g. "--to"
  size_t minPositionals = 0;
  size_t maxPositionals = 0;  // SIZE_MAX for "any number"
};

// Parses argv after the subcommand name. "--help" and "-h" set the "--help" flag and stop
// checking; "--name=value" and "--name value" both work; "--" ends the options.
Args ParseArgs(const std::vector<std::string>& argv, const OptionSet& options);

// "-4: nothing is registered for this format pair" and the like.
std::string CodeText(int32_t code);

// Decimal numbers from the command line, refused when they do not fit.
uint32_t ParseUnsigned(const std::string& text, const std::string& what);

// The text as a JSON string literal, quotes included.
std::string JsonString(const std::string& text);

bool EndsWithNoCase(const std::string& text, const std::string& suffix);
std::string Lower(std::string text);

// Opens a regular file for reading without blocking on a FIFO or device; -1 with `problem`
// set to the cause ("not a regular file" or the system's text) when it cannot.
int OpenRegularFile(const std::string& path, std::string& problem);
bool IsTerminal(int fd);

}  // namespace pxkt_cli
