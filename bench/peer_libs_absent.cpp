// The build found no i386 liblz4 or liblzma (bench/setup_peers installs
// them): the in-memory figures are left without their peers.
#include "bench/peer_libs.h"

namespace bench {

bool have_peer_libs() { return false; }
std::vector<std::uint8_t> lz4_block(const std::uint8_t*, std::size_t, int) { return {}; }
bool lz4_decode(const std::vector<std::uint8_t>&, std::uint8_t*, std::size_t) { return false; }
bool xz_decode(const std::vector<std::uint8_t>&, std::uint8_t*, std::size_t) { return false; }

}  // namespace bench
