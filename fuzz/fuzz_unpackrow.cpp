// The row coding.  The first four bytes choose a source and a destination
// count (either may exceed what is there, or be zero); the rest is unpacked
// from a buffer of exactly its size into one of exactly the destination
// count, and the pointers and count must agree.  Then the rest is packed
// into a buffer of exactly its bound and unpacked back whole.
#include "fuzz_support.h"
#include "kxpackrow.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 4) return 0;
    const long src_wanted = data[0] << 8 | data[1];
    const long dst_count = data[2] << 8 | data[3];
    std::vector<KxUBYTE> rest(data + 4, data + size);
    const long n = static_cast<long>(rest.size());

    // Unpack with counts that may not match the data.
    {
        const long src_count = src_wanted < n ? src_wanted : n;
        std::vector<KxUBYTE> in(rest.begin(), rest.begin() + src_count);
        std::vector<KxUBYTE> out(static_cast<size_t>(dst_count));
        KxUBYTE *s = in.data(), *d = out.data();
        KxUBYTE s0_byte = 0, d0_byte = 0;
        if (!s) s = &s0_byte; // an empty vector may have no storage
        if (!d) d = &d0_byte;
        KxUBYTE *s0 = s, *d0 = d;
        KxLONG got = KxUnPackRow(&s, &d, static_cast<KxLONG>(src_count),
                                 static_cast<KxLONG>(dst_count));
        check(got >= 0 && got <= dst_count);
        check(d - d0 == got);
        check(s - s0 >= 0 && s - s0 <= src_count);
    }

    // Pack within the bound and unpack back.
    if (n > 0) {
        std::vector<KxUBYTE> packed(static_cast<size_t>(KxPACKROW_BOUND(n)));
        KxUBYTE *s = rest.data(), *d = packed.data();
        KxLONG p = KxPackRow(&s, &d, static_cast<KxLONG>(n));
        check(p > 0 && p <= KxPACKROW_BOUND(n));
        check(s == rest.data() + n && d == packed.data() + p);
        std::vector<KxUBYTE> back(static_cast<size_t>(n));
        s = packed.data();
        d = back.data();
        check(KxUnPackRow(&s, &d, p, static_cast<KxLONG>(n)) == n);
        check(s == packed.data() + p);
        check(std::memcmp(back.data(), rest.data(), static_cast<size_t>(n)) == 0);
    }
    return 0;
}
