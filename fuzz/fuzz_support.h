// Shared by the fuzz targets: the object system, started once per process
// with the file and IFF classes, a silent error hook and a small error log,
// and the input as a file that the file class can open by name.
#ifndef FUZZ_SUPPORT_H
#define FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>

struct KxAPP;

namespace kxfuzz {

KxAPP *app();
// A name under which the file class opens exactly data: a memory file,
// rewritten for every input.
const char *input_file(const std::uint8_t *data, std::size_t size);

} // namespace kxfuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

#endif
