// The compressed container: detection and decoding.
//
// A container is a 16-byte header (method byte, a fixed 15-byte signature),
// the decoded size as a header number, and the method's data. These two
// calls are what a reader of containers sees of it; neither prints
// anything.
#pragma once

#include "codec/byte_lz/byte_lz.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace t01 {

// The header, in file order.
inline constexpr std::size_t container_signature_at = 1;
inline constexpr std::array<std::uint8_t, 15> container_signature = {
    0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00,
    'V', 'E', 'L', 'T', 'A', 'C', 'M', 'P'};
inline constexpr std::size_t container_size_at = 16;

enum class ContainerMethod : std::uint8_t {
    nibble_lz = 0x83,     // byte-oriented LZ, counts packed into nibbles
    reservoir_lz = 0x85,  // byte-oriented LZ, unary counts, recent distances
    range_lz = 0x89,      // range-coded LZ with adaptive probabilities
};

bool is_container_method(std::uint8_t byte);

// The options number behind the size: bit 0 must be set (for 0x89 a clear
// bit 0 means the number's last byte is already the method's type byte),
// bits 1..4 are the size class w, which bounds the size to 2^(8 + w), bit 5
// must be clear, bit 6 announces one header number that is skipped.
// Methods 0x83 and 0x85 follow it with a reserved number that must be 0.
inline constexpr std::uint32_t option_set = 1u << 0;
inline constexpr unsigned option_size_class_shift = 1;  // four bits
inline constexpr std::uint32_t option_reserved = 1u << 5;
inline constexpr std::uint32_t option_skip = 1u << 6;

// How many bytes `cmp_getsize` looks at: the header and up to 16 bytes of
// size number. Callers hand it at least this many readable bytes, those
// behind their own data set to 0; a 0 byte never ends a number, so a size
// that does not end within the caller's bytes counts as no container.
inline constexpr std::size_t container_probe_bytes = 32;

// The decoded size of the container at `data`, or -1 when the bytes are no
// container (signature first, then the method byte, then the size number).
std::int32_t cmp_getsize(const std::uint8_t* data);

// Decodes the container at `src` (of `src_len` bytes) into `dst`, which has
// room for the declared size. 0 on success, -1 on failure; after a failure
// `dst` may hold part of the output. Reads nothing outside the source and
// writes nothing outside the declared size, whatever the bytes.
int cmp_decode(const std::uint8_t* src, std::uint8_t* dst, std::size_t src_len);

// The same with the copy of the decoders of methods 0x83 and 0x85 given
// (byte_lz.h): cmp_decode runs the one `byte_lz_copy_here` answers, tests
// and the fuzz target run both through this form.
int cmp_decode(const std::uint8_t* src, std::uint8_t* dst, std::size_t src_len, ByteLzCopy copy);

}  // namespace t01
