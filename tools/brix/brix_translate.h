// The brix translation: brix source text in, KURVM macro-assembly text out.
#pragma once

#include <span>
#include <string_view>

namespace tools {

// Translates `text` into `output` and answers one past
// the last byte written (no NUL is written), or nullptr when the
// translation failed: the text holds "/*" ("find: '/*'\n" on standard
// error, nothing written) or a declaration ("int" and a blank; no message).
// Output that does not fit in `output`, and a statement whose normalized
// form does not fit in the statement buffer, end the run with a message and
// exit code 1. A NUL follows `text` (text.data()[text.size()]); the text
// ends at the first NUL, which may come earlier. (A NUL-terminated string
// converts: the frame, which knows the size it read, spares the pass a
// strlen of up to a MiB, which with the static C library took 5% of a run.)
char* brix_translate(std::string_view text, std::span<char> output);

}  // namespace tools
