/*
 * Generates ChaCha20 keystream in 64-byte blocks and exclusive-ors it over a caller's buffer. A
 * BlockState loads key and nonce into its state words once per call; RunBlock then sets the
 * counter word, mixes a working copy and stores the sum as bytes. Its destructor zeroes the state,
 * the working words and the keystream through WipeSecret.
 */
#include "files/chacha20.h"

#include <algorithm>

namespace pxkt {

namespace {

uint32_t LoadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void StoreLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t Rotate(uint32_t v, int bits) { return (v << bits) | (v >> (32 - bits)); }

void QuarterRound(uint32_t* x, int a, int b, int c, int d) {
  x[a] += x[b];
  x[d] = Rotate(x[d] ^ x[a], 16);
  x[c] += x[d];
  x[b] = Rotate(x[b] ^ x[c], 12);
  x[a] += x[b];
  x[d] = Rotate(x[d] ^ x[a], 8);
  x[c] += x[d];
  x[b] = Rotate(x[b] ^ x[c], 7);
}

// The state and working words hold the key; callers wipe them once they are done.
struct BlockState {
  uint32_t state[16];
  uint32_t x[16];
  uint8_t keystream[kChaCha20BlockBytes];

  // Words 0 to 3 hold constants, 4 to 11 the key and 13 to 15 the nonce. Word 12 is left unset, so
  // RunBlock must fill it before the state is used.
  BlockState(const ContainerKey& key, const uint8_t* nonce) {
    static const uint32_t kConstants[4] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
    std::copy(kConstants, kConstants + 4, state);
    for (int i = 0; i < 8; ++i) state[4 + i] = LoadLe32(key.data() + 4 * i);
    for (int i = 0; i < 3; ++i) state[13 + i] = LoadLe32(nonce + 4 * i);
  }
  ~BlockState() { WipeSecret(this, sizeof *this); }
};

void RunBlock(BlockState& s, uint32_t counter, uint8_t* block) {
  s.state[12] = counter;
  uint32_t* x = s.x;
  const uint32_t* state = s.state;
  std::copy(state, state + 16, x);
  for (int round = 0; round < 10; ++round) {
    // Four column mixes, then four diagonal mixes make two rounds, so ten passes give twenty.
    QuarterRound(x, 0, 4, 8, 12);
    QuarterRound(x, 1, 5, 9, 13);
    QuarterRound(x, 2, 6, 10, 14);
    QuarterRound(x, 3, 7, 11, 15);
    QuarterRound(x, 0, 5, 10, 15);
    QuarterRound(x, 1, 6, 11, 12);
    QuarterRound(x, 2, 7, 8, 13);
    QuarterRound(x, 3, 4, 9, 14);
  }
  // Adding the input words back keeps the rounds from being undone from the output alone.
  for (int i = 0; i < 16; ++i) StoreLe32(block + 4 * i, x[i] + state[i]);
}

}  // namespace

void WipeSecret(void* bytes, size_t length) {
  volatile uint8_t* p = static_cast<volatile uint8_t*>(bytes);
  for (size_t i = 0; i < length; ++i) p[i] = 0;
}

void ChaCha20Block(const ContainerKey& key, uint32_t counter, const uint8_t* nonce,
                   uint8_t* block) {
  BlockState state(key, nonce);
  RunBlock(state, counter, block);
}

void ChaCha20Xor(const ContainerKey& key, const uint8_t* nonce, uint8_t* bytes, size_t length,
                 uint32_t counter) {
  BlockState state(key, nonce);
  for (size_t at = 0; at < length; at += kChaCha20BlockBytes, ++counter) {
    RunBlock(state, counter, state.keystream);
    // A final partial block uses only its leading keystream bytes: 100 bytes take 64, then 36.
    const size_t n = std::min(kChaCha20BlockBytes, length - at);
    for (size_t i = 0; i < n; ++i) bytes[at + i] ^= state.keystream[i];
  }
}

}  // namespace pxkt
