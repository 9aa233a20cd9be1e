// What of the kernel's confinement the runtime may use: all of it in
// t01run. A test build links another answer (tests/support), which makes
// the runtime meet an older kernel: one whose Landlock stops at a lower
// level, or that has no Landlock or no seccomp at all.
#pragma once

namespace t01 {

struct KernelCap {
    int landlock_level;  // rights of a higher level count as refused; 0: no Landlock
    bool seccomp;        // false: no seccomp filter
};

KernelCap kernel_cap();

}  // namespace t01
