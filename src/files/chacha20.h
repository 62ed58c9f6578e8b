// The ChaCha20 stream cipher of RFC 8439: 20 rounds, 32-bit block counter, 96-bit nonce.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pxkt {

// Stores zeros that the compiler may not drop as dead, for secrets about to go out of scope.
void WipeSecret(void* bytes, size_t length);

// A copy of the container key; every copy wipes itself when it ends.
struct ContainerKey : std::array<uint8_t, 32> {
  ~ContainerKey() { WipeSecret(data(), size()); }
};

constexpr size_t kChaCha20NonceBytes = 12;
constexpr size_t kChaCha20BlockBytes = 64;

// The 64 keystream bytes of one block.
void ChaCha20Block(const ContainerKey& key, uint32_t counter, const uint8_t* nonce, uint8_t* block);

// Exclusive-or of `length` bytes in place with the keystream that starts at block `counter`;
// enciphering and deciphering are the same operation.
void ChaCha20Xor(const ContainerKey& key, const uint8_t* nonce, uint8_t* bytes, size_t length,
                 uint32_t counter = 0);

}  // namespace pxkt
