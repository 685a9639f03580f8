// An image format plug-in as one row: the catalogue that names the format,
// its file class, its output settings class and their settings window, and
// the output class announced to the class catalogue.  Every format library
// initialises through the same steps in the same order (format_steps), so a
// new format is a row, not another copy of the steps.
#ifndef KXIMAGEFORMAT_H
#define KXIMAGEFORMAT_H

#include "kxdtype.h"
#include "kxfrio.h"
#include "kxplugin.h"

#include <array>

namespace kx::image {

struct Format {
    const char *module;       // the catalogue's module and section
    const char *section;
    KxLOCALESTR *catalogue;   // one entry: the format's name, announced with its output class
    kx::plugin::RegisterFn file;     // the file class, under the image data classes
    kx::plugin::RegisterFn settings; // the output settings class
    kx::plugin::RegisterFn window;   // the settings window
    KxCLID output;            // what the catalogue lists as an output format
    int refused;              // a refused settings class or window ends initialisation with this
    int freed;                // KxLibraryFree's answer
};

using FormatSteps = std::array<kx::plugin::Step, 6>;

// A refused file class ends initialisation with 0; the settings class and its
// window end it with the row's own answer; without the class catalogue the
// library is done (1) before anything is announced.
constexpr FormatSteps format_steps(const Format &f) {
    using namespace kx::plugin;
    return {probe_register(KxIMAGEDATA_CLID, f.file, 0),
            probe_register(KxOUTPUT_CLID, f.settings, f.refused),
            probe_register(KxSETTINGSWINDOWS_CLID, f.window, f.refused),
            require(KxCLASSCATALOGUE_CLID),
            open_catalogue(),
            announce(KxCLASSCATALOGUE_CLID, KxCCM_ADDOUTPUTFORMAT, value(f.output), value(0),
                     text(0))};
}

// The library of a format row: its catalogue and its steps.
class FormatLibrary {
  public:
    constexpr explicit FormatLibrary(const Format &f)
        : format_(f), library_(f.module, f.section, f.catalogue, 1), steps_(format_steps(f)) {}
    int init(KxAPP *app) { return library_.init(app, steps_); }
    int free(KxAPP *app) { return library_.free(app, format_.freed); }

  private:
    const Format &format_;
    kx::plugin::Library library_;
    FormatSteps steps_;
};

} // namespace kx::image

#endif
