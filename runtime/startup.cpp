// Start-up, step by step:
//    0  closed standard descriptors opened on /dev/null, SIGXFSZ ignored;
//       --help, --version or --binfmt as the only argument answered
//    1  map the four work areas
//    2  keep argv[0] for the lookup beside the runtime
//    3  runtime options up to the first argument not beginning with '-'
//    4  app_argc/app_argv, then the command-line state (before any open)
//    5  the app file: as typed, with ".t01", and both again in argv[0]'s folder
//    6  read at most 0xffff0 bytes
//    7  a VELTACMP container around the whole file is unwrapped
//    8  the magic 0x54 0x01
//    9  the compact form, byte 2 = 0x70, is expanded behind the magic
//   10  a nibble stream at byte 2, limited to the image's end
//   11  the launch record and load_sections
//   12  entry and exit-stub words on the application's stack, and the launch
// The confinement's options join the walk of step 3, its grants are
// settled behind step 4, and a confined run enters its confinement just
// before the launch (runtime/confine/).
// Along the way the fault report and the handlers of every other signal
// that ends the run are installed (once the areas are mapped) and the
// trace and the symbol map are located (once the app file is open);
// nothing of them is read or formatted unless it is asked for.
#include "runtime/startup.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/debug/places.h"
#include "runtime/debug/symbol_map.h"
#include "runtime/debug/trace.h"
#include "runtime/end/process_end.h"
#include "format/image.h"
#include "format/nibble_stream.h"
#include "runtime/fault_report.h"
#include "runtime/image_unpack.h"
#include "runtime/launch/fiber.h"
#include "runtime/launch/launch.h"
#include "runtime/loader/load_sections.h"
#include "runtime/loader/work_areas.h"
#include "runtime/process_setup.h"
#include "runtime/confine/confine.h"
#include "runtime/confine/confine_options.h"
#include "runtime/services/runtime_state.h"
#include "runtime/services/service_state.h"
#include "runtime/services/signal_end.h"
#include "runtime/sole_options.h"
#include "runtime/trap_report.h"

namespace t01 {

namespace {

constexpr char cant_open[] = "Can't open app-file.";

// Without an app file the message (on standard output, like every fault)
// is followed by how t01run is called, on standard error; standard output
// goes first, so the two stay in that order where both reach one terminal
// or file.
[[noreturn]] void no_app_file() {
    std::puts(cant_open);
    std::fflush(stdout);
    std::fputs(usage_line, stderr);
    process_end(1);
}

LaunchRecord launch_record;

std::uint32_t address_of(const void* p) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

// Builds "<folder><name><suffix>" in path_buffer; false when it does not fit.
bool build_candidate(const char* folder, std::size_t folder_len, const char* name, const char* suffix) {
    std::size_t name_len = std::strlen(name);
    std::size_t suffix_len = std::strlen(suffix);
    if (folder_len + name_len + suffix_len + 1 > path_buffer_size) return false;
    char* p = work_areas.path_buffer;
    std::memcpy(p, folder, folder_len);
    std::memcpy(p + folder_len, name, name_len);
    std::memcpy(p + folder_len + name_len, suffix, suffix_len + 1);
    return true;
}

// Opens the app file under the first of its four names that opens; -1 when
// none does (a name too long for path_buffer counts as not opening).
int open_app_file(const char* invocation, const char* name) {
    std::size_t folder_len = 0;
    for (std::size_t i = 0; invocation[i] != '\0'; ++i)
        if (invocation[i] == '/' || invocation[i] == '\\') folder_len = i + 1;

    // Without a folder in argv[0] the last two names are the first two again.
    const int candidates = folder_len > 0 ? 4 : 2;
    for (int c = 0; c < candidates; ++c) {
        std::size_t folder = c < 2 ? 0 : folder_len;
        const char* suffix = (c & 1) ? ".t01" : "";
        if (!build_candidate(invocation, folder, name, suffix)) continue;
        int fd = open(work_areas.path_buffer, O_RDONLY | O_CLOEXEC);
        if (fd >= 0) return fd;
    }
    return -1;
}

// Reads up to file_read_limit bytes; a file that cannot be read is taken as
// the bytes that could. The work areas expect what will be read: a file
// of 4 GiB and more counts as its first file_read_limit bytes, not as its
// length cut to 32 bits.
std::size_t read_app_file(int fd) {
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        expect_app_file(st.st_size < static_cast<off_t>(file_read_limit) ? static_cast<std::size_t>(st.st_size)
                                                                          : file_read_limit);
    std::size_t total = 0;
    while (total < file_read_limit) {
        ssize_t n = read(fd, work_areas.file_buffer + total, file_read_limit - total);
        if (n <= 0) break;
        total += static_cast<std::size_t>(n);
    }
    close(fd);
    return total;
}

}  // namespace

int take_runtime_options(int argc, char** argv, std::uint32_t& option_flags) {
    int app = 1;
    for (; app < argc; ++app) {
        const char* arg = argv[app];
        if (arg[0] != '-') break;
        if (confine_option(arg)) continue;
        if (std::strcmp(arg, "-lc") == 0) option_flags |= option_lc;
        if (std::strcmp(arg, "-noadc") == 0) option_flags |= option_noadc;
    }
    return app;
}

void start_up(int argc, char** argv) {
    set_up_process();
    answer_sole_option(argc, argv);
    allocate_work_areas();
    debug_areas = DebugAreas{address_of(work_areas.code_buffer), code_buffer_size,
                             address_of(work_areas.guest_memory), guest_memory_size, guest_data, work_areas.guard_size,
                             address_of(exit_stub)};
    install_fault_report();
    install_signal_end();
    const char* invocation = argc > 0 && argv[0] != nullptr ? argv[0] : "";

    const int app = take_runtime_options(argc, argv, service_state.option_flags);
    if (app >= argc) no_app_file();

    app_argc = argc - app;
    app_argv = argv + app;
    cmdlin_init();
    confine_settle(app_argc, app_argv);

    int fd = open_app_file(invocation, argv[app]);
    if (fd < 0) no_app_file();
    symbol_map_locate(work_areas.path_buffer);
    trace_start(fd);
    std::uint8_t* const image = work_areas.file_buffer;
    const UnpackAreas areas{image, file_buffer_size, work_areas.code_buffer, code_buffer_size};
    const std::size_t bytes_read = read_app_file(fd);
    // A container begins with its method byte, never with the magic.
    const bool read_as_image = has_image_magic(image);
    // A container whose decoded size does not fit leaves the file as read,
    // like one that does not decode, and fails the magic check below.
    std::size_t image_length = unwrap_container(areas, bytes_read);

    if (!has_image_magic(image)) fatal_line("Not TOMBOL01 file.");

    const bool compact = image_length > 2 && image[2] == compact_form_marker;
    if (compact) image_length = expand_compact(areas, image_length);
    const std::uint8_t* image_end = image + image_length;

    NibbleStream stream;
    nibble_start(stream, image + 2, image_end);

    LaunchRecord& record = launch_record;
    std::uint8_t* const code = work_areas.code_buffer;
    std::uint8_t* const guest = work_areas.guest_memory;
    record = LaunchRecord{address_of(reinterpret_cast<const void*>(&api_entry)),
                          0,
                          0,
                          address_of(guest + guest_free),
                          address_of(code),
                          address_of(guest + guest_stack_top),
                          0,
                          address_of(&record),
                          0};
    const LoadTarget target{code, code_buffer_size, guest, guest_memory_size};
    std::uint32_t entry = load_sections(stream, image_end, target, record, service_state.newline_at_exit);
    if (trace_on) {
        const char* form = read_as_image ? (compact ? "compact" : "plain") : (compact ? "container, compact" : "container");
        trace_image(work_areas.path_buffer, form, entry);  // the name that opened
    }

    std::uint32_t entry_address = address_of(code + entry);
    std::uint32_t stub_address = address_of(exit_stub);
    std::memcpy(guest + guest_entry_word, &entry_address, 4);
    std::memcpy(guest + guest_stack_top, &stub_address, 4);

    confine_enter(install_trap_report);
    fiber_start_switch(guest, guest_data);
    launch_guest(&record);
}

}  // namespace t01
