// Inside the kernel: path helpers of the configuration module that the file
// class shares.
#ifndef KXCONFIG_INT_H
#define KXCONFIG_INT_H

namespace kx {

// Turns every backslash of text into '/', in place; null is left alone.
void convert_slashes(char *text);

} // namespace kx

#endif
