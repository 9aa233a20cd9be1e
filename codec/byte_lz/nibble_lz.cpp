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
#include "codec/container/methods.h"
#include "codec/lz/lz_copy.h"
#include "format/byte_order.h"

namespace t01 {

int decode_nibble_lz(ByteSource src, std::uint8_t* dst, std::uint32_t size) {
    const std::uint8_t* ip = src.at;
    const std::uint8_t* const iend = src.end;
    std::uint8_t* op = dst;
    std::uint8_t* const oend = dst + size;

    for (;;) {
        if (ip == iend) return -1;
        const std::uint32_t group = *ip++;
        std::uint32_t literals = group & 0x0F;
        std::uint32_t matches = group >> 4;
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

        for (; matches != 0; --matches) {
            if (ip == iend) return -1;
            const std::uint32_t c = *ip;
            std::uint32_t x;
            const std::uint32_t w = iend - ip >= 4 ? load_le32(ip) : 0;
            if (const std::uint32_t ends = w & 0x01010101u; ends != 0) {
                // The match byte and up to three distance bytes lie in the
                // source, and the first with bit 0 set ends the number. The
                // bits that the decoding ORs together from overlapping bytes
                // are 0 in all but the last byte, so the number is the
                // bytes' 7-bit groups side by side: taken here without a
                // branch on its length, which no predictor guesses.
                const std::uint32_t extra = static_cast<std::uint32_t>(__builtin_ctz(ends)) >> 3;
                const std::uint32_t kept = w & (0xFFFFFFFFu >> (24 - 8 * extra));
                const std::uint32_t all = ((kept & 0x0F) << 21) | (((kept >> 8) & 0xFF) << 14) |
                                          (((kept >> 16) & 0xFF) << 7) | (kept >> 24);
                x = all >> (7 * (3 - extra));
                ip += extra + 1;
            } else {
                // Near the source end, or a number of more than four bytes:
                // byte by byte, each read checked.
                ++ip;
                x = c & 0x0F;
                while (!(x & 1)) {
                    if (ip == iend) return -1;
                    x = (x << 7) | *ip++;
                }
            }
            const std::uint32_t dist = (x >> 1) + 1;
            std::uint32_t len = c >> 4;
            if (len == 0) {
                ByteSource n{ip, iend};
                if (!getnum_hdr(n, len)) return -1;
                ip = n.at;
            }
            if (dist > static_cast<std::size_t>(op - dst)) return -1;
            // len <= 2^31 - 1, so len + 1 does not wrap.
            std::size_t count = std::size_t{len} + 1;
            const std::size_t room = static_cast<std::size_t>(oend - op);
            if (count >= room) {
                copy_match(op, dist, room, oend);
                return 0;
            }
            op = copy_match(op, dist, count, oend);
        }
    }
}

}  // namespace t01
