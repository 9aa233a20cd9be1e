// The brix translation: brix source text in, KURVM macro-assembly text out.
#pragma once

#include <span>

namespace tools {

// Translates the NUL-terminated `text` into `output` and answers one past
// the last byte written (no NUL is written), or nullptr when the
// translation failed: the text holds "/*" ("find: '/*'\n" on standard
// error, nothing written) or a declaration ("int" and a blank; no message).
// Output that does not fit in `output`, and a statement whose normalized
// form does not fit in the statement buffer, end the run with a message and
// exit code 1.
char* brix_translate(const char* text, std::span<char> output);

}  // namespace tools
