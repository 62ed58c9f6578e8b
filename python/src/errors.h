// Result codes and raised library errors as Python exceptions of the pxkt.Error family.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace pxkt_python {

// What a call was doing, so a result code can be explained for that call.
enum class Call {
  Allocate,
  Convert,
  Convert3Tap,
  ChangeAlign,
  Pixel,
  Compare,
  Crc16,
  Crc32c,
  Pattern,
  Load,
  Save,
  ContainerKey
};

// The meaning of `code` for `call`, e.g. "-4: nothing is registered for this format pair".
std::string CodeText(Call call, int32_t code);

// Raises the pxkt.Error subclass of `code` with "<what>: <code text>" as its message.
// Needs the GIL.
[[noreturn]] void RaiseCode(Call call, int32_t code, const std::string& what);

// Raises pxkt.Error without a code; `message` is passed on as it is. Needs the GIL.
[[noreturn]] void RaiseMessage(const std::string& message);

// Raises pxkt.DescriptorError (a ValueError) with `message`. Needs the GIL.
[[noreturn]] void RaiseDescriptor(const std::string& message);

// A library error caught while the GIL was released, raised once it is held again.
struct Raised {
  bool set = false;
  std::string message;
  void Catch(const std::exception& e) {
    set = true;
    message = e.what();
  }
  void RaiseIfSet() const {
    if (set) RaiseMessage(message);
  }
};

}  // namespace pxkt_python
