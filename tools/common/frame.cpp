#include "tools/common/frame.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "tools/common/getnum.h"
#include "output/output_path.h"
#include "cmake/t01_version.h"
#include "tools/common/tool_buffers.h"
#include "tools/common/tool_exit.h"
#include "tools/common/tool_files.h"

namespace tools {

namespace {

// The input translated in place is written only to a new file beside it
// and renamed over it: written where it stands, a failed write would lose
// the only copy of the source.
constexpr char no_temporary_file[] = "same file as infile: '%s' (no temporary file can be made beside it)\n";

[[noreturn]] void refuse_output(const char* message, const char* name) {
    std::fprintf(stderr, message, name);
    tool_exit(1);
}

}  // namespace

// The answer points into argv itself, so nothing needs freeing; a key with nothing behind it gives
// an empty string, not nullptr.
const char* find_arg(int argc, char** argv, const char* key) {
    std::size_t len = std::strlen(key);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], key, len) == 0) return argv[i] + len;
    return nullptr;
}

void tool_main(int argc, char** argv, const ToolStep& step) {
    output::ignore_file_size_signal();
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(step.help, stdout);
        tool_exit(0);
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", step.name, t01::toolchain_version);
        tool_exit(0);
    }
    const ToolBuffers buffers = allocate_tool_buffers();

    const char* in_name = find_arg(argc, argv, "in:");
    std::int32_t flags = 0;
    if (const char* value = find_arg(argc, argv, "flags:")) flags = getnum(value);
    std::int32_t mul = 1;
    if (const char* value = find_arg(argc, argv, "mul:")) mul = getnum(value);
    if (!in_name) {
        std::fputs(step.usage, stderr);
        tool_exit(1);
    }

    // Before the deletion below, which would take the input with it.
    const char* out_name = find_arg(argc, argv, "out:");
    const char* other_name = step.other_output_key ? find_arg(argc, argv, step.other_output_key) : nullptr;
    const bool out_is_input = out_name && output::same_file(out_name, in_name);
    if (out_is_input && !(flags & flag_keep_output)) refuse_output("same file as infile: '%s'\n", out_name);
    if (other_name && output::same_file(other_name, in_name)) refuse_output("same file as infile: '%s'\n", other_name);
    if (out_name && other_name && output::same_output(out_name, other_name))
        refuse_output("same file as listfile: '%s'\n", out_name);
    if (out_is_input && output::output_in_place(out_name)) refuse_output(no_temporary_file, out_name);

    // Deleted before anything else can fail, so that no stale output
    // survives a failed run. Only a file or a link to one: "out:/dev/full"
    // names a device and "out:/dev/stdout" a descriptor, which are
    // written, never removed.
    if (out_name && !(flags & flag_keep_output) && output::removable_output(out_name)) ::unlink(out_name);

    expect_input(buffers, in_name);
    const std::size_t size = read_input(in_name, buffers.input);

    ToolRun run{argc, argv, buffers.input.data(), size, buffers.output, flags, mul};
    char* end = step.pass(run);

    out_name = find_arg(argc, argv, "out:");
    if (!out_name || !end) tool_exit(0);
    OutFile file = create_output(out_name);
    // The folder may have become read-only since the check above.
    if (out_is_input && file.file.temp_name.empty()) {
        output::output_discard(file.file);
        refuse_output(no_temporary_file, out_name);
    }
    write_output(file, buffers.output.data(), static_cast<std::size_t>(end - buffers.output.data()));
    close_output(file);
    tool_exit(0);
}

}  // namespace tools
