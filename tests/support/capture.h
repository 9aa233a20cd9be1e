// Catches what the code under test writes to standard output or standard
// error, at the file-descriptor level, for in-process tests.
#pragma once

#include <cstdio>
#include <string>

namespace t01test {

// From construction to take() (or destruction) everything written to
// `stream` (stdout or stderr) goes to a temporary file instead.
class stream_capture {
public:
    explicit stream_capture(std::FILE* stream);
    ~stream_capture();
    stream_capture(const stream_capture&) = delete;
    stream_capture& operator=(const stream_capture&) = delete;

    // Ends the capture and answers what was written.
    std::string take();

private:
    std::FILE* stream_;
    std::FILE* sink_ = nullptr;
    int saved_fd_ = -1;
};

}  // namespace t01test
