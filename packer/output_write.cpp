/*
 * Turns a failed step of producing the output into one fatal message; since fail never returns, a
 * normal return means the check passed or the file was committed.
 */
#include "output_write.h"

#include <cstring>

#include "output_file.h"
#include "pack_exit.h"

namespace pack {

void check_output_is_not_input(const std::string& output, const std::string& input) {
    if (output::same_file(output.c_str(), input.c_str()))
        fail("%s: the output would overwrite the input '%s'", output.c_str(), input.c_str());
}

void write_output_file(const std::string& path, const std::uint8_t* bytes, std::size_t n) {
    const char* name = path.c_str();
    output::OutputFile file;
    if (!output::output_open(file, name)) fail("%s: cannot create: %s", name, std::strerror(file.error));
    // Commit runs only after a successful write, and file.failed then tells a failed rename from
    // other errors.
    if (!output::output_write(file, bytes, n) || !output::output_commit(file)) {
        if (file.failed == output::OutputStep::rename)
            fail("%s: cannot put the written file in place: %s", name, std::strerror(file.error));
        fail("%s: write error: %s", name, std::strerror(file.error));
    }
}

}  // namespace pack
