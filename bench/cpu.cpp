/*
 * Finds the CPU with the least to do by reading the kernel's tick counters twice, half a second
 * apart, and comparing the differences. look_at_cpus puts the result into a CpuLook, and
 * pin_to_idlest turns that into this process's affinity. The affinity mask found at the first look
 * is kept for the whole run, so the first look has to come before the first pin; otherwise the
 * kept mask would hold just the pinned CPU.
 */
#include "bench/cpu.h"

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>

namespace bench {

namespace {

// Both the count of idle CPUs and the decision to pin compare against this with >=. The 90% in the
// "not pinned" message is written out there and has to change with it.
constexpr double idle_enough = 0.9;

// Running totals, so a single reading says little; only the difference of two readings is used.
struct Ticks {
    unsigned long long busy = 0, idle = 0;
};

// Per CPU number, the ticks of /proc/stat so far.
std::map<int, Ticks> read_ticks() {
    std::map<int, Ticks> out;
    std::FILE* f = std::fopen("/proc/stat", "r");
    if (!f) return out;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        int cpu = -1;
        unsigned long long v[8] = {};
        // Wants a digit right after "cpu", which drops the summed "cpu " line as well as the lines
        // on other subjects.
        if (std::strncmp(line, "cpu", 3) != 0 || line[3] < '0' || line[3] > '9') continue;
        // Five conversions are the CPU number and the columns up to idle; later columns that are
        // absent stay 0.
        if (std::sscanf(line + 3, "%d %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &v[0], &v[1], &v[2], &v[3],
                        &v[4], &v[5], &v[6], &v[7]) < 5)
            continue;
        // user nice system idle iowait irq softirq steal
        out[cpu] = {v[0] + v[1] + v[2] + v[5] + v[6] + v[7], v[3] + v[4]};
    }
    std::fclose(f);
    return out;
}

// The CPUs the process was given: a later look chooses among all of them
// again, not only the one it was pinned to.
const cpu_set_t& given_cpus() {
    static const cpu_set_t given = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) != 0) CPU_ZERO(&set);
        return set;
    }();
    return given;
}

}  // namespace

std::string load_averages() {
    double a = 0, b = 0, c = 0;
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    if (f) {
        if (std::fscanf(f, "%lf %lf %lf", &a, &b, &c) != 3) a = b = c = 0;
        std::fclose(f);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", a, b, c);
    return text;
}

CpuLook look_at_cpus() {
    CpuLook look;
    const cpu_set_t& allowed = given_cpus();
    const std::map<int, Ticks> before = read_ticks();
    usleep(500000);
    const std::map<int, Ticks> after = read_ticks();
    for (const auto& [cpu, t] : after) {
        const auto was = before.find(cpu);
        if (was == before.end() || cpu < 0 || cpu >= CPU_SETSIZE ||
            !CPU_ISSET(static_cast<std::size_t>(cpu), &allowed))
            continue;
        const double busy = static_cast<double>(t.busy - was->second.busy);
        const double idle = static_cast<double>(t.idle - was->second.idle);
        // With 2 busy and 48 idle ticks the share is 48 / 50 = 0.96. A CPU whose counters did not
        // move counts as 0, which also avoids dividing by zero.
        const double share = busy + idle > 0 ? idle / (busy + idle) : 0;
        if (share >= idle_enough) ++look.idle_cpus;
        // The first usable CPU is taken whatever its share; after that only a strictly larger
        // share wins, so a tie goes to the lowest number.
        if (look.idlest < 0 || share > look.idlest_share) look.idlest = cpu, look.idlest_share = share;
    }
    return look;
}

bool pin_to_idlest(const CpuLook& look, std::string& report) {
    char text[160];
    const int percent = static_cast<int>(look.idlest_share * 100 + 0.5);
    if (look.idlest >= 0 && look.idlest_share >= idle_enough) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(static_cast<std::size_t>(look.idlest), &one);
        if (sched_setaffinity(0, sizeof one, &one) == 0) {
            std::snprintf(text, sizeof text, "pinned to CPU %d (%d%% idle before; %d CPUs that idle), load %s",
                          look.idlest, percent, look.idle_cpus, load_averages().c_str());
            report = text;
            return true;
        }
    }
    sched_setaffinity(0, sizeof(cpu_set_t), &given_cpus());  // undoes an earlier pin
    std::snprintf(text, sizeof text, "not pinned: no CPU was 90%% idle (the idlest %d%%), load %s", percent,
                  load_averages().c_str());
    report = text;
    return false;
}

}  // namespace bench
