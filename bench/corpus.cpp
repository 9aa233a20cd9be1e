#include "bench/corpus.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace bench {

namespace {

// SHA256SUMS is the last file the script writes.
bool complete(const fs::path& dir) {
    if (!fs::exists(dir / "SHA256SUMS")) return false;
    for (const char* part : corpus_parts)
        if (!fs::exists(dir / part)) return false;
    return true;
}

}  // namespace

std::string find_corpus(const std::string& given) {
    if (!given.empty()) return given;
    if (const char* env = std::getenv("T01_CORPUS"); env && *env) return env;
    const fs::path kept = fs::temp_directory_path() / "t01_container_corpus";
    if (complete(kept)) return kept.string();
    const fs::path script = fs::path(T01_SOURCE_DIR) / "bench" / "make_corpus";
    // Built beside the kept folder and renamed into place, so that an
    // interrupted build is never taken for a corpus.
    const fs::path building = kept.string() + ".building." + std::to_string(getpid());
    std::fprintf(stderr, "building the corpus in %s\n", kept.c_str());
    const std::string cmd = "'" + script.string() + "' '" + building.string() + "'";
    std::error_code ec;
    if (std::system(cmd.c_str()) != 0 || !complete(building)) {
        fs::remove_all(building, ec);
        std::fprintf(stderr, "bench/make_corpus failed\n");
        return "";
    }
    fs::remove_all(kept, ec);
    fs::rename(building, kept, ec);
    if (ec) {
        fs::remove_all(building, ec);
        return "";
    }
    return kept.string();
}

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(1);
    }
    std::vector<std::uint8_t> out;
    std::uint8_t buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    // fread returns 0 both at the end and on an error; the flag tells them apart and must be read
    // before fclose.
    const bool bad = std::ferror(f);
    std::fclose(f);
    if (bad) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(1);
    }
    return out;
}

void write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const bool ok = f && std::fwrite(data, 1, size, f) == size;
    // fclose writes out what is still buffered, so a full disk may show only here. Testing ok last
    // closes the file even after a short write.
    if (!f || std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

}  // namespace bench
