// The camera-track plug-ins in the conformance test: an exporter writes the
// file it is made for, an RZ3 importer reads one, the options models take
// their scale and the editors a widget parent.
#include "conformance_table.h"
#include "kxcode.h"
#include "kxmatchmover.h"
#include "kxrz3.h"

#include <fstream>

namespace {

KxFLOAT scale = 2.5;

int write_track(KxAPP *) {
    std::ofstream("instance.rz3") << "Camera\n";
    return 1;
}

const kxtest::PluginClasses matchmover("kxmatchmover", {
    {KxREALVIZ_CLID, {{KxIEA_Name, kx::word("instance.ms")}, {KxIEA_Direction, 0}}},
    {KxREALVIZMODEL_CLID, {{KxRVMA_Scale, kx::word(&scale)}}},
    {KxREALVIZGADGET_CLID, {}, true},
});

const kxtest::PluginClasses rz3("kxrz3", {
    {KxRZ3_CLID, {{KxIEA_Name, kx::word("instance.rz3")}, {KxIEA_Direction, KxIE_READ}}, false,
     write_track},
    {KxRZ3MODEL_CLID, {{KxRZMA_Scale, kx::word(&scale)}}},
    {KxRZ3GADGET_CLID, {}, true},
});

} // namespace
