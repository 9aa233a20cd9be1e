// Where a benchmark runs: it pins itself, and so everything it starts, to
// one CPU that nothing else uses at the moment, when there is one. A CPU
// shared with a build halves a figure at random; pinned to an idle one,
// runs neither wander between CPUs nor wait behind other work.
#pragma once

#include <string>

namespace bench {

struct CpuLook {
    int idlest = -1;         // the idlest CPU this process may use, -1 when unknown
    double idlest_share = 0;  // its idle share during the look
    int idle_cpus = 0;        // how many of them were at least 90% idle
};

// Watches the CPUs this process may use for half a second.
CpuLook look_at_cpus();

// Pins this process to the look's idlest CPU when it was at least 90% idle,
// else lets it run on all the CPUs it was given; true when pinned.
// `report` gets a line saying which CPU (or why none) and the machine's
// load averages.
bool pin_to_idlest(const CpuLook& look, std::string& report);

// The load averages of /proc/loadavg over 1, 5 and 15 minutes.
std::string load_averages();

}  // namespace bench
