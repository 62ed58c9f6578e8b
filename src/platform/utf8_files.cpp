#include "platform/utf8_files.h"

#include <cerrno>
#include <new>
#include <stdexcept>

#include "platform/random_source.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pxkt {

namespace {

[[noreturn]] void RejectName() { throw std::range_error("Invalid UTF-8 in file name"); }

struct Utf8Lead {
  size_t length;
  uint32_t bits;
  uint32_t minimum;
};

Utf8Lead DecodeLead(uint8_t byte) {
  if (byte < 0x80) return {1, byte, 0};
  if ((byte & 0xE0) == 0xC0) return {2, byte & 0x1Fu, 0x80};
  if ((byte & 0xF0) == 0xE0) return {3, byte & 0x0Fu, 0x800};
  if ((byte & 0xF8) == 0xF0) return {4, byte & 0x07u, 0x10000};
  RejectName();
}

constexpr char kTemporaryTag[] = ".pxkt-";
constexpr char kTemporaryEnd[] = ".tmp";
constexpr size_t kRandomChars = 6;
constexpr size_t kMaxComponentBytes = 255;

// ".NAME.pxkt-XXXXXX.tmp" beside the target, so a leftover says which save it belonged to. A
// long name is shortened at a character boundary to keep the component within 255 bytes.
bool TemporaryName(const std::string& target, std::string& name) {
  uint8_t random[kRandomChars];
  if (!FillRandomBytes(random, sizeof random)) return false;
  static const char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const size_t start = LastComponentStart(target);
  const size_t fixed = 1 + sizeof kTemporaryTag - 1 + kRandomChars + sizeof kTemporaryEnd - 1;
  size_t length = target.size() - start;
  if (length > kMaxComponentBytes - fixed) {
    length = kMaxComponentBytes - fixed;
    while (length > 0 && (static_cast<uint8_t>(target[start + length]) & 0xC0) == 0x80) --length;
  }
  name = target.substr(0, start) + "." + target.substr(start, length) + kTemporaryTag;
  for (uint8_t b : random) name.push_back(kChars[b % (sizeof kChars - 1)]);
  name += kTemporaryEnd;
  return true;
}

#if defined(_WIN32)

std::wstring WideName(const std::string& utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  return std::wstring(units.begin(), units.end());
}

std::FILE* CreateNew(const std::string& name) {
  const std::wstring wide = WideName(name);
  const int fd =
      _wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* file = _wfdopen(fd, L"wb");
  if (file == nullptr) {
    _close(fd);
    _wremove(wide.c_str());
  }
  return file;
}

bool RemoveFile(const std::string& name) { return _wremove(WideName(name).c_str()) == 0; }

bool ReplaceTarget(const std::string& from, const std::string& to) {
  return MoveFileExW(WideName(from).c_str(), WideName(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool FlushToDisk(std::FILE* file) { return std::fflush(file) == 0; }

bool NameUnnamed(std::FILE*, const std::string&, std::string&) { return false; }

#else

constexpr int kMaxLinkSteps = 40;

struct TargetState {
  bool exists = false;
  struct stat info {};
};

// The file the name stands for once symbolic links are followed; it need not exist yet.
bool ResolveLinks(std::string& path) {
  for (int step = 0; step < kMaxLinkSteps; ++step) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    std::string link(static_cast<size_t>(info.st_size) + 1, '\0');
    const ssize_t n = readlink(path.c_str(), &link[0], link.size());
    if (n < 0) return false;
    // A link that grew since lstat: read it again.
    if (static_cast<size_t>(n) >= link.size()) continue;
    link.resize(static_cast<size_t>(n));
    path =
        (!link.empty() && link[0] == '/') ? link : path.substr(0, LastComponentStart(path)) + link;
  }
  errno = ELOOP;
  return false;
}

// For an existing target the temporary starts private and then takes the target's owner,
// group and mode, so the frame is never readable by more people than the old file was.
mode_t CreationMode(const TargetState& target) { return target.exists ? 0600 : 0666; }

std::FILE* TakeOver(int fd, const TargetState& target) {
  if (target.exists) {
    // Only a privileged process may give a file away; a group of its own it may still set.
    if (fchown(fd, target.info.st_uid, target.info.st_gid) != 0) {
      (void)!fchown(fd, static_cast<uid_t>(-1), target.info.st_gid);
    }
    (void)!fchmod(fd, target.info.st_mode & 07777);
  }
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return file;
}

std::FILE* CreateNew(const std::string& name, const TargetState& target) {
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, CreationMode(target));
  if (fd < 0) return nullptr;
  std::FILE* file = TakeOver(fd, target);
  if (file == nullptr) unlink(name.c_str());
  return file;
}

// A file without a name in the target's directory: a save killed before Commit leaves nothing
// behind. Null where the file system or a missing /proc does not allow it.
std::FILE* CreateUnnamed(const std::string& target, const TargetState& state) {
#if defined(O_TMPFILE)
  if (access("/proc/self/fd", X_OK) != 0) return nullptr;
  const std::string parent = target.substr(0, LastComponentStart(target));
  const int fd = open(parent.empty() ? "." : parent.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                      CreationMode(state));
  if (fd < 0) return nullptr;
  return TakeOver(fd, state);
#else
  (void)target;
  (void)state;
  return nullptr;
#endif
}

// Gives the unnamed file the temporary's name, ready to be renamed over the target.
bool NameUnnamed(std::FILE* file, const std::string& target, std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fileno(file));
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (!TemporaryName(target, name)) return false;
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// The target itself, opened for writing without truncating it yet; -1 unless it is still the
// regular file `target` describes.
int OpenInPlace(const std::string& name, const TargetState& target) {
  const int fd = open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || info.st_ino != target.info.st_ino ||
      info.st_dev != target.info.st_dev) {
    close(fd);
    errno = EAGAIN;
    return -1;
  }
  return fd;
}

// Space for the whole frame is claimed before the old bytes are overwritten, so a full disk or
// a file-size limit fails while the old file is still whole.
bool Reserve(int fd, size_t length) {
  if (length == 0) return true;
  const int error = posix_fallocate(fd, 0, static_cast<off_t>(length));
  if (error == 0 || error == EOPNOTSUPP || error == EINVAL) return true;
  errno = error;
  return false;
}

bool WriteAt(int fd, const char* bytes, size_t length) {
  for (size_t at = 0; at < length;) {
    const ssize_t n = pwrite(fd, bytes + at, length - at, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

// In a sticky directory (such as /tmp) only the file's or the directory's owner may rename
// over it; anyone else with write permission can still overwrite it.
bool StickyProtected(const std::string& name, const TargetState& target) {
  const std::string parent = name.substr(0, LastComponentStart(name));
  struct stat dir;
  if (stat(parent.empty() ? "." : parent.c_str(), &dir) != 0 || (dir.st_mode & S_ISVTX) == 0) {
    return false;
  }
  const uid_t self = geteuid();
  return self != 0 && self != target.info.st_uid && self != dir.st_uid;
}

bool RemoveFile(const std::string& name) { return unlink(name.c_str()) == 0; }

bool ReplaceTarget(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

bool FlushToDisk(std::FILE* file) { return fsync(fileno(file)) == 0 || errno == EINVAL; }

// Creating the temporary failed for want of permission in the directory, not for the disk.
bool IsDirectoryRefusal(int error) { return error == EACCES || error == EPERM; }

#endif

}  // namespace

std::u16string Utf8ToUtf16(const std::string& utf8) {
  std::u16string units;
  units.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const Utf8Lead lead = DecodeLead(static_cast<uint8_t>(utf8[i]));
    if (utf8.size() - i < lead.length) RejectName();
    uint32_t value = lead.bits;
    for (size_t k = 1; k < lead.length; ++k) {
      const uint8_t c = static_cast<uint8_t>(utf8[i + k]);
      if ((c & 0xC0) != 0x80) RejectName();
      value = (value << 6) | (c & 0x3Fu);
    }
    if (value < lead.minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      RejectName();
    }
    if (value >= 0x10000) {
      value -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(value));
    }
    i += lead.length;
  }
  return units;
}

size_t LastComponentStart(const std::string& path) {
#if defined(_WIN32)
  const size_t slash = path.find_last_of("/\\");
#else
  const size_t slash = path.rfind('/');
#endif
  return slash == std::string::npos ? 0 : slash + 1;
}

#if defined(_WIN32)

FileHandle OpenForReading(const std::string& utf8Name) {
  return FileHandle(_wfopen(WideName(utf8Name).c_str(), L"rb"));
}

bool RemainingLength(std::FILE* file, uint64_t& remaining) {
  const __int64 here = _ftelli64(file);
  if (here < 0 || _fseeki64(file, 0, SEEK_END) != 0) return false;
  const __int64 end = _ftelli64(file);
  if (_fseeki64(file, here, SEEK_SET) != 0 || end < here) return false;
  remaining = static_cast<uint64_t>(end - here);
  return true;
}

#else

FileHandle OpenForReading(const std::string& utf8Name) {
  Utf8ToUtf16(utf8Name);
  // Without O_NONBLOCK a FIFO with no writer would hold the open forever.
  const int fd = open(utf8Name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return FileHandle(file);
}

bool RemainingLength(std::FILE* file, uint64_t& remaining) {
  const off_t here = ftello(file);
  if (here < 0 || fseeko(file, 0, SEEK_END) != 0) return false;
  const off_t end = ftello(file);
  if (fseeko(file, here, SEEK_SET) != 0 || end < here) return false;
  remaining = static_cast<uint64_t>(end - here);
  return true;
}

#endif

#if defined(_WIN32)

ReplacingFile::ReplacingFile(const std::string& utf8Target) : target_(utf8Target) {
  Utf8ToUtf16(target_);
  for (int attempt = 0; attempt < 8 && file_ == nullptr; ++attempt) {
    if (!TemporaryName(target_, temporary_)) return;
    file_ = CreateNew(temporary_);
    named_ = file_ != nullptr;
    if (file_ == nullptr && errno != EEXIST) return;
  }
}

bool ReplacingFile::CommitInPlace() { return false; }

#else

ReplacingFile::ReplacingFile(const std::string& utf8Target) : target_(utf8Target) {
  Utf8ToUtf16(target_);
  if (!ResolveLinks(target_)) return;
  TargetState target;
  target.exists = stat(target_.c_str(), &target.info) == 0;
  if (!target.exists && errno != ENOENT) return;
  if (target.exists) {
    if (!S_ISREG(target.info.st_mode)) {
      errno = S_ISDIR(target.info.st_mode) ? EISDIR : EINVAL;
      return;
    }
    // A rename would replace a file that opening for writing refuses; keep such a target.
    if (access(target_.c_str(), W_OK) != 0) return;
    // Renaming over one of several hard links would detach it from the others.
    if (target.info.st_nlink > 1 || StickyProtected(target_, target)) {
      inPlace_ = OpenInPlace(target_, target);
      return;
    }
  }
  file_ = CreateUnnamed(target_, target);
  for (int attempt = 0; attempt < 8 && file_ == nullptr; ++attempt) {
    if (!TemporaryName(target_, temporary_)) return;
    file_ = CreateNew(temporary_, target);
    named_ = file_ != nullptr;
    if (file_ == nullptr && errno != EEXIST) break;
  }
  if (file_ == nullptr && target.exists && IsDirectoryRefusal(errno)) {
    inPlace_ = OpenInPlace(target_, target);
  }
}

bool ReplacingFile::CommitInPlace() {
  const int fd = inPlace_;
  inPlace_ = -1;
  bool ok = !failed_ && Reserve(fd, pending_.size()) &&
            WriteAt(fd, pending_.data(), pending_.size()) &&
            ftruncate(fd, static_cast<off_t>(pending_.size())) == 0 && fsync(fd) == 0;
  const int error = errno;
  ok = close(fd) == 0 && ok;
  if (!ok) errno = failed_ ? error_ : error;
  std::string().swap(pending_);
  return ok;
}

#endif

ReplacingFile::~ReplacingFile() { Discard(); }

void ReplacingFile::Discard() {
  const int error = errno;
#if !defined(_WIN32)
  if (inPlace_ >= 0) close(inPlace_);
#endif
  inPlace_ = -1;
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
    if (named_) RemoveFile(temporary_);
  }
  errno = error;
}

bool ReplacingFile::Fail(int error) {
  failed_ = true;
  error_ = error;
  return false;
}

bool ReplacingFile::Write(const void* bytes, size_t length) {
  if (!IsOpen() || failed_) return false;
  if (length == 0) return true;
  if (inPlace_ >= 0) {
    try {
      pending_.append(static_cast<const char*>(bytes), length);
    } catch (const std::bad_alloc&) {
      return Fail(ENOMEM);
    } catch (const std::length_error&) {
      return Fail(ENOMEM);
    }
    return true;
  }
  if (std::fwrite(bytes, 1, length, file_) != length) return Fail(errno);
  return true;
}

bool ReplacingFile::Commit() {
  if (inPlace_ >= 0) return CommitInPlace();
  if (file_ == nullptr) return false;
  bool ok = !failed_ && std::fflush(file_) == 0 && std::ferror(file_) == 0 && FlushToDisk(file_);
  if (ok && !named_) ok = named_ = NameUnnamed(file_, target_, temporary_);
  int error = failed_ ? error_ : errno;
  ok = std::fclose(file_) == 0 && ok;
  if (ok) {
    ok = ReplaceTarget(temporary_, target_);
    error = errno;
  }
  file_ = nullptr;
  if (!ok && named_) RemoveFile(temporary_);
  if (!ok) errno = error;
  return ok;
}

}  // namespace pxkt
