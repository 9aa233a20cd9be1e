// The runtime's own options and the application's command line as start-up
// leaves them, in-process.
#include "runtime/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/services/runtime_state.h"

namespace {

struct OptionCase {
    std::vector<std::string> args;  // behind argv[0]
    int app;                        // index of the app file (argc: none)
    std::uint32_t flags;
};

TEST(StartUp, RuntimeOptionsStopAtTheAppFile) {
    const OptionCase cases[] = {
        {{}, 1, 0},
        {{"-lc"}, 2, 1},
        {{"-noadc", "-lc", "-x", "app"}, 4, 3},
        {{"app", "-lc"}, 1, 0},        // behind the app file: the application's
        {{"-lcx", "-", "app"}, 3, 0},  // only the exact names count
        {{"", "app"}, 1, 0},           // an empty argument is an app file
    };
    for (const OptionCase& c : cases) {
        std::vector<std::string> storage = {"t01run"};
        storage.insert(storage.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& s : storage) argv.push_back(s.data());
        argv.push_back(nullptr);
        std::uint32_t flags = 0;
        int argc = static_cast<int>(storage.size());
        EXPECT_EQ(t01::take_runtime_options(argc, argv.data(), flags), c.app) << storage.size();
        EXPECT_EQ(flags, c.flags);
    }
}

TEST(CmdlinInit, DefaultTableAndBaseName) {
    const struct {
        const char* arg;
        const char* name;
    } cases[] = {{"dir/sub\\app", "app"}, {"app.t01", "app.t01"}, {"dir/", ""}, {"/a/b/c", "c"}};
    for (const auto& c : cases) {
        std::string arg = c.arg;
        char* argv[] = {arg.data(), nullptr};
        t01::app_argc = 1;
        t01::app_argv = argv;
        t01::cmdlin_init();
        const t01::RuntimeState& rs = t01::runtime_state;
        EXPECT_STREQ(rs.app_name, c.name) << c.arg;
        EXPECT_EQ(rs.entry_count, 2);
        EXPECT_EQ(rs.first_positional, 1);
        EXPECT_EQ(rs.table_state, 0u);
        EXPECT_EQ(rs.option_table[0].type, 0xff);
        EXPECT_EQ(rs.option_table[0].flags, 0);
        EXPECT_EQ(rs.option_table[1].type, 0xfe);
        EXPECT_EQ(rs.option_table[1].flags, 3);
        EXPECT_STREQ(rs.option_table[1].name, "");
    }
}

}  // namespace
