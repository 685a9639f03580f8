// The host of the render effects, as the renderer drives them, for imgtool,
// the tests and the benchmark: an object system with the image, output and
// rendering libraries' classes; images as raw images (558) whose layers
// hold doubles; an effect created with its settings, given a render context
// and a progress object, sent one render message and deleted.
#ifndef FXHOST_H
#define FXHOST_H

#include "kxmatrix.h"
#include "kxoops.h"

#include <string>
#include <vector>

namespace fxhost {

// Starts the object system with the libraries' classes, then more's (when
// given); with a plug-in folder, loads its plug-ins.  False when any of it
// fails.
bool start(KxAPP *app, const char *plugins = nullptr, int (*more)(KxAPP *app) = nullptr);
void stop(KxAPP *app);

// A raw image of width x height (no layers), or null.
KxOBJ make_image(KxLONG width, KxLONG height);

// Adds a layer of doubles named name (a channel class's name, such as
// "Color", makes a layer of that channel, any other a layer of its own) and
// selects it.  False when the image has no room for it (a layer of that
// name exists, no size, short memory).
bool add_layer(KxOBJ image, const char *name, int components);

// The rows of a layer: components doubles per pixel, width per row.
bool set_layer(KxOBJ image, const char *name, int components, const std::vector<double> &values);
bool get_layer(KxOBJ image, const char *name, int components, std::vector<double> *values);

// The error database's text for an error number, the file name put in for
// its %s and its line breaks (each with the blank that indents the next
// line) made one blank: a line for the user.  With no text, "error N".
std::string error_text(KxULONG number, const char *name);
// Why loading file failed, from the loader list's error: "cannot load FILE:
// the reason" (the error's text, without a closing name of the file).
std::string load_failure(const char *file, KxULONG error);

// Loads a picture file through the image loader list into a new layer of
// the image (its components, or the first alone for a channel of one
// component; its values v / 255); creates the image at the picture's size
// when *image is null.  False, with the reason in *why,
// when the file cannot be loaded or its size is not the image's.
bool load_layer(KxOBJ *image, const char *name, const char *file, std::string *why);

// Writes a layer as a P6 picture (a layer of one component as grey).
bool save_layer(KxOBJ image, const char *name, const char *file, std::string *why);

// Runs an effect of class id created with tags on the image: 1 done, 0
// failed (the effect has reported why), -1 when the effect could not be
// created.  With progress, a progress object (247) is handed to it.
int run(KxCLID id, const KxTAG *tags, KxOBJ image, bool progress = true);

// What else the renderer hands an effect: the matrix of the render
// message, render tags besides the progress object, the render context's
// pixel aspect, and the names of the rendering's channels (sent as 709002
// before the rendering when there are any).
struct Inputs {
    const KxMATRIX *matrix = nullptr;
    std::vector<KxTAG> tags;
    bool has_aspect = false;
    double aspect = 1.0;
    std::vector<std::string> channels;
};
int run(KxCLID id, const KxTAG *tags, KxOBJ image, const Inputs &inputs, bool progress = true);
// The same with an effect made elsewhere (by an effect model), which stays
// the caller's: 1 done, 0 failed.
int run_effect(KxOBJ effect, KxOBJ image, const Inputs &inputs, bool progress = true);

} // namespace fxhost

#endif
