// Files named by UTF-8 strings: opening for reading, and writing through a temporary file
// that replaces the target only once it is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace pxkt {

// The UTF-16 form of a UTF-8 text. Raises std::range_error on an invalid sequence: stray or
// missing continuation bytes, overlong forms, surrogates, values above U+10FFFF.
std::u16string Utf8ToUtf16(const std::string& utf8);

// Index of the first character of the last component of `path`.
size_t LastComponentStart(const std::string& path);

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens an existing file for binary reading; null when it cannot be opened or is a directory.
// Raises std::range_error when the name is not valid UTF-8.
FileHandle OpenForReading(const std::string& utf8Name);

// Bytes from the current position to the end of an open file; false when the file cannot
// seek. The position is kept.
bool RemainingLength(std::FILE* file, uint64_t& remaining);

// A file written under a temporary name in the target's directory and renamed over the target
// by Commit. Until then an existing target is untouched; an uncommitted file is removed.
class ReplacingFile {
 public:
  // Raises std::range_error when the name is not valid UTF-8.
  explicit ReplacingFile(const std::string& utf8Target);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // False when the file could not be created (the target could not be created either).
  bool IsOpen() const { return file_ != nullptr; }
  // False, and every later Write and Commit false, once a write has failed.
  bool Write(const void* bytes, size_t length);
  // Completes the file and puts it in place of the target; false when anything failed.
  bool Commit();

 private:
  void Discard();

  std::string target_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace pxkt
