// --help, --version and --binfmt: what t01run answers when one of them is
// its only argument, as the other programs of the toolchain do. With
// anything else on the command line they are ordinary words of the option
// walk (take_runtime_options): ignored before the app file, the
// application's behind it.
#pragma once

namespace t01 {

// How t01run is called: the first line of --help, and what follows
// "Can't open app-file." on standard error.
inline constexpr char usage_line[] = "usage: t01run [-lc] [-noadc] app-file [arguments for the application...]\n";

// Answers and ends the process when argv[1] is one of the three and the
// only argument; returns otherwise.
void answer_sole_option(int argc, char** argv);

}  // namespace t01
