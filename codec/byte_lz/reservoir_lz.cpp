// Method 0x85: byte-oriented LZ77 with unary counts in a bit reservoir and
// four recent distances.
//
// Counts (of literals and of matches) are unary codes: n - 1 zero bits and a
// one give n = 1..16; sixteen zero bits give 17 plus a header number. The
// bits come from a reservoir of up to 8 bits, taken from the least
// significant end; an empty reservoir loads the next source byte at the
// moment its first bit is needed, so reservoir bytes sit in the source
// between literals and matches exactly where they are first used.
//
// A match byte c: x = c & 15; when bit 0 of x is clear, x |= (offset number
// + 1) << 4. The distance code k = x >> 1 picks rep0..rep3 (0..3), rep0 plus
// or minus (offset number + 1) (4, 5), or the distance k - 5 (6 and up). The
// length is c >> 4, or the offset number plus 16 when that is 0; the match
// copies length + 1 bytes. Every distance is checked against the bytes
// written, at one place for all codes, before the copy uses it (a stream
// that fails there ends the decode, so the recent distances it has just
// updated are never read); the offsets that take part in a distance are
// bounded first, so that no sum or shift wraps (sizes are at most 8 MiB
// here).
//
// Choices as in method 0x83 (literal runs past the end fail, a full output
// ends the decode), and a code k = 5 whose distance is 0 or less fails.
//
// Speed: the common counts and offset numbers are read inline, each read
// still checked against the source end; while the output has fast_dst
// bytes of room (byte_lz_decoder.h) a short match is copied in stripes
// without checks of its own (the fast half), near the end byte by byte
// (the safe half).
#include "codec/byte_lz/byte_lz_decoder.h"

namespace t01 {

namespace {

struct ReservoirState {
    const std::uint8_t* ip;
    const std::uint8_t* iend;
    std::uint32_t bits;   // the bits not yet taken, next one in bit 0
    std::uint32_t nbits;  // how many of them there are (0..8)
};

constexpr std::uint32_t unary_limit = 16;

// The count whose bits do not all lie in the reservoir: the reservoir's
// zeros, then further bytes.
bool read_count_refill(ReservoirState& r, std::uint32_t& count) {
    std::uint32_t zeros = 0;  // zero bits taken so far
    for (;;) {
        if (r.nbits == 0) {
            if (r.ip == r.iend) return false;
            r.bits = *r.ip++;
            r.nbits = 8;
        }
        if (r.bits != 0) {
            const std::uint32_t tz = static_cast<std::uint32_t>(__builtin_ctz(r.bits));
            if (zeros + tz < unary_limit) {
                r.bits >>= tz + 1;
                r.nbits -= tz + 1;
                count = zeros + tz + 1;
                return true;
            }
        }
        if (zeros + r.nbits >= unary_limit) {
            const std::uint32_t take = unary_limit - zeros;
            r.bits >>= take;
            r.nbits -= take;
            break;
        }
        zeros += r.nbits;
        r.nbits = 0;
    }
    ByteSource n{r.ip, r.iend};
    std::uint32_t extra;
    if (!getnum_hdr(n, extra)) return false;
    r.ip = n.at;
    count = unary_limit + 1 + extra;  // extra <= 2^31 - 1: no wrap
    return true;
}

// Most counts end within the bits already in the reservoir (bits above
// nbits are 0, so a 1 in `bits` is one of them, and at most 8 come first),
// or within the next byte: the reservoir's zeros (at most 8) and those of
// that byte (at most 7) stay below the 16 that would make a long count.
inline bool read_count(ReservoirState& r, std::uint32_t& count) {
    if (r.bits != 0) {
        const std::uint32_t tz = static_cast<std::uint32_t>(__builtin_ctz(r.bits));
        r.bits >>= tz + 1;
        r.nbits -= tz + 1;
        count = tz + 1;
        return true;
    }
    if (r.ip != r.iend && *r.ip != 0) {
        const std::uint32_t b = *r.ip++;
        const std::uint32_t tz = static_cast<std::uint32_t>(__builtin_ctz(b));
        count = r.nbits + tz + 1;
        r.bits = b >> (tz + 1);
        r.nbits = 8 - (tz + 1);
        return true;
    }
    return read_count_refill(r, count);
}

// Offset numbers of one and two bytes are the common ones (nine in ten of
// the distances and lengths of text and code): taken inline.
inline bool read_offset(ReservoirState& r, std::uint32_t& value) {
    if (r.iend - r.ip >= 2) {
        const std::uint32_t b0 = r.ip[0];
        if (b0 & 1) {
            value = b0 >> 1;
            r.ip += 1;
            return true;
        }
        const std::uint32_t b1 = r.ip[1];
        if (b1 & 1) {
            value = (((b0 >> 1) + 1) << 7) | (b1 >> 1);
            r.ip += 2;
            return true;
        }
    }
    ByteSource n{r.ip, r.iend};
    if (!getnum_off(n, value)) return false;
    r.ip = n.at;
    return true;
}

// The decoder, built twice by byte_lz_decode.
__attribute__((always_inline)) inline int decode(ByteSource src, std::uint8_t* dst, std::uint32_t size) {
    ReservoirState r{src.at, src.end, 0, 0};
    std::uint8_t* op = dst;
    std::uint8_t* const oend = dst + size;
    std::uint32_t rep0 = 1, rep1 = 2, rep2 = 3, rep3 = 4;

    for (;;) {
        std::uint32_t literals;
        if (!read_count(r, literals)) return -1;
        if (literals > static_cast<std::size_t>(r.iend - r.ip) ||
            literals > static_cast<std::size_t>(oend - op))
            return -1;
        copy_literals(op, r.ip, literals, oend, r.iend);
        op += literals;
        r.ip += literals;
        if (op == oend) return 0;

        std::uint32_t matches;
        if (!read_count(r, matches)) return -1;
        for (; matches != 0; --matches) {
            if (r.ip == r.iend) return -1;
            const std::uint32_t c = *r.ip++;
            const std::uint32_t written = static_cast<std::uint32_t>(op - dst);
            std::uint32_t dist;
            if (c & 1) {
                // A one-byte code: k = 0..7.
                switch ((c >> 1) & 7) {
                case 0:
                    dist = rep0;
                    break;
                case 1:
                    dist = rep1;
                    rep1 = rep0;
                    rep0 = dist;
                    break;
                case 2:
                    dist = rep2;
                    rep2 = rep1;
                    rep1 = rep0;
                    rep0 = dist;
                    break;
                case 3:
                    dist = rep3;
                    goto to_front;
                case 4: {
                    std::uint32_t off;
                    if (!read_offset(r, off)) return -1;
                    if (off >= written) return -1;  // rep0 + off + 1 > written, without wrapping
                    dist = rep0 + off + 1;
                    goto to_front;
                }
                case 5: {
                    std::uint32_t off;
                    if (!read_offset(r, off)) return -1;
                    if (off >= rep0 - 1) return -1;  // a distance of 0 or less
                    dist = rep0 - off - 1;
                    goto to_front;
                }
                default:
                    dist = ((c >> 1) & 7) - 5;  // k = 6, 7: distances 1, 2
                    goto to_front;
                }
            } else {
                // An extended code: k = ((c & 15) >> 1) | ((offset + 1) << 3)
                // >= 8, the distance k - 5. An offset beyond what was written
                // is refused before it is shifted, so that nothing wraps.
                std::uint32_t off;
                if (!read_offset(r, off)) return -1;
                if (off > written) return -1;
                dist = ((((c & 0x0F) >> 1) | ((off + 1) << 3))) - 5;
            to_front:
                rep3 = rep2;
                rep2 = rep1;
                rep1 = rep0;
                rep0 = dist;
            }
            if (dist > written) return -1;
            if (c >> 4 != 0 && oend - op >= fast_dst) {
                // Fast half: a match of at most 16 bytes, written in stripes
                // that end within fast_dst.
                op = copy_short_match(op, dist, (c >> 4) + 1, oend);
                continue;
            }
            // Safe half. The copy count: (c >> 4) + 1, or the offset number + 17
            // (saturated: anything that large is cut at the end).
            std::uint32_t count = (c >> 4) + 1;
            if (count == 1) {
                std::uint32_t l;
                if (!read_offset(r, l)) return -1;
                count = l > 0xFFFFFFFFu - 17 ? 0xFFFFFFFFu : l + 17;
            }
            op = copy_match_cut(op, dist, count, oend);
            if (op == oend) return 0;
        }
    }
}

}  // namespace

int decode_reservoir_lz(ByteSource src, std::uint8_t* dst, std::uint32_t size, ByteLzCopy copy) {
    return byte_lz_decode<decode>(src, dst, size, copy);
}

}  // namespace t01
