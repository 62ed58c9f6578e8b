/*
 * Loads the container key from a file and hands it to the library, keeping no copy in the object.
 * A path given as an option is loaded by the constructor; otherwise the first Require call falls
 * back to the environment variable. Both go through Load, which sets `loaded_` only once the
 * library has accepted the key, so later Require calls return at once. The buffers that held key
 * bytes are wiped before Load returns or throws.
 */
#include "key_file.h"

#include <string.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "cli.h"
#include "pxkt.h"

namespace pxkt_cli {

namespace {

constexpr size_t kKeyBytes = 32;
// 64 hex digits with room for blanks and a line end around them; anything longer is no key.
constexpr size_t kMaxKeyFileBytes = 128;

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Returns -1 for anything but a hex digit, which DecodeKey takes as a rejection.
int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the 32-byte key from the file's bytes; false when they are neither form.
bool DecodeKey(const uint8_t* bytes, size_t length, uint8_t* key) {
  // Length alone decides, before any trimming: exactly 32 bytes are a raw key even if some of them
  // are blanks or hex digits.
  if (length == kKeyBytes) {
    memcpy(key, bytes, kKeyBytes);
    return true;
  }
  size_t begin = 0, end = length;
  while (begin < end && IsBlank(bytes[begin])) ++begin;
  while (end > begin && IsBlank(bytes[end - 1])) --end;
  if (end - begin != 2 * kKeyBytes) return false;
  for (size_t i = 0; i < kKeyBytes; ++i) {
    const int high = HexValue(bytes[begin + 2 * i]);
    const int low = HexValue(bytes[begin + 2 * i + 1]);
    if (high < 0 || low < 0) return false;
    // The first digit is the high half: 'a' and '7' give 10 << 4 | 7 = 167. A bad digit further on
    // leaves `key` partly filled, so the caller wipes it on failure too.
    key[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return true;
}

}  // namespace

KeySource::KeySource(std::string keyFileOption) : keyFileOption_(std::move(keyFileOption)) {
  if (!keyFileOption_.empty()) Load(keyFileOption_);
}

void KeySource::Require(const std::string& purpose) {
  if (loaded_) return;
  const char* fromEnvironment = std::getenv("PXKT_KEY_FILE");
  // An empty variable counts as unset.
  if (fromEnvironment == nullptr || fromEnvironment[0] == '\0') {
    throw Failure(purpose +
                  " needs the container key: give --key-file FILE or set PXKT_KEY_FILE "
                  "to a file holding 32 raw bytes or 64 hex digits");
  }
  Load(fromEnvironment);
}

void KeySource::Load(const std::string& path) {
  std::string problem;
  const int fd = OpenRegularFile(path, problem);
  if (fd < 0) throw Failure("cannot open key file " + path + ": " + problem);
  // Read straight into a buffer we wipe: a stdio stream would keep a copy in its own buffer.
  uint8_t bytes[kMaxKeyFileBytes + 1];
  size_t length = 0;
  bool readError = false;
  int readErrno = 0;
  // The buffer has one byte more than the limit, so a file that is too long shows as length 129
  // and is refused without reading the rest.
  while (length < sizeof bytes) {
    const ssize_t n = read(fd, bytes + length, sizeof bytes - length);
    // A signal can interrupt read before any data arrives; that is no failure, so it tries again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      readError = n < 0;
      // Saved here because close may change errno before the message is built.
      if (readError) readErrno = errno;
      break;
    }
    length += static_cast<size_t>(n);
  }
  close(fd);
  uint8_t key[kKeyBytes];
  const bool decoded = !readError && length <= kMaxKeyFileBytes && DecodeKey(bytes, length, key);
  // Wiped ahead of the throws below. explicit_bzero is used because a plain memset of a buffer not
  // read again may be optimised away.
  explicit_bzero(bytes, sizeof bytes);
  if (!decoded) {
    explicit_bzero(key, sizeof key);
    if (readError) throw Failure("cannot read key file " + path + ": " + std::strerror(readErrno));
    throw Failure("key file " + path + " holds neither 32 raw bytes nor 64 hex digits");
  }
  const int32_t rc = PXKT_SetContainerKey(key, kKeyBytes);
  explicit_bzero(key, sizeof key);
  if (rc != PxktResult::kOk) throw Failure("the library refused the key: " + CodeText(rc));
  loaded_ = true;
}

bool IsContainerName(const std::string& path) { return EndsWithNoCase(path, ".binc"); }

}  // namespace pxkt_cli
