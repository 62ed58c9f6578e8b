// Files named by UTF-8 strings: opening regular files for reading, and writing files that
// replace their target only once they are complete.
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

// Opens an existing regular file for binary reading, without blocking on a FIFO or device;
// null when it cannot be opened or is not a regular file. Raises std::range_error when the name
// is not valid UTF-8.
FileHandle OpenForReading(const std::string& utf8Name);

// Bytes from the current position to the end of an open file; false when the file cannot
// seek. The position is kept.
bool RemainingLength(std::FILE* file, uint64_t& remaining);

// A file that takes the place of its target only once it is complete. A symbolic link is
// followed and the file it names is replaced; the link stays. Normally the bytes go to a
// temporary ".NAME.pxkt-XXXXXX.tmp" beside the target, which gets the target's mode (and owner
// and group where the process may set them) and is renamed over it by Commit, so the old file
// is whole until then. A target with more than one hard link, or one whose directory refuses
// new files, is instead overwritten in place by Commit from bytes gathered in memory, so its
// links and identity stay. Where the system allows, the temporary has no name until Commit, so a
// save killed halfway leaves nothing behind. A target that exists and is not a regular file is
// refused. After a failure errno tells why.
class ReplacingFile {
 public:
  // Raises std::range_error when the name is not valid UTF-8.
  explicit ReplacingFile(const std::string& utf8Target);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // False when neither a temporary nor the target could be opened for writing.
  bool IsOpen() const { return file_ != nullptr || inPlace_ >= 0; }
  // False, and every later Write and Commit false, once a write has failed.
  bool Write(const void* bytes, size_t length);
  // Completes the file and puts it in place of the target; false when anything failed.
  bool Commit();

 private:
  void Discard();
  bool Fail(int error);
  bool CommitInPlace();

  std::string target_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
  bool named_ = false;
  int inPlace_ = -1;
  std::string pending_;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace pxkt
