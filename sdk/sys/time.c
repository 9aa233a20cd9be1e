/* gettimeofday and times from the runtime's clocks in microseconds
 * (rtx_clock): the calendar for the time of day, the processor time of the
 * run for times' user time (and so for clock()), the monotonic clock for
 * its answer. A runtime that cannot read a clock makes them fail with
 * EINVAL. There is no time zone.
 */
#include <errno.h>
#include <sys/time.h>
#include <sys/times.h>
#include <time.h>

#include "t01.h"
#include "sys.h"

enum { micros_per_second = 1000000, micros_per_tick = micros_per_second / CLOCKS_PER_SEC };

int _gettimeofday(struct timeval *tv, void *zone) {
    (void)zone;
    const long long now = t01_rtx_clock(T01_CLOCK_CALENDAR);
    if (now < 0) return t01__sys_error(EINVAL);
    if (tv) {
        tv->tv_sec = (time_t)(now / micros_per_second);
        tv->tv_usec = (suseconds_t)(now % micros_per_second);
    }
    return 0;
}

clock_t _times(struct tms *t) {
    const long long used = t01_rtx_clock(T01_CLOCK_PROCESS);
    const long long now = t01_rtx_clock(T01_CLOCK_MONOTONIC);
    if (used < 0 || now < 0) {
        errno = EINVAL;
        return (clock_t)-1;
    }
    t->tms_utime = (clock_t)(used / micros_per_tick);
    t->tms_stime = 0;
    t->tms_cutime = 0;
    t->tms_cstime = 0;
    return (clock_t)(now / micros_per_tick);
}

T01_SYS_ALIAS(gettimeofday, _gettimeofday);
T01_SYS_ALIAS(times, _times);
