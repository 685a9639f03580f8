// The field evaluator's property window, qxfieldev (1725), a property
// window (167): the channel in a channel-value gadget, the four motion
// vectors in vector gadgets, all in the base's content area.
#include "kxfieldev.h"
#include "kxgad.h"
#include "kxgadget.h"
#include "kxobj.h"
#include "kxpacker.h"
#include "kxproprows.h"
#include "kxtypids.h"
#include "kxwindow.h"

namespace {

using namespace kx::plugin::propwin;

// Describes the evaluator's property window as constant tables and registers the class built on
// them. The texts feed the tag lists, the tag lists configure the gadgets, and each row joins one
// gadget to its message and to the model attributes it shows. The row table and the refresh list
// then go into one window description, which supplies the class's dispatcher. Registration needs
// the base class to be there first and finally pairs the window class with the evaluator's.
enum {
    kDescription, kChannel, kChannelTip, kVelocity, kVelocityTip, kAcceleration,
    kAccelerationTip, kSpin, kSpinTip, kAngular, kAngularTip, kTextCount
};
// Entries are found by position through the enum, so both must keep the same order: kVelocity is
// 3, and entry 3 is Velocity. The array takes its size from its entries, so the compiler does not
// check it against kTextCount.
KxLOCALESTR texts[] = {
    {"ClassDescription", "Field evaluator", 0},
    {"Channel", "Channel", 0},
    {"ChannelTip", "Channel to be evaluated", 0},
    {"Velocity", "Velocity", 0},
    {"VelocityTip", "Velocity m/s", 0},
    {"Acceleration", "Acceleration", 0},
    {"AccelerationTip", "Current acceleration m/s2", 0},
    {"Spin", "Spin", 0},
    {"SpinTip", "Angular velocity in current angle units", 0},
    {"AngularAcceleration", "Angular Acceleration", 0},
    {"AngularAccelerationTip", "Angular acceleration in current angle units", 0},
};
kx::ClassRegistration registration("kxfieldev", "qxfieldev", texts, kTextCount);

const RowTag channel_tags[] = {parent(KxWGA_Parent), text(KxGDA_Label, kChannel),
                               text(KxGDA_Help, kChannelTip), word(KxCVGA_Type, KxTID_VECTOR),
                               layout(KxCVGA_Layout), word(KxCVGA_Kind, 4)};
// A vector gadget: label, help, the base's value, angles or not.
template <int Label, int Help, KxTAGDATA Angles>
constexpr RowTag vector_tags[] = {parent(KxWGA_Parent), text(KxGDA_Label, Label),
                                  text(KxGDA_Help, Help), base_value(KxVEA_Units),
                                  word(KxVEA_Angles, Angles)};

// Fills in what the vector rows share. The first two zeros after attr stand where the channel row
// names its class and channel attributes; a vector row has just the one attribute.
constexpr Row vector_row(std::span<const RowTag> tags, KxULONG message, KxULONG attr, int rank) {
    return {KxVECTORGADGET_CLID, tags, Place::Content, KxPKF_FILLWIDTH, KxPK_ALIGN, -1, message,
            Kind::Vector, attr, 0, 0, 0, rank};
}

// The last number does not follow the listing order; it equals the row's message less
// KxFEGM_CHANNEL. Velocity, listed second, has 1725003 - 1725000 = 3.
const Row rows[] = {
    {KxCHANNELVALUEGADGET_CLID, channel_tags, Place::Content, 0, KxPK_ALIGN, -1, KxFEGM_CHANNEL,
     Kind::Channel, KxFEA_Value, KxFEA_FieldClid, KxFEA_Channel, 0, 0},
    vector_row(vector_tags<kVelocity, kVelocityTip, 0>, KxFEGM_VELOCITY, KxFEA_Velocity, 3),
    vector_row(vector_tags<kSpin, kSpinTip, 1>, KxFEGM_SPIN, KxFEA_Spin, 4),
    vector_row(vector_tags<kAcceleration, kAccelerationTip, 0>, KxFEGM_ACCELERATION,
               KxFEA_Acceleration, 1),
    vector_row(vector_tags<kAngular, kAngularTip, 1>, KxFEGM_ANGULARACCELERATION,
               KxFEA_AngularAcceleration, 2),
};
const RowTable table{rows, &registration, false};

// Holds each attribute that rows names, plus time and placement, from which the motion vectors
// derive. A new row's attributes belong here too.
const KxULONG refresh_tags[] = {0,
                                KxOBM_TIME,
                                KxPRM_PLACEMENT,
                                KxFEA_Value,
                                KxFEA_FieldClid,
                                KxFEA_Acceleration,
                                KxFEA_Velocity,
                                KxFEA_Spin,
                                KxFEA_AngularAcceleration,
                                KxFEA_Channel};

// The table is a template argument, so it must keep static storage. C++20 requires the named
// fields in their declared order.
const WindowClass window = row_window<table>({.module = "qxfieldev",
                                                  .refresh_tags = refresh_tags,
                                                  .registration = &registration,
                                                  .reads_layout = true,
                                                  .model_to_base = true,
                                                  .answers_model = true,
                                                  .forgets_on_unref = true});

// The window base must be there already: the plug-in does not make it.
int base_present(KxAPP *) { return KxClassFind(KxPROPWINDOW_CLID) ? 1 : 0; }

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterFieldEvaluatorGadgetClass(KxAPP *app) {
    return registration.define(
        app, {base_present}, {},
        [](KxLOCALESTR *) {
            // The instance data is the shared RowWindow alone; this class adds no state of its
            // own.
            return KxClassCreate(KxPROPWINDOW_CLID, KxFIELDEVGADGET_CLID, dispatch_of<window>,
                                 sizeof(RowWindow), KxRCA_Name, "qxfieldev", KxRCA_Organization,
                                 "Tarnwell", KxRCA_Library, "kxfieldev", KxRCA_Description,
                                 registration.text(kDescription), KxTAG_END);
        },
        [](KxCLASS *) { announce(KxFIELDEVGADGET_CLID, KxFIELDEV_CLID); });
}
