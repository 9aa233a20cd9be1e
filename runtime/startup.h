// t01run's start-up: work areas, runtime options, the app file, the image
// checks, loading and the launch. Never returns once the application runs.
#pragma once

#include <cstdint>

namespace t01 {

[[noreturn]] void start_up(int argc, char** argv);

// Takes the runtime's own options from argv[1] on, up to the first argument
// not beginning with '-': "-lc" sets option_lc in `option_flags`, "-noadc"
// option_noadc (services/service_state.h), the confinement's own options
// are taken (confine_options.h), others are ignored. Answers the index of
// that argument (the app file), or argc when there is none.
int take_runtime_options(int argc, char** argv, std::uint32_t& option_flags);

}  // namespace t01
