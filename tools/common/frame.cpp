#include "frame.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "getnum.h"
#include "tool_exit.h"
#include "tool_files.h"

namespace tools {

const char* find_arg(int argc, char** argv, const char* key) {
    std::size_t len = std::strlen(key);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], key, len) == 0) return argv[i] + len;
    return nullptr;
}

void tool_main(int argc, char** argv, const tool_step& step) {
    auto input = std::make_unique_for_overwrite<char[]>(input_buffer_size);
    auto output = std::make_unique_for_overwrite<char[]>(output_buffer_size);

    const char* in_name = find_arg(argc, argv, "in:");
    std::int32_t flags = 0;
    if (const char* value = find_arg(argc, argv, "flags:")) flags = getnum(value);
    std::int32_t mul = 1;
    if (const char* value = find_arg(argc, argv, "mul:")) mul = getnum(value);
    if (!in_name) {
        std::fputs(step.usage, stderr);
        tool_exit(1);
    }

    // Deleted before anything else can fail, so that no stale output
    // survives a failed run. unlink, not remove: a directory is no output.
    const char* out_name = find_arg(argc, argv, "out:");
    if (out_name && !(flags & flag_keep_output)) ::unlink(out_name);

    read_input(in_name, {input.get(), input_buffer_size});

    tool_run run{argc, argv, input.get(), {output.get(), output_buffer_size}, flags, mul};
    char* end = step.pass(run);

    out_name = find_arg(argc, argv, "out:");
    if (!out_name || !end) tool_exit(0);
    out_file file = create_output(out_name, out_mode::binary);
    write_output(file, output.get(), static_cast<std::size_t>(end - output.get()));
    close_output(file);
    tool_exit(0);
}

}  // namespace tools
