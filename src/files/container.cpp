/*
 * Keeps the process-wide container key and reads and writes enciphered container files. The key
 * sits in one mutex-guarded slot and leaves it only as a copy, so a caller's key stays valid if
 * another thread replaces or clears the slot. ReadContainer checks the header and deciphers the
 * payload in memory; WriteContainer draws a nonce and enciphers through a bounded chunk buffer.
 */
#include "files/container.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "platform/random_source.h"

namespace pxkt {

namespace {

constexpr uint8_t kMagic[4] = {'E', 'N', 'C', 'R'};
constexpr uint8_t kVersion = 1;
// A multiple of the block size, so each chunk continues the keystream at a whole block.
constexpr size_t kChunkBytes = 1024 * kChaCha20BlockBytes;

// The key wipes itself when replaced, cleared, or destroyed as the library unloads.
struct KeySlot {
  std::mutex mutex;
  std::optional<ContainerKey> key;
};

KeySlot& Slot() {
  static KeySlot slot;
  return slot;
}

}  // namespace

void SetContainerKey(const uint8_t* key) {
  KeySlot& slot = Slot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  slot.key.emplace();
  std::copy(key, key + slot.key->size(), slot.key->begin());
}

std::optional<ContainerKey> CurrentContainerKey() {
  KeySlot& slot = Slot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  return slot.key;
}

void ClearContainerKey() {
  KeySlot& slot = Slot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  slot.key.reset();
}

ContainerKey RequireContainerKey() {
  std::optional<ContainerKey> key = CurrentContainerKey();
  if (!key) throw std::runtime_error("No container key");
  return *key;
}

std::vector<uint8_t> ReadContainer(const std::string& path, const ContainerKey& key) {
  FileHandle file = OpenForReading(path);
  if (file == nullptr) throw std::runtime_error("Cannot open file");
  // Zeroed first, so a file ending right after the magic reads version 0 and reports the version
  // error; a version 1 file cut before byte 20 gets the format error.
  uint8_t header[kContainerHeaderBytes] = {};
  const size_t got = std::fread(header, 1, sizeof header, file.get());
  if (got < sizeof kMagic || std::memcmp(header, kMagic, sizeof kMagic) != 0) {
    throw std::runtime_error("Not encrypted or wrong format");
  }
  if (header[4] != kVersion) throw std::runtime_error("Unsupported version");
  if (got < sizeof header) throw std::runtime_error("Not encrypted or wrong format");

  std::vector<uint8_t> payload;
  uint64_t remaining = 0;
  // The length only sizes the reservation; the loop reads until fread returns nothing.
  if (RemainingLength(file.get(), remaining)) payload.reserve(remaining);
  std::vector<uint8_t> chunk(64 * 1024);
  for (size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0;) {
    payload.insert(payload.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
  }
  // The nonce is header bytes 8 to 19; bytes 5 to 7 are not examined.
  ChaCha20Xor(key, header + 8, payload.data(), payload.size());
  return payload;
}

bool WriteContainer(ReplacingFile& file, const uint8_t* data, uint64_t size,
                    const ContainerKey& key) {
  uint8_t header[kContainerHeaderBytes] = {'E', 'N', 'C', 'R', kVersion};
  // Reusing a nonce under the same key would repeat the keystream, so each container draws its
  // own.
  if (!FillRandomBytes(header + 8, kChaCha20NonceBytes)) return false;
  file.Write(header, sizeof header);
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<uint64_t>(size, kChunkBytes)));
  for (uint64_t at = 0; at < size; at += kChunkBytes) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunkBytes, size - at));
    std::memcpy(chunk.data(), data + at, n);
    // The counter resumes where the previous chunk stopped: offset 65536 is block 1024.
    ChaCha20Xor(key, header + 8, chunk.data(), n, static_cast<uint32_t>(at / kChaCha20BlockBytes));
    if (!file.Write(chunk.data(), n)) return false;
  }
  return true;
}

}  // namespace pxkt
