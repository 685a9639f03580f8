// The pictures that several effect models share.
#ifndef KXFXICONS_H
#define KXFXICONS_H

namespace kx::fx {

// A framed window, light above and grey below (blur, dithering).
extern const char *const window_icon[];

} // namespace kx::fx

#endif
