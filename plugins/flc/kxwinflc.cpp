// The FLC stream writer: 8-bit frames into an FLC animation file.  Frame 0
// is a colour chunk of the palette (64 levels) and a byte-run chunk; every
// later frame a line-delta chunk against the frame before it.  All numbers
// in the file are little-endian.
#include "kxflc.h"
#include "kxflc_int.h"
#include "kxfile.h"
#include "kxoops.h"

#include <cstring>

namespace {

constexpr const char *kModule = "kxwinflc";

constexpr KxUWORD kFileMagic = 0xAF12;
constexpr KxUWORD kFrameMagic = 0xF1FA;
constexpr KxUWORD kColourChunk = 11; // 64-level palette
constexpr KxUWORD kDeltaChunk = 12;  // line delta
constexpr KxUWORD kBrunChunk = 15;   // byte run
constexpr uint64_t kFrameHeader = 16;
constexpr uint64_t kChunkHeader = 6;
constexpr uint64_t kColourChunkSize = kChunkHeader + 2 + 2 + 256 * 3; // 778
// Frame 0 before its byte-run data: the frame header, the colour chunk and
// the byte-run chunk's header.
constexpr uint64_t kFirstPrefix = kFrameHeader + kColourChunkSize + kChunkHeader; // 800
// A later frame before its line data: the frame header, the chunk header
// and the first line and line count.
constexpr uint64_t kDeltaPrefix = kFrameHeader + kChunkHeader + 4; // 26
// The file size is a 32-bit field.
constexpr uint64_t kMaxFileSize = 0xFFFFFFFFu;

constexpr uint64_t kDibHeader = 40;
constexpr uint64_t kDibPalette = 256 * 4;

void put16(KxUBYTE *p, uint64_t v) {
    p[0] = static_cast<KxUBYTE>(v);
    p[1] = static_cast<KxUBYTE>(v >> 8);
}

void put32(KxUBYTE *p, uint64_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

bool write(KxOBJ file, const void *bytes, uint64_t n) {
    return KxSendMsg(file, KxFM_WRITE, KxFA_Buffer, bytes, KxFA_Length, n, KxTAG_END) != 0;
}

uint64_t packets_of(uint64_t n, uint64_t per) { return (n + per - 1) / per; }

// The largest encoding of one row of width pixels: all literal byte runs,
// or a line delta of a full skip followed by the whole row as literals (the
// larger of the two).
uint64_t worst_row(uint64_t w) {
    const uint64_t brun = 1 + w + packets_of(w, 127);
    const uint64_t delta = 1 + 2 * packets_of(w, 255) + w + 2 * packets_of(w, 127);
    return brun > delta ? brun : delta;
}

// ---------------------------------------------------------------------------
// Kept frames

KxUBYTE *row_of(const KxFLCFRAME *f, KxLONG height, KxLONG y) {
    return f->first_row + static_cast<uint64_t>(height - 1 - y) * f->stride;
}

void free_frame(KxFLCFRAME **slot) {
    if (!*slot) return;
    KxFreeMem((*slot)->bitmap, static_cast<long>((*slot)->size));
    KxFreeMem(*slot, sizeof(KxFLCFRAME));
    *slot = nullptr;
}

// A bitmap of the pixels (top row last) and the palette.
KxFLCFRAME *make_frame(const KxFLC *flc, const KxUBYTE *pixels, const KxUBYTE *palette) {
    const uint64_t w = static_cast<uint64_t>(flc->width), h = static_cast<uint64_t>(flc->height);
    const uint64_t stride = (8 * w + 31) / 32 * 4;
    const uint64_t size = kDibHeader + kDibPalette + stride * h;
    auto *f = static_cast<KxFLCFRAME *>(KxAllocMem(sizeof(KxFLCFRAME), KxMEMF_CLEAR));
    auto *bits = static_cast<KxUBYTE *>(KxAllocMem(static_cast<long>(size), KxMEMF_CLEAR));
    if (!f || !bits) {
        if (f) KxFreeMem(f, sizeof(KxFLCFRAME));
        if (bits) KxFreeMem(bits, static_cast<long>(size));
        return nullptr;
    }
    put32(bits, kDibHeader);
    put32(bits + 4, w);
    put32(bits + 8, h);
    put16(bits + 12, 1);
    put16(bits + 14, 8);
    put32(bits + 20, stride * h);
    put32(bits + 32, 256);
    KxUBYTE *entry = bits + kDibHeader;
    for (int i = 0; i < 256; ++i, entry += 4) {
        entry[0] = palette[3 * i + 2];
        entry[1] = palette[3 * i + 1];
        entry[2] = palette[3 * i];
    }
    *f = KxFLCFRAME{bits, bits + kDibHeader + kDibPalette, stride, size};
    for (uint64_t y = 0; y < h; ++y)
        std::memcpy(row_of(f, flc->height, static_cast<KxLONG>(y)), pixels + y * w, w);
    return f;
}

// ---------------------------------------------------------------------------
// Row encodings

// A byte-run line: a leading run of at least 9 equal pixels as replicate
// packets, the rest as literal packets.
KxUBYTE *brun_line(const KxUBYTE *row, uint64_t w, KxUBYTE *out) {
    KxUBYTE *count = out++;
    unsigned packets = 0;
    uint64_t run = 1;
    while (run < w && row[run] == row[0]) ++run;
    uint64_t x = 0;
    if (run >= 9) {
        uint64_t left = run;
        for (; left >= 128; left -= 127, ++packets) {
            *out++ = 127;
            *out++ = row[0];
        }
        if (left) {
            *out++ = static_cast<KxUBYTE>(left);
            *out++ = row[0];
            ++packets;
        }
        x = run;
    }
    for (uint64_t left = w - x; left; ++packets) {
        const uint64_t n = left >= 128 ? 127 : left;
        *out++ = static_cast<KxUBYTE>(-static_cast<int>(n));
        std::memcpy(out, row + x, n);
        out += n;
        x += n;
        left -= n;
    }
    *count = static_cast<KxUBYTE>(packets);
    return out;
}

// A line-delta line: the unchanged start as skip packets, then the span
// from the first to the last changed pixel as literal packets.
KxUBYTE *delta_line(const KxUBYTE *prev, const KxUBYTE *cur, uint64_t w, KxUBYTE *out) {
    KxUBYTE *count = out++;
    unsigned packets = 0;
    uint64_t first = 0;
    while (first < w && prev[first] == cur[first]) ++first;
    uint64_t left = first;
    for (; left >= 256; left -= 255, ++packets) {
        *out++ = 255;
        *out++ = 0;
    }
    if (left) {
        *out++ = static_cast<KxUBYTE>(left);
        *out++ = 0;
        ++packets;
    }
    if (first < w) {
        uint64_t end = w;
        while (prev[end - 1] == cur[end - 1]) --end;
        for (uint64_t x = first; x < end; ++packets) {
            const uint64_t n = end - x >= 128 ? 127 : end - x;
            *out++ = 0;
            *out++ = static_cast<KxUBYTE>(n);
            std::memcpy(out, cur + x, n);
            out += n;
            x += n;
        }
    }
    *count = static_cast<KxUBYTE>(packets);
    return out;
}

void frame_header(KxUBYTE *p, uint64_t size, unsigned chunks) {
    std::memset(p, 0, kFrameHeader);
    put32(p, size);
    put16(p + 4, kFrameMagic);
    put16(p + 6, chunks);
}

bool fits_in_file(const KxFLC *flc, uint64_t frame_size) {
    if (flc->written + frame_size <= kMaxFileSize) return true;
    KX_ERROR(kModule, "Deltafile write error");
    return false;
}

KxUBYTE *work_buffer(KxFLC *flc) {
    flc->work = static_cast<KxUBYTE *>(KxAllocMem(static_cast<long>(flc->work_size), 0));
    flc->work_used = 0;
    if (!flc->work) KX_ERROR(kModule, "Out of memory");
    return flc->work;
}

void release_work(KxFLC *flc) {
    if (flc->work) KxFreeMem(flc->work, static_cast<long>(flc->work_size));
    flc->work = nullptr;
    flc->work_used = 0;
}

// Frame 0, whole: encoded behind room for its headers and written at once.
bool write_first(KxFLC *flc, const KxFLCFRAME *f) {
    KxUBYTE *buffer = work_buffer(flc);
    if (!buffer) return false;
    const uint64_t w = static_cast<uint64_t>(flc->width);
    KxUBYTE *out = buffer + kFirstPrefix;
    for (KxLONG y = 0; y < flc->height; ++y) out = brun_line(row_of(f, flc->height, y), w, out);
    flc->work_used = static_cast<uint64_t>(out - buffer) - kFirstPrefix;
    const uint64_t size = kFirstPrefix + flc->work_used;

    frame_header(buffer, size, 2);
    KxUBYTE *chunk = buffer + kFrameHeader;
    put32(chunk, kColourChunkSize);
    put16(chunk + 4, kColourChunk);
    put16(chunk + 6, 1); // one packet: skip 0, 256 colours
    chunk[8] = 0;
    chunk[9] = 0;
    const KxUBYTE *entry = f->bitmap + kDibHeader;
    for (int i = 0; i < 256; ++i, entry += 4) {
        chunk[10 + 3 * i] = entry[2] >> 2;
        chunk[11 + 3 * i] = entry[1] >> 2;
        chunk[12 + 3 * i] = entry[0] >> 2;
    }
    chunk += kColourChunkSize;
    put32(chunk, flc->work_used + kChunkHeader);
    put16(chunk + 4, kBrunChunk);

    bool ok = fits_in_file(flc, size);
    if (ok && !(ok = write(flc->file, buffer, size))) KX_ERROR(kModule, "Deltafile write error");
    if (ok) flc->written += size;
    release_work(flc);
    return ok;
}

// A later frame against the one before it.  A frame without changes is a
// frame of no chunks.
bool write_delta(KxFLC *flc, const KxFLCFRAME *prev, const KxFLCFRAME *cur) {
    const uint64_t w = static_cast<uint64_t>(flc->width);
    const KxLONG h = flc->height;
    KxLONG first = 0;
    while (first < h && std::memcmp(row_of(prev, h, first), row_of(cur, h, first), w) == 0) ++first;
    if (first == h) {
        KxUBYTE empty[kFrameHeader];
        frame_header(empty, kFrameHeader, 0);
        if (!fits_in_file(flc, kFrameHeader)) return false;
        if (!write(flc->file, empty, kFrameHeader)) {
            KX_ERROR(kModule, "Deltafile write error");
            return false;
        }
        flc->written += kFrameHeader;
        return true;
    }
    KxLONG last = h - 1;
    while (last > first && std::memcmp(row_of(prev, h, last), row_of(cur, h, last), w) == 0) --last;

    KxUBYTE *buffer = work_buffer(flc);
    if (!buffer) return false;
    KxUBYTE *out = buffer + kDeltaPrefix;
    for (KxLONG y = first; y <= last; ++y)
        out = delta_line(row_of(prev, h, y), row_of(cur, h, y), w, out);
    flc->work_used = static_cast<uint64_t>(out - buffer) - kDeltaPrefix;
    const uint64_t size = kDeltaPrefix + flc->work_used;
    frame_header(buffer, size, 1);
    put32(buffer + kFrameHeader, size - kFrameHeader);
    put16(buffer + kFrameHeader + 4, kDeltaChunk);
    put16(buffer + kFrameHeader + 6, static_cast<uint64_t>(first));
    put16(buffer + kFrameHeader + 8, static_cast<uint64_t>(last - first + 1));

    bool ok = fits_in_file(flc, size);
    if (ok && !(ok = write(flc->file, buffer, kDeltaPrefix)))
        KX_ERROR(kModule, "Deltafile write error");
    if (ok) {
        flc->written += kDeltaPrefix;
        if ((ok = write(flc->file, buffer + kDeltaPrefix, flc->work_used)))
            flc->written += flc->work_used;
        else
            KX_ERROR(kModule, "Error writing delta data");
    }
    release_work(flc);
    return ok;
}

// The header image with the current size and frame count, written at the
// file's current position.
bool write_header(KxFLC *flc) {
    std::memset(flc->header, 0, sizeof flc->header);
    put32(flc->header, flc->written);
    put16(flc->header + 4, kFileMagic);
    put16(flc->header + 6, static_cast<uint64_t>(flc->frames));
    put16(flc->header + 8, static_cast<uint64_t>(flc->width));
    put16(flc->header + 10, static_cast<uint64_t>(flc->height));
    put16(flc->header + 12, static_cast<uint64_t>(flc->depth));
    put16(flc->header + 14, 3);
    put32(flc->header + 16, static_cast<uint32_t>(flc->speed));
    return write(flc->file, flc->header, KxFLC_HEADERSIZE);
}

void release_frames(KxFLC *flc) {
    free_frame(&flc->slots[0]);
    free_frame(&flc->slots[1]);
}

} // namespace

namespace kx::flc {

bool size_fits(KxLONG width, KxLONG height) {
    if (width >= 1 && width <= KxFLC_MAXWIDTH && height >= 1 && height <= KxFLC_MAXHEIGHT)
        return true;
    KX_ERROR(kModule, "Cannot write FLC header");
    return false;
}

void release(KxFLC *flc) {
    if (!flc) return;
    release_frames(flc);
    release_work(flc);
    KxFreeMem(flc, sizeof(KxFLC));
}

} // namespace kx::flc

extern "C" KX_PLUGIN_EXPORT KxFLC *KxFLCWriteBegin(KxOBJ file, const char *name, KxLONG width,
                                                   KxLONG height, KxLONG speed) {
    if (!file || !kx::flc::size_fits(width, height)) return nullptr;
    auto *flc = static_cast<KxFLC *>(KxAllocMem(sizeof(KxFLC), KxMEMF_CLEAR));
    if (!flc) {
        KX_ERROR(kModule, "Out of memory");
        return nullptr;
    }
    flc->file = file;
    flc->name = name;
    flc->width = width;
    flc->height = height;
    flc->depth = 8;
    flc->speed = speed;
    flc->work_size = kFirstPrefix + worst_row(static_cast<uint64_t>(width)) * static_cast<uint64_t>(height);
    if (!write_header(flc)) {
        KX_ERROR(kModule, "Cannot write FLC header");
        KxFreeMem(flc, sizeof(KxFLC));
        return nullptr;
    }
    flc->written = KxFLC_HEADERSIZE;
    return flc;
}

extern "C" KX_PLUGIN_EXPORT int KxFLCWriteFrame(KxFLC *flc, KxLONG n, const KxUBYTE *pixels,
                                                const KxUBYTE *palette) {
    if (!flc) return 0;
    // Each frame is coded against the one written just before it: after a
    // failure, or out of order, there is none to code against.
    if (flc->failed || !pixels || !palette || n != flc->frames || n >= KxFLC_MAXFRAMES) {
        KX_ERROR(kModule, "Deltafile write error");
        flc->failed = 1;
        return 0;
    }
    KxFLCFRAME **slot = &flc->slots[n % 2];
    free_frame(slot);
    if (!(*slot = make_frame(flc, pixels, palette))) {
        KX_ERROR(kModule, "Out of memory");
        flc->failed = 1;
        return 0;
    }
    const bool ok = n == 0 ? write_first(flc, *slot) : write_delta(flc, flc->slots[(n + 1) % 2], *slot);
    if (!ok) {
        flc->failed = 1;
        return 0;
    }
    ++flc->frames;
    return 1;
}

extern "C" KX_PLUGIN_EXPORT int KxFLCWriteEnd(KxFLC *flc) {
    if (!flc) return 0;
    release_frames(flc);
    bool ok = KxSendMsg(flc->file, KxFM_SEEK, KxFA_Offset, 0, KxFA_Whence, 0, KxTAG_END) == 0 &&
              write_header(flc) && KxFileCall(flc->file, KxFM_FLUSH, 0) == 0;
    if (!ok) KX_ERROR(kModule, "Error updating FLC header");
    return ok && !flc->failed ? 1 : 0;
}

extern "C" KX_PLUGIN_EXPORT void *KxFLCReadBegin(const char *, KxLONG *, KxLONG *) { return nullptr; }

extern "C" KX_PLUGIN_EXPORT int KxFLCReadFrame(void *, KxLONG, KxUBYTE *) { return 1; }

extern "C" KX_PLUGIN_EXPORT int KxFLCReadEnd(void *) { return 1; }
