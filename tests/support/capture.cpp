/*
 * Swaps a stream's descriptor for that of a temporary file and later swaps it back; saved_fd_ at
 * -1 marks the capture as ended, which makes a second take() return an empty string.
 */
#include "tests/support/capture.h"

#include <stdexcept>
#include <unistd.h>

namespace t01test {

stream_capture::stream_capture(std::FILE* stream) : stream_(stream) {
    std::fflush(stream_);
    sink_ = std::tmpfile();
    saved_fd_ = dup(fileno(stream_));
    if (!sink_ || saved_fd_ < 0 || dup2(fileno(sink_), fileno(stream_)) < 0)
        throw std::runtime_error("stream_capture: cannot redirect");
}

stream_capture::~stream_capture() {
    if (saved_fd_ >= 0) take();
}

std::string stream_capture::take() {
    std::string text;
    if (saved_fd_ < 0) return text;
    // Flushed while the descriptor still leads to the sink; after the dup2 the buffered tail would
    // go to the real stream.
    std::fflush(stream_);
    dup2(saved_fd_, fileno(stream_));
    close(saved_fd_);
    saved_fd_ = -1;
    std::rewind(sink_);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, sink_)) > 0;) text.append(buf, n);
    std::fclose(sink_);
    sink_ = nullptr;
    return text;
}

}  // namespace t01test
