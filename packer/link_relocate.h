// Every relocation settled in the linked bytes, or refused: what an image
// can express and what it cannot is link.h's list. The relocated words it
// leaves for the loader are checked last, sorted, for words that overlap.
#pragma once

#include <vector>

#include "packer/elf_reader.h"
#include "packer/link.h"
#include "packer/link_resolve.h"

namespace pack::linking {

// The relocations of one list of object `oi`, in the bytes of `out`.
void settle_relocations(const Program& prog, std::uint32_t oi, const ObjectRelocList& list, LinkedProgram& out);

// The loader adds the bases list by list, all words of base 0 first, so two
// relocated words that share a byte would come out other than the objects
// mean; no sensible object has them.
void refuse_overlaps(const ObjectFile& o, const std::vector<RelocatedWord>& words, const char* region);

}  // namespace pack::linking
