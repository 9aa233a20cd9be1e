#include "runtime/confine/grants.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "runtime/debug/report_line.h"

namespace t01 {

Confinement confinement{};

namespace {

// The explanation runs inside a service on the application's stack: its
// paths live here instead (one service runs at a time).
std::array<char, PATH_MAX> lexical_path;
std::array<char, PATH_MAX> resolved_path;
std::array<char, PATH_MAX> folder_path;

// Whether `path` is `folder` or lies beneath it.
bool beneath(const char* path, const Grant& folder) {
    if (folder.length == 1) return path[0] == '/';  // the root holds everything
    return std::strncmp(path, folder.path, folder.length) == 0 &&
           (path[folder.length] == '\0' || path[folder.length] == '/');
}

// The folder part of the absolute `path` into `out` ("/" for "/x").
void folder_of(const char* path, std::array<char, PATH_MAX>& out) {
    const char* slash = std::strrchr(path, '/');
    const std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
    std::memcpy(out.data(), path, length);
    out[length] = '\0';
}

// `lexical` with every link followed: the whole path, or, for a file still
// to be made, its folder's; false when neither resolves.
bool resolve(const char* lexical, bool writing) {
    if (realpath(lexical, resolved_path.data()) != nullptr) return true;
    if (!writing) return false;
    folder_of(lexical, folder_path);
    if (realpath(folder_path.data(), resolved_path.data()) == nullptr) return false;
    const char* base = std::strrchr(lexical, '/') + 1;
    const std::size_t folder_length = std::strlen(resolved_path.data());
    const std::size_t base_length = std::strlen(base);
    if (folder_length + 1 + base_length + 1 > resolved_path.size()) return false;
    char* end = resolved_path.data() + folder_length;
    if (folder_length > 1) *end++ = '/';
    std::memcpy(end, base, base_length + 1);
    return true;
}

// "-ro=PATH grants it" for reading, "-dir=FOLDER grants it" for writing.
void put_option_that_grants(ReportLine& line, const char* path, bool writing) {
    if (writing) {
        folder_of(path, folder_path);
        put(line, "-dir=");
        put(line, folder_path.data());
    } else {
        put(line, "-ro=");
        put(line, path);
    }
    put(line, " grants it");
}

}  // namespace

const char* grant_keep(const char* path, std::size_t length) {
    Confinement& c = confinement;
    if (length + 1 > c.text.size() - c.text_used) return nullptr;
    char* kept = c.text.data() + c.text_used;
    std::memcpy(kept, path, length);
    kept[length] = '\0';
    c.text_used += length + 1;
    return kept;
}

bool grant_add(GrantKind kind, const char* resolved) {
    Confinement& c = confinement;
    if (c.grant_count == c.grants.size()) return false;
    const std::size_t length = std::strlen(resolved);
    const char* kept = grant_keep(resolved, length);
    if (kept == nullptr) return false;
    c.grants[c.grant_count++] = Grant{kept, length, kind};
    return true;
}

bool absolute_lexical(const char* name, char* out, std::size_t size) {
    std::size_t length = 0;
    if (name[0] != '/') {
        const char* cwd = confinement.cwd != nullptr ? confinement.cwd : "/";
        length = std::strlen(cwd);
        if (length + 1 > size) return false;
        std::memcpy(out, cwd, length);
        if (length == 1) length = 0;  // "/" adds nothing before the next "/"
    }
    const char* p = name;
    while (*p != '\0') {
        while (*p == '/') ++p;
        const char* end = p;
        while (*end != '\0' && *end != '/') ++end;
        const std::size_t part = static_cast<std::size_t>(end - p);
        if (part == 0 || (part == 1 && p[0] == '.')) {
            // nothing to add
        } else if (part == 2 && p[0] == '.' && p[1] == '.') {
            while (length > 0 && out[length - 1] != '/') --length;
            if (length > 0) --length;
        } else {
            if (length + 1 + part + 1 > size) return false;
            out[length++] = '/';
            std::memcpy(out + length, p, part);
            length += part;
        }
        p = end;
    }
    if (length == 0) out[length++] = '/';
    out[length] = '\0';
    return true;
}

const Grant* grant_covering(const char* path, bool writing) {
    const Confinement& c = confinement;
    for (std::size_t i = 0; i < c.grant_count; ++i) {
        const Grant& g = c.grants[i];
        if (writing && g.kind != GrantKind::write_beneath) continue;
        const bool covers = g.kind == GrantKind::read_file ? std::strcmp(path, g.path) == 0 : beneath(path, g);
        if (covers) return &g;
    }
    return nullptr;
}

void explain_refused_open(const char* name, bool writing, int error) {
    if (!confinement.on || error != EACCES) return;
    if (!absolute_lexical(name, lexical_path.data(), lexical_path.size())) return;
    const bool resolved = resolve(lexical_path.data(), writing);
    ReportLine line;
    put(line, "t01run: confined: ");
    put(line, name);
    if (grant_covering(lexical_path.data(), writing) == nullptr) {
        put(line, writing ? " lies outside what this run may write; " : " lies outside what this run may read; ");
        put_option_that_grants(line, resolved ? resolved_path.data() : lexical_path.data(), writing);
    } else if (resolved && grant_covering(resolved_path.data(), writing) == nullptr) {
        put(line, " lies inside a grant but resolves outside it, to ");
        put(line, resolved_path.data());
        put(line, " (a symbolic link); ");
        put_option_that_grants(line, resolved_path.data(), writing);
    } else {
        return;  // inside its grant: refused for another reason
    }
    // The file service's message follows on standard output: what the
    // application wrote before goes first.
    std::fflush(stdout);
    write_line(line, STDERR_FILENO);
}

}  // namespace t01
