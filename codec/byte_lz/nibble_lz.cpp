// Method 0x83: byte-oriented LZ77 with counts packed into nibbles.
//
// The data is a run of groups. A group byte holds a literal count in its low
// nibble and a match count in its high nibble (0 in a nibble: the count is a
// header number that follows). The literal bytes follow, then the matches.
// A match byte holds the first 3 bits of the distance number in its low
// nibble (bit 0 set: the number ends there; further bytes continue it as a
// header number) and the length in its high nibble (0: a header number
// follows); the match copies length + 1 bytes from distance + 1 back.
//
// Choices for streams that do not fit their declared size: a literal run
// that passes the output end fails; the decode succeeds as soon as the
// output is full, after literals or after any match (the remaining counts
// are not read); a count of 0 copies nothing. Every read is checked against
// the source end where it is made.
#include "codec/byte_lz/byte_lz_decoder.h"
#include "format/byte_order.h"

namespace t01 {

namespace {

// The fast half runs while the source has fast_src bytes left and the
// output fast_dst bytes of room (byte_lz_decoder.h). Then a group byte
// with both counts in its nibbles and its literals (at most 15) are read
// in one 16-byte stripe from within the source, and written in one within
// the output, which the literals cannot fill (15 < fast_dst); a match byte
// and up to three distance bytes are read in one 4-byte word, and a match
// of at most 16 bytes is written in stripes that end within fast_dst (a
// longer one reads its length number and is copied as in the safe half).
// Everything else (counts and distances in further bytes, the last bytes
// of either end) goes through the safe half, which checks each read and
// each copy.
constexpr std::ptrdiff_t fast_src = 32;

// The distance number behind match byte c = w & 0xFF, when it ends within
// the word w: x as the decoding below builds it (see the top of the file),
// and the bytes it takes. The first byte with bit 0 set ends it; the bits
// that the decoding ORs together from overlapping bytes are 0 in all but
// the last byte, so x is the bytes' shifted groups ORed at once, without a
// branch on the number's length (which no predictor guesses).
struct WordDistance {
    std::uint32_t x;
    std::uint32_t bytes;  // 1..4, or 0: the number goes on past the word
};

inline WordDistance distance_in_word(std::uint32_t w) {
    const std::uint32_t ends = w & 0x01010101u;
    if (ends == 0) return {0, 0};
    const std::uint32_t extra = static_cast<std::uint32_t>(__builtin_ctz(ends)) >> 3;
    const std::uint32_t kept = w & (0xFFFFFFFFu >> (24 - 8 * extra));
    const std::uint32_t all =
        ((kept & 0x0F) << 21) | (((kept >> 8) & 0xFF) << 14) | (((kept >> 16) & 0xFF) << 7) | (kept >> 24);
    return {all >> (7 * (3 - extra)), extra + 1};
}

// The decoder, built twice by byte_lz_decode.
__attribute__((always_inline)) inline int decode(ByteSource src, std::uint8_t* dst, std::uint32_t size) {
    const std::uint8_t* ip = src.at;
    const std::uint8_t* const iend = src.end;
    std::uint8_t* op = dst;
    std::uint8_t* const oend = dst + size;

    for (;;) {
        std::uint32_t matches;
        if (iend - ip >= fast_src && oend - op >= fast_dst && (*ip & 0x0F) != 0 && (*ip >> 4) != 0) {
            const std::uint32_t group = *ip++;
            const std::uint32_t literals = group & 0x0F;
            matches = group >> 4;
            copy_stripe16(op, ip);
            op += literals;
            ip += literals;
        } else {
            if (ip == iend) return -1;
            const std::uint32_t group = *ip++;
            std::uint32_t literals = group & 0x0F;
            matches = group >> 4;
            ByteSource numbers{ip, iend};
            if (literals == 0 && !getnum_hdr(numbers, literals)) return -1;
            if (matches == 0 && !getnum_hdr(numbers, matches)) return -1;
            ip = numbers.at;

            if (literals > static_cast<std::size_t>(iend - ip) ||
                literals > static_cast<std::size_t>(oend - op))
                return -1;
            copy_literals(op, ip, literals, oend, iend);
            op += literals;
            ip += literals;
            if (op == oend) return 0;
        }

        for (; matches != 0; --matches) {
            std::uint32_t dist, len;
            const std::uint32_t w = iend - ip >= fast_src && oend - op >= fast_dst ? load_le32(ip) : 0;
            if (const WordDistance d = distance_in_word(w); d.bytes != 0) {
                ip += d.bytes;
                dist = (d.x >> 1) + 1;
                len = (w >> 4) & 0x0F;
                if (dist > static_cast<std::size_t>(op - dst)) return -1;
                if (len != 0) {
                    op = copy_short_match(op, dist, len + 1, oend);
                    continue;
                }
            } else {
                if (ip == iend) return -1;
                const std::uint32_t c = *ip++;
                std::uint32_t x = c & 0x0F;
                while (!(x & 1)) {
                    if (ip == iend) return -1;
                    x = (x << 7) | *ip++;
                }
                dist = (x >> 1) + 1;
                len = c >> 4;
                if (dist > static_cast<std::size_t>(op - dst)) return -1;
            }
            if (len == 0) {
                ByteSource n{ip, iend};
                if (!getnum_hdr(n, len)) return -1;
                ip = n.at;
            }
            // len <= 2^31 - 1, so len + 1 does not wrap.
            op = copy_match_cut(op, dist, std::size_t{len} + 1, oend);
            if (op == oend) return 0;
        }
    }
}

}  // namespace

int decode_nibble_lz(ByteSource src, std::uint8_t* dst, std::uint32_t size, ByteLzCopy copy) {
    return byte_lz_decode<decode>(src, dst, size, copy);
}

}  // namespace t01
