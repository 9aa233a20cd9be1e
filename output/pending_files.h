// The temporary files not yet put in place, removed when a signal ends the
// process.
//
// A run that a signal ends (Ctrl-C, a kill, a closed pipe, a timer) must
// leave no temporary file behind. Every temporary file is entered here,
// by its folder's descriptor and its name, while it exists under that
// name; a handler on every signal whose default action ends the process
// removes them with unlinkat (safe in a handler) and then lets the signal
// end the process as it would have. SIGKILL cannot be caught: after it a
// temporary file stays.
//
// The table is fixed and small (a run holds at most a few outputs open at
// once). An entry is complete before it is marked live and unmarked before
// it is reused, so a handler arriving at any moment sees whole entries.
// The handlers are installed when the first entry is made, and only over
// signals still at their default action: a signal the caller ignores (or
// handles) stays so.
#pragma once

#include <csignal>
#include <string>

namespace output {

constexpr int pending_files_max = 8;

// Enters the file `name` in the folder `folder_fd`; answers its slot, or
// -1 when the table is full. Called with the ending signals held back
// (block_ending_signals), so that the handlers' installation is no moment
// at which a signal finds the wrong one.
int pending_add(int folder_fd, const std::string& name);

// Forgets the slot (the file is gone or put in place).
void pending_remove(int slot);

// Holds back every signal that ends the process, for the few steps that
// must not be cut apart (a file created and entered, files renamed in
// turn); `saved` receives the mask to restore.
void block_ending_signals(sigset_t& saved);
void restore_signals(const sigset_t& saved);

}  // namespace output
