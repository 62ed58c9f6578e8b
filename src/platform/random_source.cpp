/*
 * Fills a caller's buffer from getrandom on Linux and from std::random_device elsewhere, turning
 * either source's failure into false.
 */
#include "platform/random_source.h"

#if defined(__linux__)
#include <sys/random.h>

#include <cerrno>
#else
#include <exception>
#include <random>
#endif

namespace pxkt {

#if defined(__linux__)

bool FillRandomBytes(uint8_t* bytes, size_t length) {
  size_t done = 0;
  while (done < length) {
    // A call may deliver fewer bytes than asked, so each pass requests only the rest.
    const ssize_t n = getrandom(bytes + done, length - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

#else

bool FillRandomBytes(uint8_t* bytes, size_t length) {
  try {
    std::random_device device;
    // Each draw yields one byte, its low 8 bits.
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(device());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

#endif

}  // namespace pxkt
