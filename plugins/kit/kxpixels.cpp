// Byte pixels from one layout to another, a row at a time.
#include "kxpixels.h"

#include <cstdint>
#include <cstring>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#define KX_PIXELS_X86 1
#include <immintrin.h>
#endif

namespace kx::plugin {

namespace {

// Pixels of In bytes, the first three reversed.
template <std::size_t In>
void to_rgb_plain(const KxUBYTE *__restrict in, KxUBYTE *__restrict out, std::size_t n) {
    for (std::size_t x = 0; x < n; ++x) {
        out[3 * x] = in[In * x + 2];
        out[3 * x + 1] = in[In * x + 1];
        out[3 * x + 2] = in[In * x];
    }
}

#ifdef KX_PIXELS_X86

bool have_ssse3() {
    static const bool yes = __builtin_cpu_supports("ssse3");
    return yes;
}

// Sixteen pixels a step: each group of four loses its fourth bytes and has
// its first and third swapped by one shuffle; the four groups of twelve
// bytes are joined into three stores.
__attribute__((target("ssse3"))) std::size_t bgra_to_rgb_ssse3(const KxUBYTE *in, KxUBYTE *out,
                                                               std::size_t n) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    std::size_t x = 0;
    for (; x + 16 <= n; x += 16, in += 64, out += 48) {
        const auto *s = reinterpret_cast<const __m128i *>(in);
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(s), order);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(s + 1), order);
        const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(s + 2), order);
        const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(s + 3), order);
        auto *o = reinterpret_cast<__m128i *>(out);
        _mm_storeu_si128(o, _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(o + 1, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(o + 2, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    return x;
}

// Five pixels a step, through loads and stores of sixteen bytes: the
// sixteenth byte stored is rewritten by the next step, so the loop stops
// while a whole step still fits behind it.
__attribute__((target("ssse3"))) std::size_t bgr_to_rgb_ssse3(const KxUBYTE *in, KxUBYTE *out,
                                                              std::size_t n) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    std::size_t x = 0;
    for (; x + 6 <= n; x += 5, in += 15, out += 15)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in)), order));
    return x;
}

// Four pixels a step: the bytes of each word put in the machine's order
// and each field cut out and moved to its place by one shift and one mask;
// red and green joined into one word, and the three samples of each pixel
// closed up into the 24 bytes of the step by one shuffle per two pixels.
__attribute__((target("ssse3"))) std::size_t fields_to_words_ssse3(const KxUBYTE *in, bool little,
                                                                  const KxULONG shift[3],
                                                                  const KxULONG mask[3], int up,
                                                                  KxUWORD *out, std::size_t n) {
    const __m128i order = little ? _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)
                                 : _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    const __m128i close = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
    __m128i right[3], left[3], masks[3];
    for (int i = 0; i < 3; ++i) {
        // (w >> s & m) << up as one shift either way and one mask.
        const int s = static_cast<int>(shift[i]) - up;
        right[i] = _mm_cvtsi32_si128(s > 0 ? s : 0);
        left[i] = _mm_cvtsi32_si128(s < 0 ? -s : 0);
        masks[i] = _mm_set1_epi32(static_cast<int>(mask[i] << up));
    }
    auto field = [&](__m128i w, int i) {
        return _mm_and_si128(_mm_sll_epi32(_mm_srl_epi32(w, right[i]), left[i]), masks[i]);
    };
    std::size_t x = 0;
    for (; x + 4 <= n; x += 4, in += 16, out += 12) {
        const __m128i w = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in)), order);
        const __m128i rg = _mm_or_si128(field(w, 0), _mm_slli_epi32(field(w, 1), 16));
        const __m128i b = field(w, 2);
        const __m128i first = _mm_shuffle_epi8(_mm_unpacklo_epi32(rg, b), close);
        const __m128i second = _mm_shuffle_epi8(_mm_unpackhi_epi32(rg, b), close);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_or_si128(first, _mm_slli_si128(second, 12)));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 8), _mm_srli_si128(second, 4));
    }
    return x;
}

#endif

// The vector loop where the processor has it; the plain one for the rest.
template <std::size_t In> void to_rgb(const KxUBYTE *in, KxUBYTE *out, std::size_t pixels) {
    std::size_t done = 0;
#ifdef KX_PIXELS_X86
    if (have_ssse3()) done = In == 4 ? bgra_to_rgb_ssse3(in, out, pixels) : bgr_to_rgb_ssse3(in, out, pixels);
#endif
    to_rgb_plain<In>(in + In * done, out + 3 * done, pixels - done);
}

} // namespace

void bgra_to_rgb(const KxUBYTE *in, KxUBYTE *out, std::size_t pixels) { to_rgb<4>(in, out, pixels); }

void bgr_to_rgb(const KxUBYTE *in, KxUBYTE *out, std::size_t pixels) { to_rgb<3>(in, out, pixels); }

void fields_to_words(const KxUBYTE *in, bool little, const KxULONG shift[3], const KxULONG mask[3],
                     int up, KxUWORD *out, std::size_t pixels) {
    std::size_t x = 0;
#ifdef KX_PIXELS_X86
    if (have_ssse3()) x = fields_to_words_ssse3(in, little, shift, mask, up, out, pixels);
#endif
    for (in += 4 * x, out += 3 * x; x < pixels; ++x, in += 4, out += 3) {
        const KxULONG w = little ? KxULONG{in[0]} | KxULONG{in[1]} << 8 | KxULONG{in[2]} << 16 | KxULONG{in[3]} << 24
                                 : KxULONG{in[3]} | KxULONG{in[2]} << 8 | KxULONG{in[1]} << 16 | KxULONG{in[0]} << 24;
        for (int i = 0; i < 3; ++i) out[i] = static_cast<KxUWORD>(((w >> shift[i]) & mask[i]) << up);
    }
}

void fourth_bytes(const KxUBYTE *__restrict in, KxUBYTE *__restrict out, std::size_t pixels) {
    std::size_t x = 0;
#ifdef __SSE2__
    // Sixteen pixels a step: each word shifted down to its top byte, the
    // words packed to bytes.
    for (; x + 16 <= pixels; x += 16, in += 64) {
        const auto *s = reinterpret_cast<const __m128i *>(in);
        const __m128i a = _mm_srli_epi32(_mm_loadu_si128(s), 24);
        const __m128i b = _mm_srli_epi32(_mm_loadu_si128(s + 1), 24);
        const __m128i c = _mm_srli_epi32(_mm_loadu_si128(s + 2), 24);
        const __m128i d = _mm_srli_epi32(_mm_loadu_si128(s + 3), 24);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x),
                         _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
    }
#endif
    for (; x < pixels; ++x, in += 4) out[x] = in[3];
}

#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
// Below this the string move's start-up costs more than it saves.
constexpr std::size_t kStringMove = 512;
#endif

bool stream_picture(std::uint64_t bytes) {
    // The size the system gives, or a fixed guess where it gives none.
    static const std::uint64_t last_level = [] {
        const long n = sysconf(_SC_LEVEL3_CACHE_SIZE);
        return n > 0 ? static_cast<std::uint64_t>(n) : std::uint64_t{32} << 20;
    }();
    return bytes > last_level;
}

void copy_row(const KxUBYTE *__restrict in, KxUBYTE *__restrict out, std::size_t n, bool stream) {
#ifdef __SSE2__
    if (stream) {
        std::size_t i = 0;
        for (; i < n && reinterpret_cast<std::uintptr_t>(out + i) % 16; ++i) out[i] = in[i];
        for (; i + 64 <= n; i += 64) {
            const auto *s = reinterpret_cast<const __m128i *>(in + i);
            auto *d = reinterpret_cast<__m128i *>(out + i);
            const __m128i a = _mm_loadu_si128(s), b = _mm_loadu_si128(s + 1);
            const __m128i c = _mm_loadu_si128(s + 2), e = _mm_loadu_si128(s + 3);
            _mm_stream_si128(d, a);
            _mm_stream_si128(d + 1, b);
            _mm_stream_si128(d + 2, c);
            _mm_stream_si128(d + 3, e);
        }
        // A caller that hands the row to another thread finds it complete.
        _mm_sfence();
        in += i;
        out += i;
        n -= i;
    }
#else
    (void)stream;
#endif
#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
    // A row through the processor's string move, eight bytes a step, as
    // the system copies file data to its callers: it keeps pace with the
    // memory where the library's vector loop falls behind on rows whose
    // source and destination lie out of step.  Not where the destination
    // runs less than 64 bytes ahead of the source within a page: there
    // each load waits on a store of the same page offset, and the library
    // copies another way.
    const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(out) - reinterpret_cast<std::uintptr_t>(in);
    if (n >= kStringMove && ahead % 4096 >= 64) {
        std::size_t words = n / 8;
        asm volatile("rep movsq" : "+D"(out), "+S"(in), "+c"(words) : : "memory");
        n %= 8;
    }
#endif
    std::memcpy(out, in, n);
}

} // namespace kx::plugin
