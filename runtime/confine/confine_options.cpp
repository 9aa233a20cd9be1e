/*
 * Collects the confinement options during the option walk and afterwards decides whether the run
 * is confined and what it may reach. confine_option records flags in `asked` and adds the path
 * grants at once; confine_settle must come after the whole walk, because it weighs those flags
 * against each other and the environment before it adds the default grants. Failures leave through
 * confine_refuse, which does not return, so code after a check can rely on it.
 */
#include "runtime/confine/confine_options.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/confine/grants.h"
#include "runtime/confine/landlock.h"
#include "runtime/confine/seccomp_filter.h"
#include "runtime/end/process_end.h"

namespace t01 {

namespace {

struct Asked {
    bool confine;     // -confine, -dir= or -ro=
    bool unconfined;  // -unconfined
    bool dir_given;   // a -dir= names the folder to write in
};
Asked asked{};

// One buffer shared by the path steps here, and each realpath or getcwd overwrites it. That works
// because grant_keep copies the text, so nothing may hold a pointer into it across another step.
std::array<char, PATH_MAX> resolved;

void add_or_confine_refuse(GrantKind kind, const char* path) {
    if (!grant_add(kind, path)) confine_refuse("-confine: more than %zu paths to grant", max_grants);
}

// -dir=PATH and -ro=PATH: the path resolved and granted.
void take_path(const char* option, const char* path, bool writing) {
    struct stat st {};
    // The type is asked of the resolved path, so a link to a folder counts as a folder. An empty
    // PATH fails in realpath and is refused like a missing one.
    if (realpath(path, resolved.data()) == nullptr || stat(resolved.data(), &st) != 0)
        confine_refuse("%s: %s", option, std::strerror(errno));
    const bool folder = S_ISDIR(st.st_mode);
    if (writing && !folder) confine_refuse("%s: not a folder", option);
    add_or_confine_refuse(writing ? GrantKind::write_beneath : folder ? GrantKind::read_beneath : GrantKind::read_file,
                  resolved.data());
}

bool starts_with(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// T01RUN_CONFINE: 1 confines every run unless -unconfined says otherwise.
bool confined_by_default() {
    const char* value = std::getenv("T01RUN_CONFINE");
    if (value == nullptr || std::strcmp(value, "0") == 0) return false;
    if (std::strcmp(value, "1") == 0) return true;
    // An empty value lands here too: only an unset variable or 0 means no.
    confine_refuse("T01RUN_CONFINE=%s: 1 confines every run, 0 (or no such variable) none", value);
}

// The current folder as the default grant: never /, the home folder or a
// folder that holds it, where the application could reach everything the
// user keeps.
void grant_current_folder() {
    const char* cwd = confinement.cwd;
    // Needs its own test: with cwd "/" the length is 1, and the prefix test below would look for a
    // second slash right after the first.
    if (std::strcmp(cwd, "/") == 0) confine_refuse("-confine: the current folder is /; name the folder to grant with -dir=PATH");
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0' && realpath(home, resolved.data()) != nullptr) {
        const std::size_t length = std::strlen(cwd);
        if (std::strcmp(resolved.data(), cwd) == 0)
            confine_refuse("-confine: the current folder is your home folder %s; name the folder to grant with -dir=PATH", cwd);
        // The slash test keeps the match to whole names: with home /home/ann, cwd /home is
        // refused, while /home/an matches as text but is followed by "n".
        if (std::strncmp(resolved.data(), cwd, length) == 0 && resolved[length] == '/')
            confine_refuse("-confine: the current folder %s holds your home folder; name the folder to grant with -dir=PATH",
                   cwd);
    }
    add_or_confine_refuse(GrantKind::write_beneath, cwd);
}

// An argument that names an existing file (not a folder) may be read.
void grant_if_file(const char* name) {
    struct stat st {};
    // An argument that names nothing is no error, since it may be plain text; it just adds no
    // grant.
    if (name[0] == '\0' || stat(name, &st) != 0 || S_ISDIR(st.st_mode)) return;
    if (realpath(name, resolved.data()) == nullptr) return;
    add_or_confine_refuse(GrantKind::read_file, resolved.data());
}

}  // namespace

void confine_refuse(const char* format, ...) {
    std::fputs("t01run: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    process_end(1);
}

bool confine_option(const char* arg) {
    if (std::strcmp(arg, "-confine") == 0) {
        asked.confine = true;
    } else if (std::strcmp(arg, "-unconfined") == 0) {
        asked.unconfined = true;
    } else if (starts_with(arg, "-dir=")) {
        // dir_given keeps confine_settle from granting the current folder as well.
        asked.confine = asked.dir_given = true;
        take_path(arg, arg + 5, true);
    } else if (starts_with(arg, "-ro=")) {
        asked.confine = true;
        // Unlike -dir=, this leaves dir_given alone, so with -ro= by itself the current folder is
        // still granted for writing.
        take_path(arg, arg + 4, false);
    } else if (starts_with(arg, "-confine") || starts_with(arg, "-unconfined") || starts_with(arg, "-dir") ||
               starts_with(arg, "-ro")) {
        // Reached only after the exact forms have failed, so the order of the tests matters:
        // -confined, -dir without "=" and -rom all stop here.
        confine_refuse("unknown option %s (the confinement's are -confine, -unconfined, -dir=PATH and -ro=PATH)", arg);
    } else {
        return false;
    }
    return true;
}

void confine_settle(int app_argc, char** app_argv) {
    if (asked.unconfined && asked.confine) confine_refuse("-unconfined goes with none of -confine, -dir= and -ro=");
    // Read even when an option already decides, so that a bad value is refused in those runs too.
    const bool by_default = confined_by_default();
    // An option beats the variable: -confine confines under T01RUN_CONFINE=0, and -unconfined wins
    // over 1.
    if (!asked.confine && (asked.unconfined || !by_default)) return;

    const LandlockSupport& landlock = landlock_support();
    if (landlock.level == 0) confine_refuse("-confine: this kernel offers no Landlock; the run is not started unconfined");
    if (!seccomp_available()) confine_refuse("-confine: this kernel offers no seccomp filter; the run is not started unconfined");

    if (getcwd(resolved.data(), resolved.size()) == nullptr) confine_refuse("-confine: the current folder: %s", std::strerror(errno));
    // Kept before grant_current_folder, which reads confinement.cwd and reuses the buffer. It is
    // kept with -dir= as well, because relative names are made absolute against it.
    confinement.cwd = grant_keep(resolved.data(), std::strlen(resolved.data()));
    if (confinement.cwd == nullptr) confine_refuse("-confine: more than %zu paths to grant", max_grants);
    if (!asked.dir_given) grant_current_folder();
    for (int i = 1; i < app_argc; ++i) {
        const char* arg = app_argv[i];
        grant_if_file(arg);
        // Splits at the first colon only: in:/tmp/a:b tries the whole argument, then /tmp/a:b. A
        // bare "in:" gives an empty name, which grant_if_file skips.
        if (const char* colon = std::strchr(arg, ':')) grant_if_file(colon + 1);
    }
    // Set last, once the grants are complete; confine_enter does nothing while it is false.
    confinement.on = true;
}

}  // namespace t01
