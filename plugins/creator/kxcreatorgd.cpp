// The creator's property window, kxcreatorgd (1348), a property panel
// (653): the Active box and the parent level in the window's packer, then
// the interval, life time, velocity and spin, each a channel-value gadget
// in a frame of its own.
#include "kxcreator.h"
#include "kxgad.h"
#include "kxgadget.h"
#include "kxobj.h"
#include "kxproprows.h"
#include "kxtypids.h"
#include "kxwindow.h"

namespace {

using namespace kx::plugin::propwin;

// Each enumerator is an index into texts, so the two must keep the same order: kActive is 4 and
// picks the entry "Active", kParentTip is 11 and picks the last. kTextCount, standing last, comes
// out as 12, the number of entries handed to the registration.
enum {
    kSpeedTip, kSpeedFrame, kLifeTip, kLifeFrame, kActive, kActiveTip, kVelocityTip,
    kVelocityFrame, kSpinTip, kSpinFrame, kParent, kParentTip, kTextCount
};
// An entry added or moved here needs its enumerator moved to the same position, or labels and tips
// land on the wrong gadgets without any compile error.
KxLOCALESTR texts[] = {
    {"CreationSpeedTip", "Time between subsequent creations in current time system units", 0},
    {"CreationSpeedFrame", "Creation Interval", 0},
    {"LifeTimeTip", "Life time of created objects in current time system units", 0},
    {"LifeTimeFrame", "Life time", 0},
    {"Active", "Active", 0},
    {"ActiveTip", "Enable/Disable creation", 0},
    {"VelocityTip", "Velocity for the objects to be created (in creator's space)", 0},
    {"VelocityFrame", "Velocity", 0},
    {"SpinTip", "Spin for the objects to be created (in creator's space)", 0},
    {"SpinFrame", "Spin", 0},
    {"Parent", "Parent Level", 0},
    {"ParentTip",
     "Specify how many steps higher in the hierarchy the created objects are inserted (number "
     "of levels above the creator object)",
     0},
};
// The one registration object is used by the row table, the window class and the registering
// function alike, so the text indices in the rows are all indices into the texts given here.
kx::ClassRegistration registration("kxcreator", "kxcreatorgd", texts, kTextCount);

const RowTag box_tags[] = {parent(KxWGA_Parent), text(KxGDA_Label, kActive),
                           text(KxGDA_Help, kActiveTip)};
// The slider runs from 0 to 10. The creator takes a negative level as 0, so the minimum leaves out
// no distinct setting, while a level above 10 set by other means lies outside the slider's range.
const RowTag level_tags[] = {parent(KxWGA_Parent), text(KxGDA_Label, kParent),
                             text(KxGDA_Help, kParentTip), word(KxISA_Maximum, 10),
                             word(KxISA_Minimum, 0)};
// Interval and life time are single floats with five digits and differ only in their tip; the
// vector gadgets further down give no digits and use kind 4 in place of 3.
const RowTag speed_tags[] = {word(KxCVGA_Type, KxTID_FLOAT), word(KxCVGA_Digits, 5),
                             layout(KxCVGA_Layout), parent(KxWGA_Parent),
                             text(KxCVGA_Tip, kSpeedTip), word(KxCVGA_Kind, 3)};
const RowTag life_tags[] = {word(KxCVGA_Type, KxTID_FLOAT), word(KxCVGA_Digits, 5),
                            layout(KxCVGA_Layout), parent(KxWGA_Parent),
                            text(KxCVGA_Tip, kLifeTip), word(KxCVGA_Kind, 3)};
const RowTag velocity_tags[] = {word(KxCVGA_Type, KxTID_VECTOR), layout(KxCVGA_Layout),
                                parent(KxWGA_Parent), text(KxCVGA_Tip, kVelocityTip),
                                word(KxCVGA_Kind, 4)};
const RowTag spin_tags[] = {word(KxCVGA_Type, KxTID_VECTOR), layout(KxCVGA_Layout),
                            parent(KxWGA_Parent), text(KxCVGA_Tip, kSpinTip),
                            word(KxCVGA_Kind, 4)};

// A Channel row ties one gadget to three creator attributes: the value, the channel class and the
// channel name. An Int row has one attribute, leaves the other two 0 and names the gadget's own
// value attribute instead. Packer rows have no frame title, hence -1. The last numbers run 4, 5,
// 0, 1, 2, 3, so they do not follow the order of the rows; keep them distinct when adding one.
const Row rows[] = {
    {KxCHECKBOX_CLID, box_tags, Place::Packer, 0, KxPK_ALIGN, -1, KxCRGM_ACTIVE, Kind::Int,
     KxCRA_Active, 0, 0, KxCBA_Value, 4},
    {KxINTSLIDER_CLID, level_tags, Place::Packer, 0, KxPK_ALIGN, -1, KxCRGM_LEVEL, Kind::Int,
     KxCRA_Level, 0, 0, KxISA_Value, 5},
    {KxCHANNELVALUEGADGET_CLID, speed_tags, Place::Frame, KxPKF_FILLWIDTH, KxPK_ALIGN, kSpeedFrame,
     KxCRGM_SPEED, Kind::Channel, KxCRA_Speed, KxCRA_SpeedClid, KxCRA_SpeedChannel, 0, 0},
    {KxCHANNELVALUEGADGET_CLID, life_tags, Place::Frame, KxPKF_FILLWIDTH, KxPK_ALIGN, kLifeFrame,
     KxCRGM_LIFETIME, Kind::Channel, KxCRA_LifeTime, KxCRA_LifeTimeClid, KxCRA_LifeTimeChannel,
     0, 1},
    {KxCHANNELVALUEGADGET_CLID, velocity_tags, Place::Frame, KxPKF_FILLWIDTH, KxPK_ALIGN,
     kVelocityFrame, KxCRGM_VELOCITY, Kind::Channel, KxCRA_Velocity, KxCRA_VelocityClid,
     KxCRA_VelocityChannel, 0, 2},
    {KxCHANNELVALUEGADGET_CLID, spin_tags, Place::Frame, KxPKF_FILLWIDTH, KxPK_ALIGN, kSpinFrame,
     KxCRGM_SPIN, Kind::Channel, KxCRA_Spin, KxCRA_SpinClid, KxCRA_SpinChannel, 0, 3},
};
// The table is a template argument of row_window below, so it has to stay an object at namespace
// scope and cannot become a local one.
const RowTable table{rows, &registration, true};

// The list holds all fourteen creator attributes the rows use: two from the Int rows and three
// from each of the four Channel rows. A new row's attributes belong here too. The 0 stands at the
// front, not at the end as a terminator.
const KxULONG refresh_tags[] = {0,
                                KxPRM_PLACEMENT,
                                KxCRA_Speed,
                                KxCRA_LifeTime,
                                KxCRA_Active,
                                KxCRA_Velocity,
                                KxCRA_Spin,
                                KxCRA_Level,
                                KxCRA_SpeedClid,
                                KxCRA_VelocityClid,
                                KxCRA_SpinClid,
                                KxCRA_LifeTimeClid,
                                KxCRA_SpeedChannel,
                                KxCRA_LifeTimeChannel,
                                KxCRA_VelocityChannel,
                                KxCRA_SpinChannel};

const WindowClass window = row_window<table>({.module = "kxcreatorgd",
                                                  .refresh_tags = refresh_tags,
                                                  .registration = &registration,
                                                  .reads_layout = true,
                                                  .model_to_base = true,
                                                  .answers_model = true,
                                                  .forgets_on_unref = true});

// The window base must be there already: the plug-in does not make it.
int base_present(KxAPP *) { return KxClassFind(KxPROPPANEL_CLID) ? 1 : 0; }

} // namespace

// The window and frame classes are registered as prerequisites, but the panel base is only looked
// up: base_present has the signature of a registering function and yields 0 when the class is not
// found. Once the class is made, it is announced together with the creator's class number, which
// pairs the window with the object it edits.
extern "C" KX_PLUGIN_EXPORT int KxRegisterCreatorGadgetClass(KxAPP *app) {
    return registration.define(
        app, {KxRegisterWindowClass, KxRegisterFrameClass, base_present}, {},
        [](KxLOCALESTR *) {
            // The instance size is that of RowWindow, the state belonging to the row window's
            // dispatcher, so the two must be changed together. The text argument goes unused
            // because the rows reach their texts by index.
            return KxClassCreate(KxPROPPANEL_CLID, KxCREATORGADGET_CLID, dispatch_of<window>,
                                 sizeof(RowWindow), KxTAG_END);
        },
        [](KxCLASS *) { announce(KxCREATORGADGET_CLID, KxCREATOR_CLID); });
}
