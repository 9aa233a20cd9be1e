// The confinement's options in the runtime's option walk, and how start-up
// settles what the run grants:
//
//   -confine      confine the run (also T01RUN_CONFINE=1 in the environment)
//   -unconfined   do not, whatever T01RUN_CONFINE says
//   -dir=PATH     read and write beneath PATH instead of the current folder
//   -ro=PATH      read PATH (a file, or the tree beneath a folder)
//
// -dir= and -ro= may be given again and again, and each implies -confine.
// A typo must never run unconfined: every option that begins like one of
// these but is none of them is refused, as is a PATH that does not exist,
// -unconfined beside any of the others, and a T01RUN_CONFINE other than 1
// or 0. Each refusal is one line on standard error and status 1.
#pragma once

namespace t01 {

// One option of the walk: true when it is a confinement option (taken, or
// refused with the end of the process); false for every other option.
bool confine_option(const char* arg);

// After the walk, with the application's arguments (app_argv[0] the app
// file): settles whether the run is confined and, when it is, what it
// grants: the -dir= folders (or the current folder, refused when it is /,
// the home folder or above it), the -ro= paths, and every argument that
// names an existing file (also as the value of a name:value argument),
// that file alone. Refuses what cannot be confined (no Landlock, no
// seccomp). Ends the process on a refusal.
void confine_settle(int app_argc, char** app_argv);

// A refusal: "t01run: " and the printf-style text as one line on standard
// error, then the end with status 1.
[[noreturn]] void confine_refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace t01
