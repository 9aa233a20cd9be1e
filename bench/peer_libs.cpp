/*
 * Wraps liblz4 and liblzma for whole buffers in memory, so that a caller sees a failure only as an
 * empty vector or as false.
 */
#include "bench/peer_libs.h"

#include <lz4.h>
#include <lz4hc.h>
#include <lzma.h>

#include <cstdint>

namespace bench {

bool have_peer_libs() { return true; }

std::vector<std::uint8_t> lz4_block(const std::uint8_t* data, std::size_t size, int level) {
    // The bound is LZ4's worst case for data that does not compress, so the output always has
    // room; the resize below cuts it to the bytes written.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(size))));
    const int n = LZ4_compress_HC(reinterpret_cast<const char*>(data), reinterpret_cast<char*>(out.data()),
                                  static_cast<int>(size), static_cast<int>(out.size()), level);
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

bool lz4_decode(const std::vector<std::uint8_t>& block, std::uint8_t* dst, std::size_t size) {
    return LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()), reinterpret_cast<char*>(dst),
                               static_cast<int>(block.size()), static_cast<int>(size)) == static_cast<int>(size);
}

bool xz_decode(const std::vector<std::uint8_t>& file, std::uint8_t* dst, std::size_t size) {
    std::uint64_t memlimit = UINT64_MAX;
    std::size_t in_pos = 0, out_pos = 0;
    // LZMA_OK alone would also accept a file that decodes to fewer bytes than expected, hence the
    // check of out_pos.
    return lzma_stream_buffer_decode(&memlimit, 0, nullptr, file.data(), &in_pos, file.size(), dst, &out_pos,
                                     size) == LZMA_OK &&
           out_pos == size;
}

}  // namespace bench
