#include "packer/output_write.h"

#include <cstring>
#include <vector>

#include "output/output_file.h"
#include "packer/pack_exit.h"

namespace pack {

namespace {

[[noreturn]] void output_failed(const std::string& path, const output::OutputFile& file) {
    const char* name = path.c_str();
    const char* why = std::strerror(file.error);
    if (file.failed == output::OutputStep::create) fail("%s: cannot create: %s", name, why);
    if (file.failed == output::OutputStep::rename) fail("%s: cannot put the written file in place: %s", name, why);
    fail("%s: write error: %s", name, why);
}

}  // namespace

void check_output_is_not_input(const std::string& output, const std::string& input) {
    if (output::same_file(output.c_str(), input.c_str()))
        fail("%s: the output would overwrite the input '%s'", output.c_str(), input.c_str());
}

void write_output_files(std::span<const OutputBytes> outputs) {
    std::vector<output::OutputFile> files(outputs.size());
    std::vector<output::OutputFile*> all;
    for (output::OutputFile& f : files) all.push_back(&f);
    auto give_up = [&](std::size_t i) {
        for (output::OutputFile& f : files) output::output_discard(f);
        output_failed(outputs[i].path, files[i]);
    };
    // Every output is opened before any is written: one that cannot be
    // made leaves the others as they were, also those written in place.
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!output::output_open(files[i], outputs[i].path.c_str())) give_up(i);
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!output::output_write(files[i], outputs[i].bytes, outputs[i].n)) give_up(i);
    if (output::output_commit_all(all)) return;
    std::size_t failed = 0;
    while (failed + 1 < files.size() && files[failed].failed == output::OutputStep::none) ++failed;
    output_failed(outputs[failed].path, files[failed]);
}

void write_output_file(const std::string& path, const std::uint8_t* bytes, std::size_t n) {
    const OutputBytes one[] = {{path, bytes, n}};
    write_output_files(one);
}

}  // namespace pack
