// c_api in-process: where the caller returns to, runs of services, the
// reports for numbers without a service, and program end; and the
// services' result-register convention.
#include <gtest/gtest.h>

#include <string>

#include "tests/runtime/runtime_test_util.h"
#include "runtime/services/dispatcher.h"
#include "runtime/services/service_state.h"

namespace {

using namespace t01test;

struct Call {
    Frame frame;
    std::vector<std::uint8_t> buf;

    explicit Call(const ApiStreamWriter& w) : buf(w.done(32)) { frame.stack[0] = address32(buf.data()); }
    // Runs the call with its stream behind the CALL; answers how far the
    // return word moved.
    std::ptrdiff_t run() {
        t01::c_api(&frame.regs);
        return static_cast<std::ptrdiff_t>(frame.stack[0]) - static_cast<std::ptrdiff_t>(address32(buf.data()));
    }
};

void reset_state() { t01::service_state = t01::ServiceState{0, true, 0, {}}; }

struct ReturnCase {
    std::string nibbles;
    std::ptrdiff_t advance;
};

TEST(Dispatcher, ReturnsBehindTheStream) {
    std::string run255 = "3" + std::string(254 * 2, ' ');
    for (std::size_t i = 0; i < 254; ++i) run255[1 + 2 * i + 1] = '0';
    const ReturnCase cases[] = {
        {"0", 1},                 // one nibble: the byte holding it is consumed
        {"0 0 0 0", 1},           // a call carries one service
        {"3 3", 1},
        {"3 0 0 0 3 1", 3},       // a run of three zeros, closed
        {"3 0 3 0 0", 2},
        {run255 + " 0 1", 128},   // the 255th number ends the run
    };
    for (const ReturnCase& c : cases) {
        reset_state();
        Call call(ApiStreamWriter().nibs(c.nibbles));
        EXPECT_EQ(call.run(), c.advance) << c.nibbles;
    }
}

TEST(Dispatcher, ThreeInTheLastPlaceOpensANewRun) {
    std::string nibbles = "3";
    for (int i = 0; i < 254; ++i) nibbles += " 0";
    nibbles += " 3 0 1";  // the new run reaches the 1
    Call call(ApiStreamWriter().nibs(nibbles));
    Outcome o = capture([&] { call.run(); });
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "c_api: error i=1\n");
}

TEST(Dispatcher, StreamAtEdiLeavesTheReturnWord) {
    std::vector<std::uint8_t> buf = ApiStreamWriter().nibs("3 0 0 0 0 0 3").done();
    Frame f;
    f.stack[0] = 0x1234;
    f.reg(7) = address32(buf.data());
    t01::c_api(&f.regs);
    EXPECT_EQ(f.stack[0], 0x1234u);
    EXPECT_EQ(f.reg(7), address32(buf.data()));
}

struct ReportCase {
    const char* nibbles;
    const char* out;
};

TEST(Dispatcher, NumbersWithoutAService) {
    const ReportCase cases[] = {
        {"1", "c_api: error i=1\n"},
        {"2", "c_api: error i=2\n"},
        {"8 7", "c_api: error i=7\n"},
        {"9 0", "c_api: error i=16\n"},
        {"7 4 f f f f f f f e", "c_api: error i=-2\n"},
        {"f e f f f f f f 5", "c_api: junk_error i=5\n"},
        {"f e f f f f f f 0", "c_api: junk_error i=0\n"},
        {"f e f f f f f f 9 d", "c_api: junk_error i=29\n"},
        // Around the runtime extensions' block (0x100 to 0x1ff) and the
        // block's numbers that have no service.
        {"f e f f f f f f 8 e", "c_api: junk_error i=14\n"},
        {"f e f f f f f f c f f", "c_api: junk_error i=255\n"},
        {"f e f f f f f f d 0 9", "c_api: junk_error i=265\n"},
        {"f e f f f f f f e 1 f f", "c_api: junk_error i=511\n"},
        {"f e f f f f f f e 2 0 0", "c_api: junk_error i=512\n"},
        {"3 0 1 5 4 0 5 1 c 7 8", "c_api: error i=1\n"},  // nothing behind is read
    };
    for (const ReportCase& c : cases) {
        reset_state();
        Call call(ApiStreamWriter().nibs(c.nibbles));
        Outcome o = capture([&] { call.run(); });
        EXPECT_EQ(o.status, 1) << c.nibbles;
        EXPECT_EQ(o.out, c.out) << c.nibbles;
    }
}

struct EndCase {
    const char* nibbles;
    std::uint8_t last_char;
    bool newline_at_exit;
    int status;
    const char* out;
};

TEST(Func4, StatusAndTheNewlineRule) {
    const EndCase cases[] = {
        {"4 0", 0, true, 0, ""},
        {"4 1", 0, true, 1, ""},
        {"4 3 a a", 0, true, 42, ""},
        {"4 3 6 0", 0, true, 9, ""},  // EAX = 9
        {"4 0", 'c', true, 0, "\n"},
        {"4 0", '\n', true, 0, ""},
        {"4 0", 'c', false, 0, ""},
        {"4 2", 0, true, 1, "c_api: func4: error\n"},
        {"4 2", 'x', true, 1, "\nc_api: func4: error\n"},
    };
    for (const EndCase& c : cases) {
        t01::service_state = t01::ServiceState{c.last_char, c.newline_at_exit, 0, {}};
        Call call(ApiStreamWriter().nibs(c.nibbles));
        call.frame.reg(0) = 9;
        Outcome o = capture([&] { call.run(); });
        EXPECT_EQ(o.status, c.status) << c.nibbles;
        EXPECT_EQ(o.out, c.out) << c.nibbles;
    }
    reset_state();
}

// A plain result-register number: below 0 nothing, 0..7 a register, 8 and
// up the caller's stack word n - 8.
TEST(RegisterOperands, StoreResultByNumber) {
    Frame f;
    t01::ApiStream api{};
    api.regs = &f.regs;
    api.stack_words = f.stack_address();
    t01::store_result(api, -1, 5);
    t01::store_result(api, 3, 0x33);
    t01::store_result(api, 8, 0x88);
    t01::store_result(api, 12, 0xcc);
    EXPECT_EQ(f.reg(3), 0x33u);
    EXPECT_EQ(f.stack[0], 0x88u);
    EXPECT_EQ(f.stack[4], 0xccu);
    for (int r : {0, 1, 2, 4, 5, 6, 7}) EXPECT_EQ(f.reg(r), 0u) << r;
}

}  // namespace
