#include "platform/utf8_files.h"

#include <cerrno>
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

// Distinct names for concurrent saves into one directory.
bool TemporaryName(const std::string& target, std::string& name) {
  uint8_t random[8];
  if (!FillRandomBytes(random, sizeof random)) return false;
  static const char kHex[] = "0123456789abcdef";
  name = target.substr(0, LastComponentStart(target)) + ".pxkt-";
  for (uint8_t b : random) {
    name.push_back(kHex[b >> 4]);
    name.push_back(kHex[b & 15]);
  }
  name += ".tmp";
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

// Replacing a read-only file fails in ReplaceTarget already.
bool TargetWritable(const std::string&) { return true; }

#else

std::FILE* CreateNew(const std::string& name) {
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    close(fd);
    unlink(name.c_str());
  }
  return file;
}

bool RemoveFile(const std::string& name) { return unlink(name.c_str()) == 0; }

bool ReplaceTarget(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

// A rename would replace a file that opening for writing refuses; keep such a target.
bool TargetWritable(const std::string& target) {
  return access(target.c_str(), W_OK) == 0 || errno == ENOENT;
}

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
  const int fd = open(utf8Name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return nullptr;
  }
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

ReplacingFile::ReplacingFile(const std::string& utf8Target) : target_(utf8Target) {
  Utf8ToUtf16(target_);
  if (!TargetWritable(target_)) return;
  for (int attempt = 0; attempt < 8 && file_ == nullptr; ++attempt) {
    if (!TemporaryName(target_, temporary_)) return;
    file_ = CreateNew(temporary_);
    if (file_ == nullptr && errno != EEXIST) return;
  }
}

ReplacingFile::~ReplacingFile() { Discard(); }

void ReplacingFile::Discard() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  RemoveFile(temporary_);
}

bool ReplacingFile::Write(const void* bytes, size_t length) {
  if (file_ == nullptr || failed_) return false;
  if (length != 0 && std::fwrite(bytes, 1, length, file_) != length) failed_ = true;
  return !failed_;
}

bool ReplacingFile::Commit() {
  if (file_ == nullptr) return false;
  bool ok = !failed_ && std::fflush(file_) == 0 && std::ferror(file_) == 0;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (ok) ok = ReplaceTarget(temporary_, target_);
  if (!ok) RemoveFile(temporary_);
  return ok;
}

}  // namespace pxkt
