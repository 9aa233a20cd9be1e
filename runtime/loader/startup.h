// t01run's start-up: work areas, runtime options, the app file, the image
// checks, loading and the launch. Never returns once the application runs.
#pragma once

namespace t01 {

[[noreturn]] void start_up(int argc, char** argv);

}  // namespace t01
