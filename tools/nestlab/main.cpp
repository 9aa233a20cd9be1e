// nestlab: expands label-stack directives into label numbers and data
// heads, and lays out the data files that the source names.
#include <memory>

#include "filename_table.h"
#include "frame.h"
#include "lbstk_expand.h"
#include "listing.h"
#include "scan_filenames.h"
#include "tool_exit.h"

namespace {

// The scan, the listing when "lst:" asks for it, then the expansion.
char* nestlab_pass(const tools::ToolRun& run) {
    auto table = std::make_unique<tools::FilenameTable>();
    tools::init_filename_table(*table);
    if (tools::scan_filenames(run.text, *table) != 0) tools::tool_exit(1);
    if (const char* lst = tools::find_arg(run.argc, run.argv, "lst:")) tools::write_listing(lst, *table);
    return tools::lbstk_expand(run.text, run.output, *table, run.mul, run.flags);
}

constexpr tools::ToolStep nestlab{
    "usage>nestlab in:infile [out:outfile] [flags:#] [mul:#] [lst:debuginfo]\n", nestlab_pass, "lst:"};

}  // namespace

int main(int argc, char** argv) { tools::tool_main(argc, argv, nestlab); }
