// The enciphered frame container: "ENCR", version 1, three reserved bytes, a 12-byte nonce,
// then the frame buffer enciphered with ChaCha20 from block 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/chacha20.h"
#include "platform/utf8_files.h"

namespace pxkt {

constexpr uint64_t kContainerHeaderBytes = 20;

// The host's key; there is none until it has been set.
void SetContainerKey(const uint8_t* key);
std::optional<ContainerKey> CurrentContainerKey();
void ClearContainerKey();

// The key, or std::runtime_error "No container key".
ContainerKey RequireContainerKey();

// The deciphered payload. Raises std::runtime_error "Cannot open file", "Not encrypted or wrong
// format" (also for a file shorter than its header) or "Unsupported version".
std::vector<uint8_t> ReadContainer(const std::string& path, const ContainerKey& key);

// Writes the header with a fresh nonce and the enciphered copy of `size` bytes at `data`;
// `data` is not modified. False when no nonce could be drawn or a write failed.
bool WriteContainer(ReplacingFile& file, const uint8_t* data, uint64_t size,
                    const ContainerKey& key);

}  // namespace pxkt
