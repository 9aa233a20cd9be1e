// t01run's answer: the kernel as it is.
#include <climits>

#include "runtime/confine/kernel_cap.h"

namespace t01 {

KernelCap kernel_cap() { return {INT_MAX, true}; }

}  // namespace t01
