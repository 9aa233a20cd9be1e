// kur_brix: translates a brix source into KURVM macro-assembly text.
#include "brix_translate.h"
#include "frame.h"

namespace {

char* brix_pass(const tools::ToolRun& run) { return tools::brix_translate(run.text, run.output); }

constexpr tools::ToolStep kur_brix{"usage>kur_brix in:infile [out:outfile]\n", brix_pass, nullptr};

}  // namespace

int main(int argc, char** argv) { tools::tool_main(argc, argv, kur_brix); }
