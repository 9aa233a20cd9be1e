// kur_brix: translates a brix source into KURVM macro-assembly text.
#include "tools/brix/brix_translate.h"
#include "tools/common/frame.h"

namespace {

// Hands over only the text and the output buffer; flags has already done its work in the frame by
// the time this runs.
char* brix_pass(const tools::ToolRun& run) { return tools::brix_translate({run.text, run.size}, run.output); }

constexpr char help[] =
    "usage: kur_brix in:infile [out:outfile] [flags:#] [mul:#]\n"
    "Translates the brix source infile into KURVM macro-assembly text.\n"
    "Each argument is a key and its value in one word; the first of a repeated\n"
    "key counts.\n"
    "  in:FILE     the brix source (required; at most 1,048,573 bytes)\n"
    "  out:FILE    write the KURVM text to FILE, whole or not at all; the input\n"
    "              itself with flags:2 only, translated in place (without out: the\n"
    "              source is only checked)\n"
    "  flags:N     bit 1 (2): keep an old out: file when the run writes none\n"
    "              (otherwise it is deleted first)\n"
    "  mul:N       read like the other numbers, not used\n"
    "  --help      this text (as the only argument)\n"
    "  --version   the version (as the only argument)\n"
    "Numbers are sums (1+2) of decimals, of hex written with the letters H to W\n"
    "for 0 to 15 (0xIH is 16), and of ((x!=0)&1).\n"
    "Exit status: 0 done (also when the source holds /* or an int declaration,\n"
    "which leave no output file), 1 no in:, a file that cannot be read or written,\n"
    "an input, statement or output over its limit, 2 a malformed number.\n";

// The nullptr stands for other_output_key, so the frame compares only the out: file with the
// input.
constexpr tools::ToolStep kur_brix{"usage>kur_brix in:infile [out:outfile]\n", brix_pass, nullptr,
                                    "kur_brix", help};

}  // namespace

// tool_main is [[noreturn]] and ends through tool_exit, so the exit status comes from there and
// not from a return here.
int main(int argc, char** argv) { tools::tool_main(argc, argv, kur_brix); }
