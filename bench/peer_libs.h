// The peers' libraries in memory, built for i386 like our decoders
// (liblz4 and liblzma of Debian's i386 packages, which bench/setup_peers
// installs), so that a decoder's own speed is seen apart from the costs of
// a process. When the build found no such libraries, `have_peer_libs` is
// false and the rest is not to be called (peer_libs_absent.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

bool have_peer_libs();

// One LZ4 block of the data at `level` (LZ4_compress_HC), the same
// matches that `lz4 -LEVEL` writes into its frame.
std::vector<std::uint8_t> lz4_block(const std::uint8_t* data, std::size_t size, int level);

// LZ4_decompress_safe of a whole block into dst[0..size); true when it
// gave exactly `size` bytes.
bool lz4_decode(const std::vector<std::uint8_t>& block, std::uint8_t* dst, std::size_t size);

// liblzma's decoder on an .xz file in memory (lzma_stream_buffer_decode);
// true when it gave exactly `size` bytes.
bool xz_decode(const std::vector<std::uint8_t>& file, std::uint8_t* dst, std::size_t size);

}  // namespace bench
