#include "runtime/debug/call_record.h"

namespace t01 {

CurrentCall current_call;

}  // namespace t01
