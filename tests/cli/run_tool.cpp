/*
 * Runs a program as a child process and returns its output and exit code, so that tests see the
 * tool as a user would. Arguments, environment and user identity are all prepared before the fork;
 * the child then only wires up its streams, and Exec sets up the rest and starts the program. The
 * parent talks to it through pipes or a pseudo-terminal, reads until the output is closed, and
 * only then waits for the exit code. Waiting first could deadlock with a child blocked on a full
 * pipe.
 */
#include "cli/run_tool.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace pxkt_cli_test {

namespace {

// The pointers lead into the strings themselves, so the vector must stay alive and unchanged until
// the child has been started. The null at the end is how execve finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Our environment without the key setting, so that no run sees a key it was not given.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    // 14 is the length of the name with its "=", so a longer name that merely begins the same way
    // is kept. The test's own settings are added after this filter, so a key given there stays.
    if (std::strncmp(*e, "PXKT_KEY_FILE=", 14) != 0) environment.emplace_back(*e);
  }
  environment.insert(environment.end(), extra.begin(), extra.end());
  return environment;
}

// The ids here are used when the system has no user called nobody.
struct Identity {
  bool drop = false;
  uid_t uid = 65534;
  gid_t gid = 65534;
};

// Looked up before fork: the child may only make system calls.
Identity IdentityFor(const RunOptions& options) {
  Identity identity;
  // Only root can change to another user, so for anyone else the request is quietly dropped and
  // the program runs as the current user.
  identity.drop = options.unprivileged && geteuid() == 0;
  if (const passwd* nobody = getpwnam("nobody")) {
    identity.uid = nobody->pw_uid;
    identity.gid = nobody->pw_gid;
  }
  return identity;
}

// Child side after fork: only async-signal-safe calls until exec.
[[noreturn]] void Exec(const char* cwd, char* const* argv, char* const* envp,
                       const Identity& identity) {
  // The user id must change last: once it has, the process no longer has the right to change its
  // groups. The codes 125, 126 and 127 tell which step failed, and _exit leaves the buffers and
  // exit handlers copied from the test process alone.
  if (identity.drop &&
      (setgroups(0, nullptr) != 0 || setgid(identity.gid) != 0 || setuid(identity.uid) != 0)) {
    _exit(125);
  }
  // This comes after the change of user, so the directory must be open to that user too.
  if (cwd != nullptr && chdir(cwd) != 0) _exit(126);
  // The parent ignores SIGPIPE while it feeds standard input; the program gets the default.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &action, nullptr);
  // No search along PATH takes place, so the program has to be given as a path.
  execve(argv[0], argv, envp);
  _exit(127);
}

// Does one read of at most 4096 bytes, so the caller has to loop. End of file or a real error
// clears open; an interrupted or not yet ready read leaves it set for another try.
void Drain(int fd, std::string& into, bool& open) {
  char buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<size_t>(n));
  } else if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
    open = false;
  }
}

// Follows the shell's convention for a program ended by a signal: SIGKILL, number 9, gives 137. A
// result of -1 means that the wait itself failed.
int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

RunResult RunOnPipes(char* const* argv, char* const* envp, const char* cwd,
                     const Identity& identity, const std::optional<std::string>& input) {
  int out[2], err[2], in[2] = {-1, -1};
  if (pipe(out) != 0 || pipe(err) != 0 || (input && pipe(in) != 0)) {
    throw std::runtime_error("pipe failed");
  }
  // A program that stops reading its input early must not end the test with SIGPIPE.
  if (input) std::signal(SIGPIPE, SIG_IGN);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (input) {
      dup2(in[0], STDIN_FILENO);
      close(in[0]);
      // If the child kept this write end, its own standard input would never reach end of file.
      close(in[1]);
    } else {
      // Without input the program reads end of file at once instead of taking the test runner's
      // standard input.
      const int devNull = open("/dev/null", O_RDONLY);
      if (devNull >= 0) dup2(devNull, STDIN_FILENO);
    }
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    Exec(cwd, argv, envp, identity);
  }
  // The parent must give up its copies of the write ends, or the reads below would never see end
  // of file and the loop would not end.
  close(out[1]);
  close(err[1]);
  size_t fed = 0;
  bool inOpen = false;
  if (input) {
    close(in[0]);
    // A blocking write of a large input could stall on a full pipe while the child stalls on its
    // own unread output.
    fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);
    inOpen = true;
    if (input->empty()) {
      close(in[1]);
      inOpen = false;
    }
  }
  RunResult result;
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    // poll skips negative descriptors and reports no events for them, so a closed stream keeps its
    // place in the array.
    pollfd fds[3] = {{outOpen ? out[0] : -1, POLLIN, 0},
                     {errOpen ? err[0] : -1, POLLIN, 0},
                     {inOpen ? in[1] : -1, POLLOUT, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Tests for any event, not just POLLIN: a closed pipe may report only POLLHUP, and it takes a
    // read to notice the end.
    if (fds[0].revents != 0) Drain(out[0], result.out, outOpen);
    if (fds[1].revents != 0) Drain(err[0], result.err, errOpen);
    if (inOpen && fds[2].revents != 0) {
      // A write may take only part of the input, so fed remembers where to go on. If the program
      // has closed its input, the write fails with EPIPE and feeding stops without failing the
      // run.
      const ssize_t n = write(in[1], input->data() + fed, input->size() - fed);
      if (n > 0) fed += static_cast<size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || fed == input->size()) {
        close(in[1]);
        inOpen = false;
      }
    }
  }
  if (inOpen) close(in[1]);
  close(out[0]);
  close(err[0]);
  result.exitCode = Wait(pid);
  return result;
}

RunResult RunOnTerminal(char* const* argv, char* const* envp, const char* cwd,
                        const Identity& identity) {
  // A fixed size keeps output that depends on the terminal's width the same on every machine.
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 100;
  int master = -1;
  // The terminal is the child's input, output and error at once, so everything arrives in
  // result.out and result.err stays empty. RunOptions::input is not used on this path.
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) Exec(cwd, argv, envp, identity);
  RunResult result;
  // The terminal reports EIO once the child and its descendants have closed it.
  for (bool open = true; open;) Drain(master, result.out, open);
  close(master);
  result.exitCode = Wait(pid);
  return result;
}

}  // namespace

std::string ToolPath() { return PXKT_BINARY_DIR "/tools/pxkt/pxkt"; }

bool ToolBuilt() { return access(ToolPath().c_str(), X_OK) == 0; }

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
  std::vector<std::string> argvStrings = {program};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<std::string> envStrings = ChildEnvironment(options.environment);
  std::vector<char*> argv = Pointers(argvStrings);
  std::vector<char*> envp = Pointers(envStrings);
  // An empty cwd leaves the program in the test's own directory.
  const char* cwd = options.cwd.empty() ? nullptr : options.cwd.c_str();
  const Identity identity = IdentityFor(options);
  RunResult result = options.terminal
                         ? RunOnTerminal(argv.data(), envp.data(), cwd, identity)
                         : RunOnPipes(argv.data(), envp.data(), cwd, identity, options.input);
  // Under the sanitizer build a child's report fails the test whatever it goes on to check.
  for (const std::string* text : {&result.out, &result.err}) {
    // The failure is recorded without stopping, so the caller still gets the result.
    if (Contains(*text, "ERROR: AddressSanitizer") || Contains(*text, "runtime error:")) {
      ADD_FAILURE() << program << " reported:\n" << *text;
    }
  }
  return result;
}

RunResult RunTool(const std::vector<std::string>& args, const RunOptions& options) {
  return RunProgram(ToolPath(), args, options);
}

// Returns the first executable match, or an empty string. With "/usr/bin:/bin", begin goes 0, 9,
// 14, and 14 is past the length of 13, which ends the loop. Empty entries are skipped rather than
// taken as the current directory.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "/usr/bin:/bin";
  size_t begin = 0;
  while (begin <= directories.size()) {
    size_t end = directories.find(':', begin);
    if (end == std::string::npos) end = directories.size();
    const std::string candidate = directories.substr(begin, end - begin) + "/" + name;
    if (end > begin && access(candidate.c_str(), X_OK) == 0) return candidate;
    begin = end + 1;
  }
  return "";
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace pxkt_cli_test
