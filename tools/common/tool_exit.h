// How the text tools end on their own.
//
// Every end that kur_brix or nestlab decides for itself (the usage line, a
// file that cannot be opened or written, a malformed number, a full buffer,
// the normal end of a run) goes through `tool_exit`. The programs link the
// real one (tool_exit.cpp, library tools_exit), which flushes the standard
// streams and ends the process; when standard output could not be written
// it says so on standard error, and a status of 0 becomes 1. In-process
// tests and fuzz targets link one that unwinds back to their harness
// instead, so that one bad input ends one case and not the whole run.
#pragma once

namespace tools {

[[noreturn]] void tool_exit(int status);

}  // namespace tools
