/*
 * Walks an output name component by component, without letting the kernel follow links, and
 * classifies where it ends. `resolve_output` keeps two pieces of state: `done`, the link-free
 * folder reached so far, and `rest`, the components still to be walked. A link's target is spliced
 * into the front of `rest`, so one loop handles plain names and links alike. `removable_output`
 * reuses that walk when the name itself is a link.
 */
#include "output/output_path.h"

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace output {

namespace {

// The components of `path` in order, empty ones dropped.
void push_components(std::deque<std::string>& rest, const std::string& path) {
    std::deque<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        if (slash > at) parts.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    // Inserted at the front, since a link's target must be walked before what followed the link:
    // with "c" left and a target "a//b/", `rest` becomes a, b, c.
    rest.insert(rest.begin(), parts.begin(), parts.end());
}

// An empty folder adds no slash, which would turn a relative name into an absolute one.
std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// A descriptor number: digits only, as /proc and /dev/fd write it.
int descriptor_number(const std::string& text) {
    // At most nine digits, so that 999999999, the largest value, still fits an int.
    if (text.empty() || text.size() > 9) return -1;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Asks the file system rather than comparing names, so a proc mounted elsewhere is recognised too.
bool on_proc(const std::string& folder) {
    struct statfs fs;
    return ::statfs(folder.empty() ? "." : folder.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// This process's descriptor folders, as /proc shows them to it.
bool own_descriptor_folder(const std::string& folder) {
    // Compared by device and inode, so that "/proc/PID/fd" matches when PID is this process and
    // not when it is another.
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) return false;
    for (const char* own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
        struct stat o;
        if (::stat(own, &o) == 0 && o.st_dev == st.st_dev && o.st_ino == st.st_ino) return true;
    }
    return false;
}

// `target` keeps its default, `missing`, so a caller must look at `error` first.
ResolvedOutput failed(int error) {
    ResolvedOutput r;
    r.error = error;
    return r;
}

ResolvedOutput descriptor(int n) {
    ResolvedOutput r;
    r.target = OutputTarget::descriptor;
    r.descriptor = n;
    r.through_proc = true;
    return r;
}

}  // namespace

// `path` must not be null. Each turn takes one component off `rest` and either extends or shortens
// `done`, splices in a link, or returns.
ResolvedOutput resolve_output(const char* path) {
    const std::string given = path;
    if (given.empty()) return failed(ENOENT);
    // The folder itself is what is named; its resolution is no one's
    // business since a folder is no output.
    std::string done = given[0] == '/' ? "/" : "";
    std::deque<std::string> rest;
    push_components(rest, given);
    bool through_proc = false;
    int links = 0;
    while (!rest.empty()) {
        const std::string comp = rest.front();
        rest.pop_front();
        if (comp == ".") continue;
        if (comp == "..") {
            // `done` holds no link, so its last component is a real folder
            // and going up is taking it off.
            const std::size_t slash = done.rfind('/');
            // "/a/b" becomes "/a", "/a" becomes "/", "a" becomes "", and "/" stays. With nothing
            // left to take off, ".." is kept: "" becomes "..", then "../..".
            const std::string last = slash == std::string::npos ? done : done.substr(slash + 1);
            if (done.empty() || last == "..") {
                done = joined(done, "..");
            } else if (done != "/") {
                done = slash == 0 ? "/" : slash == std::string::npos ? "" : done.substr(0, slash);
            }
            continue;
        }
        // The names of standard descriptors, whatever /dev holds.
        if (done == "/dev") {
            if (rest.empty() && (comp == "stdin" || comp == "stdout" || comp == "stderr"))
                return descriptor(comp == "stdin" ? 0 : comp == "stdout" ? 1 : 2);
            if (comp == "fd" && rest.size() == 1 && descriptor_number(rest.front()) >= 0)
                return descriptor(descriptor_number(rest.front()));
        }
        const std::string candidate = joined(done, comp);
        struct stat st;
        if (::lstat(candidate.c_str(), &st) != 0) {
            const int error = errno;
            // Only the last component may be missing; a missing folder on the way is an error.
            if (error != ENOENT || !rest.empty()) return failed(error);
            ResolvedOutput r;
            r.target = OutputTarget::missing;
            r.folder = done;
            r.name = comp;
            r.through_proc = through_proc;
            return r;
        }
        if (S_ISLNK(st.st_mode)) {
            // The count covers the whole walk, so links that lead to each other end here with
            // ELOOP.
            if (++links > link_steps_max) return failed(ELOOP);
            if (on_proc(done)) {
                through_proc = true;
                if (rest.empty() && descriptor_number(comp) >= 0 && own_descriptor_folder(done))
                    return descriptor(descriptor_number(comp));
                // The remaining components are appended unresolved, so the open goes through the
                // handle itself.
                if (comp != "self" && comp != "thread-self") {
                    ResolvedOutput r;
                    r.target = OutputTarget::in_place;
                    r.in_place_path = candidate;
                    for (const std::string& c : rest) r.in_place_path += "/" + c;
                    r.through_proc = true;
                    return r;
                }
            }
            // One byte more than the reported size: a read that fills the buffer may have been
            // cut, and is refused below. A reported size of 0 gets 256 bytes.
            std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
            const ssize_t n = ::readlink(candidate.c_str(), target.data(), target.size());
            if (n < 0) return failed(errno);
            if (static_cast<std::size_t>(n) >= target.size()) return failed(ENAMETOOLONG);  // grew meanwhile
            target.resize(static_cast<std::size_t>(n));
            // An absolute target restarts at the root; a relative one goes on from `done`, the
            // folder holding the link. In "/out", a link to "../y" leads to "/y".
            if (!target.empty() && target[0] == '/') done.assign(1, '/');
            push_components(rest, target);
            continue;
        }
        // A folder as the last component is not entered; it falls through and is reported as
        // `in_place`.
        if (S_ISDIR(st.st_mode) && !rest.empty()) {
            if (done == "/" && comp == "proc") through_proc = true;
            done = candidate;
            continue;
        }
        if (!rest.empty()) return failed(ENOTDIR);
        ResolvedOutput r;
        r.target = S_ISREG(st.st_mode) ? OutputTarget::regular : OutputTarget::in_place;
        r.folder = done;
        r.name = comp;
        r.in_place_path = candidate;
        r.st = st;
        r.through_proc = through_proc;
        return r;
    }
    // "/", "." or a path that went up past its folders: a folder.
    ResolvedOutput r;
    r.target = OutputTarget::in_place;
    r.in_place_path = done.empty() ? "." : done;
    r.through_proc = through_proc;
    return r;
}

// A link whose target does not exist resolves to `missing`, so the answer is false and the link
// stays.
bool removable_output(const char* path) {
    struct stat st;
    if (::lstat(path, &st) != 0) return false;
    if (S_ISREG(st.st_mode)) return true;
    if (!S_ISLNK(st.st_mode)) return false;
    const ResolvedOutput r = resolve_output(path);
    return r.error == 0 && r.target == OutputTarget::regular && !r.through_proc;
}

}  // namespace output
