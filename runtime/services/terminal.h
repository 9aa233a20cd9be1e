// Standard input as a keyboard.
//
// On a terminal, keys are read in non-canonical mode without echo, Enter
// arriving as 13 (no CR/NL translation). The switch happens at the first
// keyboard service, not at start: an application that never reads keys
// leaves the terminal as it found it. The terminal's own settings are put
// back at every end of the process: the normal end (through the process
// exit), every signal whose default action ends the process (SIGINT,
// SIGTERM, SIGHUP, SIGUSR1, SIGALRM, the real-time signals, ...) and a
// fault or breakpoint in the application's code (SIGSEGV, SIGILL, SIGFPE,
// SIGBUS, SIGTRAP): their handlers (signal_end.h, and the fault report's)
// call terminal_restore before the signal ends the process. A stop
// (SIGTSTP) puts the settings back before the process stops; SIGCONT
// switches again when the process continues in the foreground.
//
// A process in the background does not touch the terminal (that would stop
// it); it reads no keys until it is in the foreground.
#pragma once

namespace t01 {

// True when standard input is a terminal (asked once).
bool input_is_terminal();

// Switches a foreground terminal to key mode, if it is not in it already;
// false when keys cannot be read from it now (background, or the settings
// cannot be had or changed).
bool terminal_key_mode();

// Puts the terminal's own settings back (also used by the handlers).
void terminal_restore();

}  // namespace t01
