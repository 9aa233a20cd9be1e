// scripts/check-layers on small trees: each file of a tree a path and its
// lines, the script's report of the whole tree compared line for line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

using t01test::process_result;
using t01test::run_process;
using t01test::scratch_dir;

struct tree_file {
    const char* path;
    const char* text;
};

process_result check(const scratch_dir& dir, const std::vector<tree_file>& files) {
    for (const tree_file& f : files) {
        std::filesystem::create_directories(std::filesystem::path(dir.file(f.path)).parent_path());
        t01test::write_file(dir.file(f.path), f.text);
    }
    return run_process({CHECK_LAYERS, dir.path});
}

TEST(CheckLayers, PassesIncludesDownwardsWithinAFolderAndOfGeneratedFiles) {
    scratch_dir dir;
    const process_result r = check(dir, {
        {"format/image.h", "#pragma once\n"},
        {"runtime/end/process_end.h", "#include \"format/image.h\"\n"},
        // runtime/ itself is above its folders.
        {"runtime/startup.cpp", "#include \"runtime/services/dispatcher.h\"\n#include <vector>\n"},
        {"runtime/services/dispatcher.h", "  #  include \"runtime/end/process_end.h\"\n"},
        {"runtime/services/dispatcher.cpp", "#include \"runtime/services/dispatcher.h\"\n"},
        {"tests/runtime/startup_test.cpp", "#include \"runtime/startup.h\"\n#include \"tests/support/process.h\"\n"},
        {"runtime/startup.h", "#include \"cmake/t01_version.h\"\n"},
        {"tests/support/process.h", "#pragma once\n"},
        {"cmake/programs.cmake", "configure_file(v.h.in ${T01_GENERATED_DIR}/cmake/t01_version.h @ONLY)\n"},
        // Applications' and the kit's C include as users do; build trees
        // are not the repository's.
        {"examples/app/app.c", "#include \"t01.h\"\n"},
        {"tests/sdk/ckit/misuse.c", "#include \"t01.h\"\n"},
        {"sdk/sys/sys.h", "#include \"t01.h\"\n"},
        {"build-san/generated/x.h", "#include \"nowhere.h\"\n"},
    });
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);
}

TEST(CheckLayers, NamesEachIncludeAgainstTheOrderByFileAndLine) {
    scratch_dir dir;
    const process_result r = check(dir, {
        {"codec/rangecoder/adaptive_prob.h", "#pragma once\n"},
        {"codec/rangecoder/range_decoder.cpp", "#include <cstdint>\n\n#include \"codec/range_lz/rcm_model.h\"\n"},
        {"codec/range_lz/rcm_model.h", "#include \"codec/rangecoder/adaptive_prob.h\"\n"},
        {"runtime/debug/trace.h", "#pragma once\n"},
        {"runtime/end/fatal.cpp", "#include \"runtime/debug/trace.h\"\n"},
        {"tools/brix/forms.h", "#pragma once\n"},
        {"tools/brix/main.cpp", "#include \"forms.h\"\n#include \"brix/forms.h\"\n"},
        {"tools/helper.cpp", "#include \"tools/brix/forms.h\"\n"},
        {"packer/link.cpp", "#include \"docs/notes.h\"\n#include \"cmake/t01_version.h\"\n"},
        {"docs/notes.h", "\n"},
    });
    EXPECT_EQ(r.out,
              "codec/rangecoder/range_decoder.cpp:3: includes \"codec/range_lz/rcm_model.h\": codec/range_lz lies above "
              "codec/rangecoder (a cycle: codec/range_lz includes codec/rangecoder)\n"
              "packer/link.cpp:1: \"docs/notes.h\" lies in no folder of the order\n"
              "packer/link.cpp:2: \"cmake/t01_version.h\" names no file from the root\n"
              "runtime/end/fatal.cpp:1: includes \"runtime/debug/trace.h\": runtime/debug lies above runtime/end\n"
              "tools/brix/main.cpp:1: \"forms.h\" names no file from the root\n"
              "tools/brix/main.cpp:2: \"brix/forms.h\" names no file from the root\n"
              "tools/helper.cpp:1: tools/helper.cpp lies in no folder of the order\n");
    EXPECT_EQ(r.exit_code, 1);
}

}  // namespace
