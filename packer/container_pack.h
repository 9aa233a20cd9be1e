// t01pack's container options: wrapping an image (or any file) in a
// container of any method, the compact image form, and unpacking a
// container from the command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/container/container_encoder.h"

namespace pack {

struct ContainerOptions {
    int method = 0;             // 0: no container; else 0x83, 0x85 or 0x89
    bool compact = false;       // write the image in the compact form
    int compact_form = -1;      // the form nibble 0..3; -1: 0
    int level = 6;              // 1..9
    unsigned model_type = 9;    // method 0x89: 1, 5 or 9
    int model_params = -1;      // the parameter byte; -1: chosen for the data
    int model_flags = -1;       // model type 9; -1: 0x7C
    t01::ChangePolicy policy = t01::ChangePolicy::keep;
    bool data = false;          // the input is any file, not an object
    bool unpack = false;        // the input is a container: write its content
};

// Option values; each fails with a usage message on a bad one.
int parse_method(const char* option, const char* text);
t01::ChangePolicy parse_policy(const char* option, const char* text);

// The method-0x89 model that the options name. Without a parameter byte
// among them, the one that suits data[0..size) best when data is given,
// else lc 3, lp 0, pb 2.
t01::RangeLzOptions range_model(const ContainerOptions& o, const std::uint8_t* data = nullptr,
                                std::size_t size = 0);

// Applies --compact and then --pack to `bytes` (an image, or with --data
// any file); fails with a message naming `input` when they cannot be, or
// when an app file (anything but --data's containers) comes out longer than
// the runtime reads.
std::vector<std::uint8_t> apply_container_options(std::vector<std::uint8_t> bytes, const ContainerOptions& o,
                                                  const std::string& input);

// Writes the content of the container file `input` to `output`, or, when
// `input` is an image in the compact form, the image in its full form;
// fails when it is neither or does not decode. Plain system calls and
// buffers of exactly the sizes needed, since this is also how containers
// are unpacked for speed measurements.
void unpack_file(const std::string& input, const std::string& output);

}  // namespace pack
