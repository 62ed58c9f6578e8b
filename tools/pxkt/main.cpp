// pxkt: the library's work from a shell: inspect, convert, compare and draw frames.
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli.h"
#include "commands.h"

using namespace pxkt_cli;

namespace {

// The one list behind both the overview and the lookup in main, built on the first call. Its order
// is the order in which the overview prints the commands.
const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      InfoCommand(),      ConvertCommand(),        PatternCommand(),
      CompareCommand(),   PixelCommand(),          FormatsCommand(),
      DecodeAciCommand(), ExtractPayloadCommand(), DemoCommand()};
  return commands;
}

// Goes to stdout when help was asked for and to stderr when it accompanies a usage error, so piped
// output stays free of it.
void PrintOverview(FILE* out) {
  std::fprintf(out, "usage: pxkt COMMAND [ARGUMENTS] (pxkt COMMAND --help for each)\n\n");
  for (const Command& command : Commands()) {
    std::fprintf(out, "  %-16s %s\n", command.name.c_str(), command.summary.c_str());
  }
  std::fprintf(out,
               "\nFrame files: raw frames carry their format in the name, for example\n"
               "capture[1920x1080_yuv422_10bpc_BT709_Packed_QVARX_MSB].bin, or take it from\n"
               "--format (convert: --from) beside a plain name or - (standard input); PNG, y4m\n"
               "and PPM files carry it in their header; .binc files are enciphered raw frames.\n"
               "A raw file may hold several frames back to back (--frame N, --frames A:B).\n"
               "Descriptor tokens go in any case, and ffmpeg pixel formats stand for layouts:\n"
               "`pxkt formats --tokens` and `pxkt formats --pix-fmts` list them.\n"
               "Exit status: 0 done, 1 failed, 2 bad arguments (compare: 1 differ, 2 trouble).\n");
}

void PrintHelp(const Command& command) {
  std::printf("usage: %s\n\n%s", command.usage.c_str(), command.help.c_str());
}

// Runs one command and turns its exceptions into a message on stderr and an exit status. `argv`
// holds only what follows the command name.
int RunCommand(const Command& command, const std::vector<std::string>& argv) {
  const std::string prefix = "pxkt " + command.name + ": ";
  try {
    const Args args = ParseArgs(argv, command.options);
    // Looked up after parsing, so arguments that ParseArgs rejects give the usage error even
    // beside --help.
    if (args.Has("--help")) {
      PrintHelp(command);
      return kExitOk;
    }
    return command.run(args);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "%s%s\nusage: %s\nTry 'pxkt %s --help' for more.\n", prefix.c_str(),
                 e.what(), command.usage.c_str(), command.name.c_str());
    return kExitUsage;
  } catch (const Failure& e) {
    std::fprintf(stderr, "%s%s\n", prefix.c_str(), e.what());
    // Each command sets its own failure status, because compare uses 1 for frames that differ and
    // needs 2 for trouble.
    return command.failureExit;
  } catch (const std::bad_alloc&) {
    // Handlers are tried in order, so this one must stay above std::exception, its base class, to
    // give the plain message.
    std::fprintf(stderr, "%sout of memory\n", prefix.c_str());
    return command.failureExit;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s%s\n", prefix.c_str(), e.what());
    return command.failureExit;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit a write then fails and is reported instead of killing the tool.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    PrintOverview(stderr);
    return kExitUsage;
  }
  const std::string first = args[0];
  if (first == "--version") {
    std::printf("pxkt %s\n", PXKT_VERSION);
    return kExitOk;
  }
  if (first == "--help" || first == "-h" || first == "help") {
    if (args.size() == 1) {
      PrintOverview(stdout);
      return kExitOk;
    }
    // Rewrites "help convert" as "convert --help" so that the normal lookup below serves both;
    // further words are dropped. An unknown name still ends in the error at the bottom.
    args = {args[1], "--help"};
  }
  for (const Command& command : Commands()) {
    if (command.name == args[0]) {
      return RunCommand(command, std::vector<std::string>(args.begin() + 1, args.end()));
    }
  }
  // Reached only when no name matched exactly.
  std::fprintf(stderr, "pxkt: unknown command '%s'\n", args[0].c_str());
  PrintOverview(stderr);
  return kExitUsage;
}
