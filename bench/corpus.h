// The benchmark corpus: the four parts that bench/make_corpus writes from
// files of a Debian machine: prose, C headers, i386 and x86-64 shared
// objects, 88 MiB in all. It is built once into the temporary folder and
// kept there for later runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

inline constexpr const char* corpus_parts[] = {"part-doc.txt", "part-include.txt", "part-i386.bin",
                                               "part-x86_64.bin"};

// The corpus folder: `given`, else $T01_CORPUS, else the kept one, built
// first when missing. Empty (after a message on standard error) when there
// is none to be had.
std::string find_corpus(const std::string& given);

// A whole file; ends the benchmark with a message when it cannot be read.
std::vector<std::uint8_t> read_file(const std::string& path);

// Writes the bytes; ends the benchmark with a message when that fails.
void write_file(const std::string& path, const std::uint8_t* data, std::size_t size);

}  // namespace bench
