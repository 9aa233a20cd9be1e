/*
 * Turns the first bytes of a stream into model parameters, then into start values for the cells
 * and records. read_model_head fills a ModelHead, derive_model works out the shape of the model
 * from it, and start_model relies on the head and context count that derive_model left in the
 * Model. The caller must therefore size the cell array between the last two steps, from
 * cell_count(m.contexts).
 */
#include "codec/range_lz/rcm_model.h"

namespace t01::rcm {

namespace {

constexpr std::array<std::uint8_t, class_count> classes_type5 = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 18, 18, 18, 8};
// Records 9, 13, 17 and 19 stay free here: each own-record flag in start_model moves one class
// onto the free record behind its shared one.
constexpr std::array<std::uint8_t, class_count> classes_type9 = {8, 8, 10, 11, 12, 12, 14, 15, 16, 16, 18, 18, 20, 21};

}  // namespace

bool read_model_head(ByteSource& src, ModelHead& head) {
    if (src.at == src.end) return false;
    const std::uint32_t type_byte = *src.at++;
    const std::uint32_t type = type_byte & 0x0F;
    const std::uint32_t index = type_byte >> 4;
    if (type != 1 && type != 5 && type != 9) return false;
    head.type = static_cast<std::uint8_t>(type);
    if (index == 0) {
        if (src.at == src.end) return false;
        head.param = *src.at++;
    } else if (type == 1 && index == 1) {
        // 0x5D is 93, which gives lc = 3, lp = 0 and pb = 2.
        head.param = 0x5D;
    } else if (index == (type == 1 ? 2u : 1u)) {
        head.param = 0x00;
    } else {
        return false;
    }
    head.flags = 0;
    if (type == 9) {
        if (src.at == src.end) return false;
        head.flags = *src.at++;
    } else if (type == 5) {
        head.flags = flag_cheap_continue;
    }
    return true;
}

void derive_model(const ModelHead& head, Model& m) {
    m.head = head;
    const std::uint32_t p = head.param;
    m.lc = p % 9;
    if (head.type == 1) {
        m.lp = (p % 45) / 9;
        m.pb = p / 45;
        m.decision = 1;
    } else {
        m.pb = (p % 45) / 9;
        m.lp = p / 45;
        m.decision = 0;
    }
    m.contexts = 1u << (m.lc + m.lp);
    m.literal_mode = 0x78;
    // Flag values 0 to 3 give the step masks 7, 3, 1 and 0, so a literal's 8 bits use 1, 2, 4 or 8
    // records.
    if (head.type == 9) m.literal_mode = ((7u >> (head.flags & flag_literal_step)) << 4) | 8;
    m.rmask = head.type == 1 ? type1_rmask : 0xFFFFFFFFu;
}

void start_model(Model& m, ProbCell* cells) {
    const std::size_t n = cell_count(m.contexts);
    for (std::size_t i = 0; i < n; ++i) cells[i] = prob_one_half;

    for (unsigned k = 0; k < record_count; ++k) {
        ProbParams& r = m.rec[k];
        r = {};
        r.s = usual_s;
        r.t = usual_t;
        r.last = 0;
        // A countdown of 1 puts a change point before the record's first bit; 0 turns change
        // points off. Records 0 to 3 stay at 0 because change points are themselves coded with
        // records 1 to 3 and would otherwise nest.
        r.countdown = k >= 4 ? 1 : 0;
        r.period = k < 24 ? 0x4000 : 0x2000;
    }
    if (m.head.type == 1) {
        for (ProbParams& r : m.rec) r.countdown = 0;
        m.cls.fill(0);
    } else {
        m.rec[rec_change_flag].s = 5;
        m.rec[rec_change_flag].t = 3;
        m.rec[rec_new_st].s = 9;
        m.rec[rec_new_st].t = 2;
        if (m.head.flags & flag_cheap_continue) {
            m.rec[rec_continue].s = 0;
            m.rec[rec_continue].t = 1;
            cells[continue_flag] = 0xFFFF;
        }
        m.rec[rec_rep3].s = 0;
        m.rec[rec_rep3].t = 1;
        cells[rep3_confirm] = 0xFFFF;
        if (m.head.type == 5) {
            m.rec[rec_rep3].countdown = 0;
            m.cls = classes_type5;
        } else {
            m.cls = classes_type9;
            if (m.head.flags & flag_match_own) ++m.cls[cls_match];
            if (m.head.flags & flag_len_mid_own) ++m.cls[cls_len_mid];
            if (m.head.flags & flag_slot3_own) ++m.cls[cls_slot3];
            if (m.head.flags & flag_dist_hi_own) ++m.cls[cls_dist_bits_hi];
        }
    }
    for (ProbParams& r : m.rec) rc_setparams(r, r.s, r.t);
}

}  // namespace t01::rcm
