/*
 * Turns command-line words into options, positionals and numbers, and provides the text and file
 * helpers that go with them. ParseArgs checks the words against a command's OptionSet and returns
 * an Args, whose values stay plain text until something like ParseUnsigned reads them. Bad input
 * is raised as UsageError, while OpenRegularFile reports its trouble through a return value and a
 * message.
 */
#include "cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdio>

#include "pxkt.h"

namespace pxkt_cli {

std::string Args::Value(const std::string& option, const std::string& fallback) const {
  auto it = values.find(option);
  return it == values.end() ? fallback : it->second;
}

Args ParseArgs(const std::vector<std::string>& argv, const OptionSet& options) {
  Args args;
  bool optionsEnded = false;
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    // "-1" is a (negative) number, not an option.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-' ||
        std::isdigit(static_cast<unsigned char>(arg[1]))) {
      args.positionals.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Returns before the positional counts are checked, so with the "--help" flag set the
    // positionals may be missing.
    if (arg == "--help" || arg == "-h") {
      args.flags.insert("--help");
      return args;
    }
    // Without an equals sign find gives npos, and substr then takes the whole argument as the
    // name.
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    if (options.flags.count(name) != 0) {
      if (eq != std::string::npos) throw UsageError(name + " takes no value");
      if (!args.flags.insert(name).second) throw UsageError(name + " is given twice");
      continue;
    }
    if (options.valued.count(name) != 0) {
      std::string value;
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < argv.size()) {
        // The next argument is taken whatever it looks like, so a value may begin with a dash; the
        // index moves on so that it isn't parsed again.
        value = argv[++i];
      } else {
        throw UsageError(name + " needs a value");
      }
      // emplace leaves an existing entry alone and says so, which is how a repeated option is
      // noticed.
      if (!args.values.emplace(name, value).second) throw UsageError(name + " is given twice");
      continue;
    }
    throw UsageError("unknown option " + name);
  }
  if (args.positionals.size() < options.minPositionals) throw UsageError("missing arguments");
  if (args.positionals.size() > options.maxPositionals) {
    throw UsageError("unexpected argument " + args.positionals[options.maxPositionals]);
  }
  return args;
}

std::string CodeText(int32_t code) {
  const char* meaning = "an unknown result code";
  switch (code) {
    case PxktResult::kOk:
      meaning = "success";
      break;
    case PxktResult::kErrHasBuffer:
      meaning =
          "the frame already has a buffer, a pixel lies beyond the buffer, or a file "
          "cannot be created, written or read";
      break;
    case PxktResult::kErrNullArgument:
      meaning = "a required buffer or name is missing, or the file is empty";
      break;
    case PxktResult::kErrNotRegistered:
      meaning = "nothing is registered for this format or format pair";
      break;
    case PxktResult::kErrFailed:
      meaning = "a conversion or generation step failed";
      break;
    case PxktResult::kErrUnsupported:
      meaning = "unknown pattern or file type, or the file format cannot hold this frame";
      break;
    case PxktResult::kErrMismatch:
      meaning = "the arguments do not fit each other";
      break;
  }
  // An ASCII minus, so that scripts can grep for the code as they would write it.
  return std::to_string(code) + ": " + meaning;
}

uint32_t ParseUnsigned(const std::string& text, const std::string& what) {
  if (text.empty()) throw UsageError(what + " must be a number, not ''");
  uint64_t value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) {
      throw UsageError(what + " must be a number, not '" + text + "'");
    }
    // Once past the 32-bit range the value only needs to stay past it.
    value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(c - '0'), uint64_t{1} << 33);
  }
  if (value > UINT32_MAX) throw UsageError(what + " is too large: " + text);
  return static_cast<uint32_t>(value);
}

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      json += escaped;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size()) return false;
  const size_t start = text.size() - suffix.size();
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[start + i])) !=
        std::tolower(static_cast<unsigned char>(suffix[i]))) {
      return false;
    }
  }
  return true;
}

bool IsTerminal(int fd) { return isatty(fd) == 1; }

int OpenRegularFile(const std::string& path, std::string& problem) {
  // O_NONBLOCK lets the open of a FIFO without a writer return at once instead of waiting.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    problem = std::strerror(errno);
    return -1;
  }
  struct stat info {};
  // Checking the descriptor rather than the path makes sure that the file tested is the one
  // opened. If fstat fails, the zeroed mode gives "not a regular file".
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    problem = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    close(fd);
    return -1;
  }
  // The flag was needed just for the open; the caller gets a descriptor with ordinary blocking
  // reads.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace pxkt_cli
