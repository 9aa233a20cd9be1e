#include "codec/lz/tree_finder.h"

#include <algorithm>

#include "process/large_pages.h"

namespace t01 {

namespace {

constexpr unsigned hash3_bits = 16;
constexpr unsigned hash4_max_bits = 22;
constexpr std::uint32_t prefetch_ahead = 8;

// Asks for the cache line at p without waiting for it. The build's target
// (i686) promises no prefetch instruction, so __builtin_prefetch gives
// nothing there; prefetcht0 came with SSE (every x86 processor since 1999
// has it). Only the encoders use it: t01run links the decoding half alone.
// Measured 2026-12: a level-6 pack of the benchmark's pieces takes 13%
// less time with it.
inline void prefetch_line(const void* p) {
#if defined(__i386__) || defined(__x86_64__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p);
#endif
}

// The tree of p's first 4 bytes: their hash. The finder keeps the hash's
// shift rather than its bits, so that every use loads the shift itself
// (32 - (32 - shift) folds away).
std::uint32_t tree_of(const TreeFinder& tf, const std::uint8_t* p) { return hash4(p, 32 - tf.hash4_shift); }

// The finder waits on memory at nearly every step. What the next
// positions' searches read first is known now: the table entries of
// pos + prefetch_ahead, and, one step further, the bytes and tree node
// that the entries of pos + 2 (asked for two positions ago) lead to.
void prefetch_ahead_of(const TreeFinder& tf, std::uint32_t pos) {
    if (tf.size - pos < prefetch_ahead + 4) return;
    const std::uint8_t* const ahead = tf.data + pos + prefetch_ahead;
    prefetch_line(&tf.head2[key2(ahead)]);
    prefetch_line(&tf.head3[hash3(ahead, hash3_bits)]);
    prefetch_line(&tf.head4.words[tree_of(tf, ahead)]);
    const std::uint8_t* const next = tf.data + pos + 2;
    if (const std::uint32_t c = tf.head2[key2(next)]; c != 0) prefetch_line(tf.data + c - 1);
    if (const std::uint32_t c = tf.head4.words[tree_of(tf, next)]; c != 0) {
        prefetch_line(&tf.son.words[2 * ((c - 1) & tf.cycle_mask)]);
        prefetch_line(tf.data + c - 1);
    }
}

// Walks and rebuilds the tree of pos's hash (pos becomes its root); with
// `out`, records every match longer than `best` on the way. Answers the
// number recorded.
unsigned tree_walk(TreeFinder& tf, std::uint32_t pos, std::uint32_t max_len, std::uint32_t best, LzMatch* out,
                   unsigned n) {
    const std::uint8_t* const cur = tf.data + pos;
    std::uint32_t& root = tf.head4.words[tree_of(tf, cur)];
    std::uint32_t cand = root;
    root = pos + 1;
    std::uint32_t* const pair = &tf.son.words[2 * (pos & tf.cycle_mask)];
    std::uint32_t* ptr0 = pair + 1;  // pos's right subtree: suffixes after its own
    std::uint32_t* ptr1 = pair;      // its left subtree: suffixes before its own
    std::uint32_t len0 = 0, len1 = 0;
    for (std::uint32_t steps = tf.depth;; --steps) {
        if (cand == 0 || steps == 0 || pos - (cand - 1) > tf.cycle_mask) {
            *ptr0 = *ptr1 = 0;
            return n;
        }
        const std::uint32_t cpos = cand - 1;
        std::uint32_t* const cpair = &tf.son.words[2 * (cpos & tf.cycle_mask)];
        // The node's children are read only after its bytes are compared,
        // behind a branch that is hard to foresee: start both loads now.
        prefetch_line(cpair);
        const std::uint8_t* const m = tf.data + cpos;
        std::uint32_t len = std::min(len0, len1);
        if (m[len] == cur[len]) {
            len += common_length(m + len, cur + len, max_len - len);
            if (len > best) {
                best = len;
                if (out && n < mf_max_matches) out[n++] = {len, pos - cpos};
            }
            if (len >= max_len) {
                // As long as is compared: pos takes cpos's place.
                *ptr1 = cpair[0];
                *ptr0 = cpair[1];
                return n;
            }
        }
        if (m[len] < cur[len]) {
            *ptr1 = cand;
            ptr1 = cpair + 1;
            cand = *ptr1;
            len1 = len;
        } else {
            *ptr0 = cand;
            ptr0 = cpair;
            cand = *ptr0;
            len0 = len;
        }
    }
}

}  // namespace

LargeTable::~LargeTable() { unmap_large_aligned(words, bytes); }

bool large_table_reset(LargeTable& t, std::size_t n) {
    unmap_large_aligned(t.words, t.bytes);
    t.words = nullptr;
    t.bytes = 0;
    if (n > SIZE_MAX / 4) return false;
    // Fresh anonymous pages read as zeros, without a pass to clear them.
    void* const p = map_large_aligned(n * 4);
    if (!p) return false;
    hint_large_pages(p, n * 4);
    t.words = static_cast<std::uint32_t*>(p);
    t.bytes = n * 4;
    return true;
}

bool tf_start(TreeFinder& tf, const std::uint8_t* data, std::uint32_t size, std::uint32_t depth,
              std::uint32_t nice) {
    tf.data = data;
    tf.size = size;
    tf.depth = depth;
    tf.nice = nice;
    // Slots by position modulo a power of two, at least the size when that
    // is within tree_window (then nothing wraps).
    std::uint32_t slots = 1;
    while (slots < size && slots < tree_window) slots <<= 1;
    tf.cycle_mask = slots - 1;
    // About one tree per four positions, up to 2^22 trees.
    unsigned bits = 10;
    while (bits < hash4_max_bits && (std::uint32_t{4} << bits) < slots) ++bits;
    tf.hash4_shift = 32 - bits;
    tf.head2.assign(std::size_t{1} << 16, 0);
    tf.head3.assign(std::size_t{1} << hash3_bits, 0);
    return large_table_reset(tf.head4, std::size_t{1} << bits) && large_table_reset(tf.son, 2 * std::size_t{slots});
}

unsigned tf_find(TreeFinder& tf, std::uint32_t pos, LzMatch* out) {
    const std::uint8_t* const cur = tf.data + pos;
    const std::uint32_t avail = tf.size - pos;
    const std::uint32_t max_len = std::min(tf.nice, avail);
    if (max_len < 2) return 0;
    prefetch_ahead_of(tf, pos);
    unsigned n = 0;
    std::uint32_t best = 1;
    std::uint32_t& c2 = tf.head2[key2(cur)];
    if (c2 != 0 && pos - (c2 - 1) <= tf.cycle_mask) {
        best = common_length(cur, tf.data + c2 - 1, max_len);
        out[n++] = {best, pos - (c2 - 1)};
    }
    c2 = pos + 1;
    if (max_len < 3) return n;
    std::uint32_t& c3 = tf.head3[hash3(cur, hash3_bits)];
    if (c3 != 0 && pos - (c3 - 1) <= tf.cycle_mask && best < max_len) {
        const std::uint32_t len = common_length(cur, tf.data + c3 - 1, max_len);
        if (len > best) {
            best = len;
            if (n != 0 && out[n - 1].dist == pos - (c3 - 1)) --n;
            out[n++] = {len, pos - (c3 - 1)};
        }
    }
    c3 = pos + 1;
    if (max_len < 4) return n;
    return tree_walk(tf, pos, max_len, best, out, n);
}

void tf_skip(TreeFinder& tf, std::uint32_t pos) {
    const std::uint8_t* const cur = tf.data + pos;
    const std::uint32_t max_len = std::min(tf.nice, tf.size - pos);
    if (max_len < 2) return;
    prefetch_ahead_of(tf, pos);
    tf.head2[key2(cur)] = pos + 1;
    if (max_len < 3) return;
    tf.head3[hash3(cur, hash3_bits)] = pos + 1;
    if (max_len < 4) return;
    tree_walk(tf, pos, max_len, 0xFFFFFFFFu, nullptr, 0);
}

}  // namespace t01
