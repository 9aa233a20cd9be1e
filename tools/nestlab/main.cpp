// nestlab: expands label-stack directives into label numbers and data
// heads, and lays out the data files that the source names.
#include <memory>

#include "tools/nestlab/filename_table.h"
#include "tools/common/frame.h"
#include "tools/nestlab/lbstk_expand.h"
#include "tools/nestlab/listing.h"
#include "tools/nestlab/scan_filenames.h"
#include "tools/common/tool_exit.h"

namespace {

// The scan, the listing when "lst:" asks for it, then the expansion.
char* nestlab_pass(const tools::ToolRun& run) {
    // The table takes over 1 MB (1024 entries of 1032 bytes, plus the index), so it lives on the
    // heap; it is freed when the pass returns.
    auto table = std::make_unique<tools::FilenameTable>();
    tools::init_filename_table(*table);
    // The whole text is scanned before anything is expanded, because a later offset can still move
    // a file's start: with 500 as the first file's largest offset the second starts at 1000, with
    // 2950 at 4000. The scan's codes 1 to 3 all become exit code 1, its message being already
    // printed.
    if (tools::scan_filenames(run.text, *table) != 0) tools::tool_exit(1);
    // Needs the starts the scan has just laid out. The listing is closed before the expansion
    // begins, so it remains even when a directive error follows.
    if (const char* lst = tools::find_arg(run.argc, run.argv, "lst:")) tools::write_listing(lst, *table);
    // A nullptr after a directive error is handed on to the caller unchanged.
    return tools::lbstk_expand(run.text, run.output, *table, run.mul, run.flags);
}

// Repeats limits, defaults and exit codes that the code sets elsewhere, so a change there must be
// carried over here.
constexpr char help[] =
    "usage: nestlab in:infile [out:outfile] [flags:#] [mul:#] [lst:listfile]\n"
    "Copies infile to outfile, expanding the label-stack directives lbstk0( to\n"
    "lbstk5( into label numbers and data heads, and lays out the data files that\n"
    "lbstk5 names.\n"
    "Each argument is a key and its value in one word; the first of a repeated\n"
    "key counts.\n"
    "  in:FILE     the source (required; at most 1,048,573 bytes)\n"
    "  out:FILE    write the expanded text to FILE, whole or not at all; the input\n"
    "              itself with flags:2 only, expanded in place (without out: no\n"
    "              output file, lst: is still written)\n"
    "  flags:N     bit 0 (1): print lbstk0=..., mul=..., flags=... on standard\n"
    "              output; bit 1 (2): keep an old out: file when the run writes\n"
    "              none (otherwise it is deleted first)\n"
    "  mul:N       how many times each lbstk1 push repeats (default 1)\n"
    "  lst:FILE    write the layout of the data files, a line per file; neither\n"
    "              the input nor the out: file\n"
    "  --help      this text (as the only argument)\n"
    "  --version   the version (as the only argument)\n"
    "Numbers are sums (1+2) of decimals, of hex written with the letters H to W\n"
    "for 0 to 15 (0xIH is 16, 0xGI is -1), and of ((x!=0)&1).\n"
    "Exit status: 0 done (also after a directive error, which leaves a message and\n"
    "no output file), 1 no in:, a file that cannot be read or written, an input or\n"
    "output over its limit, a malformed lbstk5 or too many or too long file names,\n"
    "2 a malformed number, in an argument or a directive.\n";

// The values are matched by position, so their order must follow that of ToolStep.
constexpr tools::ToolStep nestlab{
    "usage>nestlab in:infile [out:outfile] [flags:#] [mul:#] [lst:debuginfo]\n", nestlab_pass, "lst:",
    "nestlab", help};

}  // namespace

int main(int argc, char** argv) { tools::tool_main(argc, argv, nestlab); }
