// What a save does to the file it replaces: links, mode, owner, hard links, closed directories,
// interruptions, and files that are not regular files, for saving and loading alike.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "files/chacha20.h"
#include "platform/utf8_files.h"
#include "pxkt.h"

namespace pxkt_test {
namespace {

const uint8_t kKey[32] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6,
                          7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2};
// A raw save to the bare stem "f" lands on "f" plus this text plus ".bin", so it has to spell out
// the shape of frame_: 4 by 2 pixels, 8 bits, packed RGB.
const char kDescriptor[] = "[4x2_rgb_8bpc_Packed_RGB_LSB]";

struct Account {
  uid_t uid;
  gid_t gid;
};

// The unprivileged account the permission tests run as when we are root.
Account Nobody() {
  const passwd* entry = getpwnam("nobody");
  return entry != nullptr ? Account{entry->pw_uid, entry->pw_gid} : Account{65534, 65534};
}

bool IsRoot() { return geteuid() == 0; }

// Runs `body` in a child, without root's privileges when `unprivileged`, and returns the result
// code it gave, or 1000 + the signal that ended it.
int32_t RunInChild(const std::function<int32_t()>& body, bool unprivileged) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (unprivileged && IsRoot()) {
      const Account nobody = Nobody();
      // The order matters: once setuid has dropped root, the process may no longer change its
      // groups, so the group list and gid go first. A failure exits with 1, which the parent
      // decodes as 1 - 128 = -127, a code no test here expects.
      if (setgroups(0, nullptr) != 0 || setgid(nobody.gid) != 0 || setuid(nobody.uid) != 0) {
        _exit(1);
      }
    }
    // An exit status keeps only eight unsigned bits, so codes are shifted by 128: -1 leaves as 127
    // and comes back as -1. _exit also skips atexit handlers and the fixture's TearDown, which
    // belong to the parent.
    _exit(128 + body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Signals land above 1000, outside the -128 to 127 an exit can decode to, so SIGKILL gives 1009
  // and can't pass for a result code.
  return WIFEXITED(status) ? WEXITSTATUS(status) - 128 : 1000 + WTERMSIG(status);
}

int32_t RunUnprivileged(const std::function<int32_t()>& body) { return RunInChild(body, true); }

// Hands a path to the account RunUnprivileged uses.
void GiveToRunner(const std::string& path) {
  // Without root the child runs as the same user and already owns the files. A failed ASSERT below
  // leaves only this helper; the calling test goes on.
  if (!IsRoot()) return;
  const Account nobody = Nobody();
  ASSERT_EQ(chown(path.c_str(), nobody.uid, nobody.gid), 0);
}

// A temporary's name ends in ".pxkt-", six letters or digits and ".tmp".
constexpr size_t kTemporarySuffix = 6 + 6 + 4;

bool HasTemporarySuffix(const std::string& entry) {
  // Checked first, because the subtraction below is unsigned and would wrap for a shorter name. In
  // the 16-character tail the marker takes offsets 0 to 5, the letters or digits 6 to 11, the
  // extension 12 to 15.
  if (entry.size() < kTemporarySuffix) return false;
  const std::string tail = entry.substr(entry.size() - kTemporarySuffix);
  if (tail.compare(0, 6, ".pxkt-") != 0 || tail.compare(12, 4, ".tmp") != 0) return false;
  for (size_t i = 6; i < 12; ++i) {
    const char c = tail[i];
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum) return false;
  }
  return true;
}

// Uses lstat, so a symbolic link is described itself, not followed. If the call fails, the failure
// is recorded and a zeroed struct comes back.
struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

class SaveReplacementTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    ASSERT_EQ(PXKT_SetContainerKey(kKey, 32), 0);
  }

  // Returns the code instead of asserting it, because it also runs inside forked children, where a
  // failed expectation would not reach the parent's test result.
  int32_t SaveRaw(const std::string& path, uint8_t option = 0) const {
    return PXKT_SaveToFile(path.c_str(), &frame_.image, FileType::FileTypeRaw, option);
  }

  std::string RawName(const std::string& stem) const { return Path(stem + kDescriptor + ".bin"); }

  Frame frame_ = PatternFrame(RgbParams(4, 2, 8), 5);
};

TEST_F(SaveReplacementTest, ASaveThroughSymbolicLinksReplacesTheFileTheyName) {
  fs::create_directories(dir_ / "data");
  const std::string real = Path(std::string("data/real") + kDescriptor + ".bin");
  WriteBytes(real, std::string("old"));
  // A relative link, and an absolute link to that link.
  fs::create_symlink(std::string("data/real") + kDescriptor + ".bin", RawName("near"));
  fs::create_symlink(RawName("near"), RawName("far"));
  // A dangling link: the save creates the file it names.
  fs::create_symlink(std::string("data/made") + kDescriptor + ".bin", RawName("dangling"));

  // Two hops: far names near by absolute path, and near names data/real relative to its own
  // directory. Resolving that against the working directory would miss the file.
  ASSERT_EQ(SaveRaw(RawName("far")), 0);
  ASSERT_EQ(SaveRaw(RawName("dangling")), 0);
  EXPECT_EQ(ReadBytes(real), frame_.bytes);
  EXPECT_EQ(ReadBytes(Path(std::string("data/made") + kDescriptor + ".bin")), frame_.bytes);
  for (const char* link : {"near", "far", "dangling"}) {
    EXPECT_TRUE(fs::is_symlink(RawName(link))) << link;
  }
  EXPECT_EQ(fs::read_symlink(RawName("far")).string(), RawName("near"));
  EXPECT_EQ(Entries().size(), 4u);
}

TEST_F(SaveReplacementTest, AReplacedFileKeepsItsModeOwnerAndGroup) {
  // The save gets only the bare stem "f"; file type and option decide which name it ends up on,
  // and target is the name expected for that pair.
  struct Case {
    mode_t mode;
    uint32_t fileType;
    uint8_t option;
    std::string target;
  };
  const std::string raw = std::string("f") + kDescriptor;
  const Case cases[] = {
      {0600, FileType::FileTypeRaw, 0, raw + ".bin"},
      {0640, FileType::FileTypeRaw, 0, raw + ".bin"},
      {0604, FileType::FileTypeRaw, 0, raw + ".bin"},
      {0755, FileType::FileTypeRaw, 0, raw + ".bin"},
      {0600, FileType::FileTypeRaw, 1, raw + ".binc"},
      {0600, FileType::FileTypePpm, 0, "f.ppm"},
      {0600, FileType::FileTypeBmp, 0, "f.bmp"},
  };
  const Account nobody = Nobody();
  for (const Case& c : cases) {
    // The trace shows the mode in decimal: 0600 reads as 384.
    SCOPED_TRACE(c.target + " mode " + std::to_string(c.mode));
    const std::string target = Path(c.target);
    WriteBytes(target, std::string("old"));
    ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
    // Only root can give a file away; otherwise the file stays ours.
    if (IsRoot()) {
      ASSERT_EQ(chown(target.c_str(), nobody.uid, nobody.gid), 0);
    }
    const struct stat before = StatOf(target);
    ASSERT_EQ(PXKT_SaveToFile(Path("f").c_str(), &frame_.image, c.fileType, c.option), 0);
    const struct stat after = StatOf(target);
    // Without this, a save that did nothing would pass the comparisons below.
    EXPECT_NE(ReadBytes(target), AsBytes("old"));
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(Entries(), std::vector<std::string>{c.target});
    fs::remove(target);
  }
}

TEST_F(SaveReplacementTest, ANewFileGetsTheUsualModeForNewFiles) {
  // Pins the mask so the result does not depend on who runs the test: 0666 with 022 taken away is
  // 0644. A temporary created as 0600 and renamed unchanged would fail.
  const mode_t mask = umask(022);
  ASSERT_EQ(SaveRaw(RawName("new")), 0);
  umask(mask);
  EXPECT_EQ(StatOf(RawName("new")).st_mode & 07777, 0644u);
}

TEST_F(SaveReplacementTest, AFileWithSeveralHardLinksIsOverwrittenAndStaysLinked) {
  const std::string target = RawName("linked");
  const std::string other = Path("other.bin");
  // Longer than the frame, so a missing truncation shows.
  WriteBytes(target, std::string(100, 'o'));
  ASSERT_EQ(link(target.c_str(), other.c_str()), 0);
  // A rename would give target a new inode and leave other.bin with the old bytes. An unchanged
  // inode and a link count of 2 show that the save wrote into the existing file.
  const ino_t inode = StatOf(target).st_ino;
  ASSERT_EQ(SaveRaw(target), 0);
  EXPECT_EQ(ReadBytes(other), frame_.bytes);
  EXPECT_EQ(StatOf(target).st_ino, inode);
  EXPECT_EQ(StatOf(target).st_nlink, 2u);
  EXPECT_EQ(Entries().size(), 2u);
}

TEST_F(SaveReplacementTest, InAClosedDirectoryAWritableFileIsOverwrittenAndNothingIsCreated) {
  // The test directory belongs to root (or to us, closed below); the runner owns only the files.
  const std::string writable = RawName("writable");
  const std::string readOnly = RawName("readonly");
  WriteBytes(writable, std::string(100, 'w'));
  WriteBytes(readOnly, std::string("kept"));
  ASSERT_EQ(chmod(writable.c_str(), 0644), 0);
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  GiveToRunner(writable);
  GiveToRunner(readOnly);
  // With no write permission on the directory, no entry can be created, renamed or removed, which
  // leaves overwriting in place as the only way to save. This comes after the files are made,
  // since without root this process is bound by it too.
  ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
  const ino_t inode = StatOf(writable).st_ino;

  EXPECT_EQ(RunUnprivileged([&] { return SaveRaw(writable); }), 0);
  EXPECT_EQ(RunUnprivileged([&] { return SaveRaw(readOnly); }), -1);
  EXPECT_EQ(RunUnprivileged([&] { return SaveRaw(RawName("new")); }), -1);
  EXPECT_EQ(RunUnprivileged([&] {
              return PXKT_SaveToFile(Path("new").c_str(), &frame_.image, FileType::FileTypePpm, 0);
            }),
            -1);
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);

  EXPECT_EQ(ReadBytes(writable), frame_.bytes);
  EXPECT_EQ(StatOf(writable).st_ino, inode);
  EXPECT_EQ(ReadBytes(readOnly), AsBytes("kept"));
  EXPECT_EQ(Entries().size(), 2u);
}

TEST_F(SaveReplacementTest, InAStickyDirectoryAnotherUsersWritableFileIsOverwritten) {
  if (!IsRoot()) GTEST_SKIP() << "needs a second account to own the file";
  // The scratch directory is private to root; the other account must be able to pass through it.
  ASSERT_EQ(chmod(dir_.c_str(), 0711), 0);
  const std::string sticky = Path("sticky");
  fs::create_directory(sticky);
  // The sticky bit lets anyone create files here, but only a file's owner, the directory's owner
  // or root may rename over or remove one. The child could make a temporary yet not move it onto
  // root's file, so it has to write into the target, which mode 0666 allows.
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  const std::string target = sticky + "/s" + kDescriptor + ".bin";
  WriteBytes(target, std::string(100, 's'));
  ASSERT_EQ(chmod(target.c_str(), 0666), 0);
  EXPECT_EQ(RunUnprivileged([&] { return SaveRaw(target); }), 0);
  EXPECT_EQ(ReadBytes(target), frame_.bytes);
  EXPECT_EQ(StatOf(target).st_uid, 0u);
}

TEST_F(SaveReplacementTest, ARawSaveOverAReadOnlyFileFails) {
  // The runner owns the directory, so the system would permit a replacement by rename. The failure
  // has to come from the save respecting the file's own mode, 0444.
  GiveToRunner(dir_.string());
  const std::string target = RawName("r");
  WriteBytes(target, std::string("kept"));
  ASSERT_EQ(chmod(target.c_str(), 0444), 0);
  GiveToRunner(target);
  EXPECT_EQ(RunUnprivileged([&] { return SaveRaw(target); }), -1);
  EXPECT_EQ(ReadBytes(target), AsBytes("kept"));
  EXPECT_EQ(Entries().size(), 1u);
}

// The child dies of SIGKILL at the write that crosses a file-size limit, halfway through.
int32_t SaveKilledHalfway(const std::string& path, const PXKT_Image& image) {
  struct sigaction action {};
  // SIGKILL cannot be caught, so the save gets no chance to clean up. The handler makes do with
  // kill and getpid, which are async-signal-safe.
  action.sa_handler = [](int) { kill(getpid(), SIGKILL); };
  sigaction(SIGXFSZ, &action, nullptr);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  // Like the handler, the limit applies to the whole process and stays in force, so this has to
  // run in a child. For the 2048x1024 frame of 6291456 bytes the cut comes at 3145728.
  limit.rlim_cur = image.size / 2;
  setrlimit(RLIMIT_FSIZE, &limit);
  return PXKT_SaveToFile(path.c_str(), &image, FileType::FileTypeRaw, 0);
}

TEST_F(SaveReplacementTest, ASaveKilledHalfwayLeavesTheOldFileWhole) {
  const Frame big = PatternFrame(RgbParams(2048, 1024, 8));
  const std::string name = std::string("big[2048x1024_rgb_8bpc_Packed_RGB_LSB].bin");
  const std::string target = Path(name);
  const std::vector<uint8_t> old = Pattern(big.bytes.size() / 4, 9);
  for (bool hardLinked : {false, true}) {
    SCOPED_TRACE(hardLinked ? "written in place" : "replaced by rename");
    WriteBytes(target, old);
    if (hardLinked) {
      ASSERT_EQ(link(target.c_str(), Path("second.bin").c_str()), 0);
    }
    EXPECT_EQ(RunInChild([&] { return SaveKilledHalfway(target, big.image); }, false),
              1000 + SIGKILL);
    // This holds for both rounds: even when the target is to be written in place, the write that
    // hits the limit must not be going into it yet.
    EXPECT_EQ(ReadBytes(target), old);
    // What may be left: the half-written temporary, named after the save it belonged to.
    for (const std::string& entry : Entries()) {
      if (entry == name || entry == "second.bin") continue;
      // A dot, the 42-character name and the 16-character suffix make 59. Comparing the length too
      // means nothing extra can sit between name and suffix.
      EXPECT_TRUE(entry.size() == 1 + name.size() + kTemporarySuffix &&
                  entry.compare(0, 1 + name.size(), "." + name) == 0 && HasTemporarySuffix(entry))
          << entry;
      fs::remove(Path(entry));
    }
    fs::remove(target);
    fs::remove(Path("second.bin"));
  }
}

// The names that appear in a directory while `action` runs, as inotify reports them.
std::vector<std::string> NamesCreatedDuring(const fs::path& dir,
                                            const std::function<void()>& action) {
  // Non-blocking, so the read loop below ends when the queue is empty instead of waiting for more
  // events.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(watch, 0);
  // IN_MOVED_FROM adds the source name of a rename, so a temporary that is created and then
  // renamed is listed twice; the destination name is not reported by the rename. The watch has to
  // exist before the action runs.
  EXPECT_GE(inotify_add_watch(watch, dir.c_str(), IN_CREATE | IN_MOVED_FROM), 0);
  action();
  std::vector<std::string> names;
  alignas(inotify_event) char buffer[64 * 1024];
  for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len > 0) names.emplace_back(event->name);
      at += sizeof(inotify_event) + event->len;
    }
  }
  close(watch);
  return names;
}

TEST_F(SaveReplacementTest, TemporariesAreNamedAfterTheirTargetEvenForLongNames) {
  // With the 29-character descriptor and ".bin" this makes 253 characters, still a legal name. A
  // dot and the 16-character suffix would bring it to 270, over the usual limit of 255, so the
  // temporary has to shorten the name; cut at 200 it comes to 217.
  const std::string longStem(220, 'n');
  const std::string cases[] = {std::string("t") + kDescriptor + ".bin",
                               longStem + kDescriptor + ".bin"};
  for (const std::string& name : cases) {
    SCOPED_TRACE(name.size());
    const std::vector<std::string> created =
        NamesCreatedDuring(dir_, [&] { EXPECT_EQ(SaveRaw(Path(name)), 0); });
    size_t temporaries = 0;
    for (const std::string& entry : created) {
      if (entry == name) continue;
      ++temporaries;
      EXPECT_EQ(entry.rfind("." + name.substr(0, 200), 0), 0u) << entry;
      EXPECT_TRUE(HasTemporarySuffix(entry)) << entry;
      EXPECT_LE(entry.size(), 255u);
    }
    EXPECT_GE(temporaries, 1u);
    EXPECT_EQ(Entries(), std::vector<std::string>{name});
    fs::remove(Path(name));
  }
}

TEST_F(SaveReplacementTest, TargetsThatAreNotRegularFilesAreRefusedAndKept) {
  const std::string fifo = RawName("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  fs::create_directory(RawName("directory"));
  fs::create_symlink(fifo, RawName("tofifo"));
  for (const char* stem : {"fifo", "directory", "tofifo"}) {
    SCOPED_TRACE(stem);
    // Opening a FIFO for writing normally waits for a reader, and none exists here, so a save that
    // simply opened it would hang rather than return.
    EXPECT_EQ(SaveRaw(RawName(stem)), -1);
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_directory(RawName("directory")));
  EXPECT_EQ(Entries().size(), 3u);
}

TEST_F(SaveReplacementTest, LoadersRefuseFilesThatAreNotRegularWithoutBlocking) {
  const std::string fifo = Path("f.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  struct Case {
    std::string name;
    int32_t code;
  };
  // Nothing writes to the FIFO, so an ordinary open for reading would hang. The links give it
  // three extensions, and the expected code differs: -7 for raw and container names, -1 for the
  // picture.
  const Case cases[] = {
      {RawName("raw"), -7},
      {Path(std::string("container") + kDescriptor + ".binc"), -7},
      {Path("picture.ppm"), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_symlink(fifo, c.name);
    PXKT_Image image{};
    EXPECT_EQ(PXKT_LoadFromFile(c.name.c_str(), &image), c.code);
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(PXKT_LoadAndAllocateFromFile(c.name.c_str()), nullptr);
  }
  EXPECT_EQ(Describe(PXKT_ExtractImageParams(Path("picture.ppm").c_str())), Describe(Defaults()));
  // A device that never ends: refused before any read.
  fs::create_symlink("/dev/zero", RawName("zero"));
  PXKT_Image image{};
  EXPECT_EQ(PXKT_LoadFromFile(RawName("zero").c_str(), &image), -7);
  fs::create_directory(RawName("directory"));
  EXPECT_EQ(PXKT_LoadFromFile(RawName("directory").c_str(), &image), -7);
}

TEST(ContainerKeyTest, ACopyOfTheKeyWipesItselfWhenItEnds) {
  // The key is built in raw storage that outlives it, so its bytes can still be looked at after
  // the destructor has run.
  alignas(pxkt::ContainerKey) unsigned char storage[sizeof(pxkt::ContainerKey)];
  auto* key = new (storage) pxkt::ContainerKey;
  key->fill(0xA5);
  key->~ContainerKey();
  EXPECT_EQ(std::vector<unsigned char>(storage, storage + sizeof storage),
            std::vector<unsigned char>(sizeof storage, 0));
}

}  // namespace
}  // namespace pxkt_test
