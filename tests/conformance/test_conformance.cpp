// The class contract (kxroot.h), checked for every class of the tree: each
// root message sent to the class record and to a fresh instance, the class
// registered again in a second object system (RootMessages), and
// registration, creation and copy with each of their allocations failing in
// turn (ShortMemory).  Run under the
// sanitizer build, a dispatcher that takes a class record for an instance, or
// frees what it does not own, ends the case.
//
// A new class of the kernel or a stand-in adds one line to kClasses.  The
// plug-ins of the plug-in list are each loaded into a full host, and every
// class one of them registers gets the same messages (PluginConformance);
// what a plug-in's classes need sits in its test folder's conformance.cpp.
#include "alloc_failure.h"
#include "conformance_table.h"
#include "kxerrdb.h"
#include "kxsupp.h"
#include "kxcode.h"
#include "kxlayer.h"
#include "kxwin.h"
#include "kxobj.h"
#include "kxraytr.h"
#include "kxfile.h"
#include "kxdc.h"
#include "kxdtype.h"
#include "kxfrio.h"
#include "kxgad.h"
#include "kxia.h"
#include "kxiagad.h"
#include "kxgadget.h"
#include "kxiff.h"
#include "kxoops.h"
#include "kxwid.h"
#include "kxwidget.h"
#include "kxwindow.h"
#include "test_support.h"
#include "uxthr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using Register = std::function<int(KxAPP *)>;

// Loads the plug-in libraries in order, as the launcher's plug-in folder scan
// would; registered when the last one's classes are there.
Register plugins(std::vector<std::string> files) {
    return [files](KxAPP *app) {
        for (const std::string &f : files)
            if (!KxLibraryOpen(app, f.c_str(), 0, nullptr)) return 0;
        return 1;
    };
}
// One registration after the other (a plug-in's classes after the kernel
// classes they extend).
Register both(Register first, Register then) {
    return [first, then](KxAPP *app) { return first(app) && then(app) ? 1 : 0; };
}

std::string fixture(const char *dir, const char *name) {
    return std::string(dir) + "/lib" + name + ".so";
}

KxULONG iff_form = KxIFF_FORM;
const char *const kChoices[] = {"one", "two", nullptr};
const KxCLID kPhases[] = {745, 0};

// The plug-ins of the plug-in list.
const char *const kPlugins[] = {
#include "kxpluginlist.inc"
};
// A plug-in built outside the tree, named by KX_CONFORMANCE_PLUGIN (its
// library file, lib<name>.so): the test of the plug-in recipe loads it.
std::string &extra_file() {
    static std::string file = std::getenv("KX_CONFORMANCE_PLUGIN")
                                  ? std::getenv("KX_CONFORMANCE_PLUGIN")
                                  : "";
    return file;
}
std::vector<std::string> extra_plugins() {
    const std::string &f = extra_file();
    const size_t slash = f.rfind('/') + 1;
    if (f.size() <= slash + 6 || f.compare(slash, 3, "lib") != 0 ||
        f.compare(f.size() - 3, 3, ".so") != 0)
        return {};
    return {f.substr(slash + 3, f.size() - slash - 6)};
}
std::string plugin_file(const std::string &name) {
    const std::vector<std::string> extra = extra_plugins();
    if (!extra.empty() && extra.front() == name) return extra_file();
    return std::string(KX_PLUGIN_DIR "/lib") + name + ".so";
}

// The full host: every companion library's set-up, as the host runs them
// before it loads the plug-ins.
int full_host(KxAPP *app) {
    return KxDtSetup(app) && KxFrioSetup(app) && KxObjSetup(app) && KxCodeSetup(app) &&
           KxLayerSetup(app) && KxRaytrSetup(app) && KxGadSetup(app) && KxIaSetup(app) &&
           KxIaGadSetup(app) && KxWinSetup(app);
}
KxVECTOR a_vector = {1, 2, 3};
KxFLOAT a_double = 2.5;
KxCOLOR a_colour = {0.25, 0.5, 0.75, 0};
const KxFLOAT two_points[] = {0, 0, 0, 1, 1, 2, 0, 1};
// A descriptor whose name an attribute object copies.
const KxTAGNAME width = {"Width", 4242, KxTID_INTEGER, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 0, 0};

template <class T> KxTAGDATA w(T v) { return kx::word(v); }

struct ClassCase {
    const char *name;
    KxCLID id;
    Register reg;
    // The creation tags of a fresh instance, when it needs any.
    std::vector<KxTAG> create = {};
    // A fresh instance is a child of a widget (KxWGA_Parent), which the
    // test makes after the registration.
    bool child = false;
};

// Every class of the tree, once: its name, its id, how it is registered and
// what a fresh instance needs.
const ClassCase kClasses[] = {
    // kernel
    {"kxroot", KxROOT_CLID, KxRegisterRootClass},
    {"kxfile", KxFILE_CLID, KxRegisterFileClass,
     {{KxFA_Name, w("instance.dat")}, {KxFA_Mode, w("w+b")}}},
    {"kxiff", KxIFF_CLID, KxRegisterIFFClass,
     {{KxFA_Name, w("instance.iff")}, {KxFA_Mode, w("w+b")}, {KxIFFA_Id, w(&iff_form)}}},
    {"kxerrdb", KxERRDB_CLID, KxRegisterErrorDatabaseClass},
    {"kxcolor", KxCOLOR_CLID, KxRegisterColorClass},
    {"kxmodel", KxMODEL_CLID, KxRegisterModelClass},
    {"kxattrib", KxATTRIB_CLID, KxRegisterAttributeClass,
     {{KxATA_Descriptor, w(&width)}, {KxATA_Value, 5}}},
    {"kxprglng", KxPRGLNG_CLID, KxRegisterPrgLngClass, {{KxPLA_CurrentPath, w("Next.Name")}}},
    {"kxwidget", KxWIDGET_CLID, KxRegisterWidgetClass},
    {"kxgmanager", KxGMANAGER_CLID, KxRegisterGmanagerClass},
    {"kxpacker", KxPACKER_CLID, KxRegisterPackerClass},
    {"kxrowcol", KxROWCOL_CLID, KxRegisterRowColClass},
    {"kxplacer", KxPLACER_CLID, KxRegisterPlacerClass},
    {"kxgadget", KxGADGET_CLID, KxRegisterGadgetClass},
    {"kxspgadget", KxSPGADGET_CLID, KxRegisterSPGadgetClass},
    {"kxdc", KxDC_CLID, KxRegisterDrawContextClass},
    {"kxcanvas", KxCANVAS_CLID, KxRegisterCanvasClass},
    {"kxmx", KxMX_CLID, KxRegisterMxClass},
    {"kxeasymx", KxEASYMX_CLID, both(KxRegisterOSGadgetClass, KxRegisterEasyMxClass),
     {{KxCHA_Labels, w(kChoices)}, {KxGDA_Label, w("title")}}},
    {"kxseparg", KxSEPARATOR_CLID, KxRegisterSeparatorGadgetClass},
    {"kxmxbutto", KxMXBUTTON_CLID, KxRegisterMxButtonClass, {{KxCHA_Labels, w(kChoices)}}},
    {"kxcompas", KxCOMPASS_CLID, KxRegisterCompassClass},
    // libkxsystem
    {"kxtask", KxTASK_CLID, KxRegisterTaskClass},
    {"kxsemaphore", KxSEMAPHORE_CLID, KxRegisterSemaphoreClass},
    {"kxcursor", KxCURSOR_CLID, KxRegisterCursorClass},
    {"kxmsgport", KxMSGPORT_CLID, KxRegisterMsgPortClass},
    {"kxtimer", KxTIMER_CLID, KxRegisterTimerClass},
    {"kxicon", KxICON_CLID, KxRegisterIconClass, {{KxIMA_Name, w("icon.xpm")}}},
    // libkxsupp
    {"kxmpool", KxMPOOL_CLID, KxRegisterMPoolClass, {{KxMPA_ElementSize, 16}}},
    {"kxrememb", KxREMEMBER_CLID, KxRegisterRememberClass},
    // libkxwid
    {"kxtarnwell", KxTARNWELL_CLID, KxRegisterTarnwellClass},
    {"kxwindow", KxWINDOW_CLID, KxRegisterWindowClass},
    {"kxwidtwin", KxWIDTWIN_CLID, KxRegisterWindowClass},
    {"kxwiddc", KxWIDDC_CLID, KxRegisterWindowClass},
    {"kxframe", KxFRAME_CLID, KxRegisterFrameClass},
    {"kxsplitter", KxSPLITTER_CLID, KxRegisterSplitterClass},
    {"kxosgadget", KxOSGADGET_CLID, KxRegisterOSGadgetClass},
    {"kxlabel", KxLABEL_CLID, KxRegisterOSGadgetClass,
     {{KxGDA_Label, w("label")}, {KxLBA_Text, w("body")}, {KxLBA_Lines, 5}}},
    {"kxmenu", KxMENU_CLID, KxRegisterOSGadgetClass},
    {"kxfont", KxFONT_CLID, KxRegisterOSGadgetClass},
    {"kxfontgadget", KxFONTGADGET_CLID, KxRegisterFontGadgetClass},
    // libkxdtype
    {"KxImageData", KxIMAGEDATA_CLID, KxRegisterImageDataClass},
    {"KxDtFile", KxDTFILE_CLID, KxRegisterDtFileClass,
     {{KxDFA_Name, w("instance.img")}, {KxDFA_Mode, 1}}},
    {"KxDtAnimation", KxDTANIMATION_CLID, KxRegisterDtAnimationClass,
     {{KxDFA_Name, w("instance.anim")}, {KxDFA_Mode, 1}}},
    {"kximgldr", KxIMAGELOADER_CLID, KxRegisterImageLoaderClass},
    {"kxclasscatalogue", KxCLASSCATALOGUE_CLID, KxRegisterClassCatalogueClass},
    {"kxsettingswindows", KxSETTINGSWINDOWS_CLID, KxRegisterSettingsWindowsClass},
    {"KxRawImage", KxRAWIMAGE_CLID, KxRegisterRawImageClass,
     {{KxIDA_Width, 2}, {KxIDA_Height, 2}, {KxRIA_Layers, 1}}},
    // libkxfrio
    {"KxChannel", KxCHANNEL_CLID, KxRegisterChannelClass},
    {"Color", KxCOLORCHANNEL_CLID, KxRegisterColorChannelClass},
    {"Alpha", KxALPHACHANNEL_CLID, KxRegisterAlphaChannelClass},
    {"Depth", KxZCHANNEL_CLID, KxRegisterZChannelClass},
    {"Float", KxFLOATCHANNEL_CLID, KxRegisterFloatChannelClass},
    {"Illumination", KxILMCHANNEL_CLID, KxRegisterIlmChannelClass},
    {"Transparency", KxTRANSPARENCYCHANNEL_CLID, KxRegisterTransparencyChannelClass},
    {"Reflection", KxREFLECTIONCHANNEL_CLID, KxRegisterReflectionChannelClass},
    {"OpticalThickness", KxOPTHICKCHANNEL_CLID, KxRegisterOpThickChannelClass},
    {"Normal", KxNORMALCHANNEL_CLID, KxRegisterNormalChannelClass},
    {"Ray", KxRAYCHANNEL_CLID, KxRegisterRayChannelClass},
    {"RN", KxRNCHANNEL_CLID, KxRegisterRNChannelClass},
    {"ReflectedRay", KxREFLRAYCHANNEL_CLID, KxRegisterReflRayChannelClass},
    {"Turbidity", KxTURBIDITYCHANNEL_CLID, KxRegisterTurbidityChannelClass},
    {"Bump", KxBUMPCHANNEL_CLID, KxRegisterBumpChannelClass},
    {"Position", KxASCCHANNEL_CLID, KxRegisterASCChannelClass},
    {"Fade", KxFADECHANNEL_CLID, KxRegisterFadeChannelClass},
    {"KxOutput", KxOUTPUT_CLID, KxRegisterOutputClass,
     {{KxOA_FileName, w("instance.img")}, {KxOA_Width, 2}, {KxOA_Height, 2}}},
    {"KxAnimOutputSettings", KxANIMOUTPUT_CLID, KxRegisterAnimOutputSettingsClass},
    {"KxRawImageSettings", KxRAWIMAGESETTINGS_CLID, KxRegisterRawImageSettingsClass},
    // libkxobj: the scene object recorders
    {"KxObject", KxOBJECT_CLID, KxRegisterObjectClass,
     {{KxTYPEDTAG('V', 1), w(&a_vector)}, {KxTYPEDTAG('S', 2), w("text")}}},
    {"KxPrimitive", KxPRIMITIVE_CLID, KxRegisterPrimitiveClass,
     {{KxPRA_Flags, 8}, {KxTYPEDTAG('C', KxPRA_Color), w(&a_colour)}}},
    {"kxupdateregistry", KxUPDATEREGISTRY_CLID, KxRegisterUpdateRegistryClass},
    {"kxpluginregistry", KxPLUGINREGISTRY_CLID, KxRegisterPluginRegistryClass},
    {"KxLevel", KxLEVEL_CLID, KxRegisterLevelClass, {{KxLVA_Kind, 1}}},
    {"kxmatprim", KxMATPRIM_CLID, KxRegisterMatPrimClass, {{KxMPA_MaterialText, w("m")}}},
    {"kxattrprim", KxATTRPRIM_CLID, KxRegisterAttrPrimClass, {{KxAPA_Value, 0}}},
    {"kxpolygon", KxPOLYGON_CLID, KxRegisterPolygonClass,
     {{KxPGA_Points, w(two_points)}, {KxPGA_Count, 2}}},
    {"kxspline", KxSPLINE_CLID, KxRegisterSceneShapeClasses,
     {{KxSPA_Points, w(two_points)}, {KxSPA_CountU, 2}, {KxSPA_CountV, 1}, {KxSPA_OrderU, 2}}},
    {"kxtriset", KxTRISET_CLID, KxRegisterSceneShapeClasses,
     {{KxTSA_Vertices, w(two_points)}, {KxTSA_VertexCount, 2}}},
    {"kxrectangle", KxRECTANGLE_CLID, KxRegisterSceneShapeClasses, {{151501, w(&a_vector)}}},
    {"kxcube", KxCUBE_CLID, KxRegisterSceneShapeClasses},
    {"kxcutpyramid", KxCUTPYRAMID_CLID, KxRegisterSceneShapeClasses},
    {"kxellipse", KxELLIPSE_CLID, KxRegisterSceneShapeClasses},
    {"kxcylinder", KxCYLINDER_CLID, KxRegisterSceneShapeClasses, {{KxQDA_KeepAngles, 1}}},
    {"kxcone", KxCONE_CLID, KxRegisterSceneShapeClasses},
    {"kxcutcone", KxCUTCONE_CLID, KxRegisterSceneShapeClasses},
    {"kxhyperbol", KxHYPERBOL_CLID, KxRegisterSceneShapeClasses},
    {"kxellipseg", KxELLIPSEG_CLID, KxRegisterSceneShapeClasses},
    {"kxoffset", KxOFFSET_CLID, KxRegisterSceneShapeClasses},
    {"kxwraplevel", KxWRAPLEVEL_CLID, KxRegisterSceneShapeClasses},
    {"kxaltrectangle", KxALTRECTANGLE_CLID, KxRegisterSceneShapeClasses},
    {"kxaltcylinder", KxALTCYLINDER_CLID, KxRegisterSceneShapeClasses},
    {"kxaltellipse", KxALTELLIPSE_CLID, KxRegisterSceneShapeClasses},
    {"kxaltcoord", KxALTCOORD_CLID, KxRegisterSceneShapeClasses},
    {"kxpolyhedron", KxPOLYHEDRON_CLID, KxRegisterPolyhedronClass, {{KxPHA_Apex, w(&a_vector)}}},
    {"kxpolymid", KxPOLYMID_CLID, KxRegisterPolymidClass, {{KxPMA_Apex, w(&a_vector)}}},
    {"KxCurve", KxCURVE_CLID, KxRegisterCurveClass,
     {{KxCVA_Count, 2}, {KxCVA_Order, 2}, {KxCVA_Points, w(two_points)}}},
    {"KxOutline", KxOUTLINE_CLID, KxRegisterOutlineClass, {{KxOLA_Text, w("Ab")}}},
    {"kxoutlinekinds", KxOUTLINEKINDS_CLID, KxRegisterOutlineKindsClass},
    {"kxpoint", KxPOINT_CLID, KxRegisterPointClass,
     {{KxPTA_Position, w(&a_vector)}, {KxPTA_Size, w(&a_double)}}},
    {"kxcamera", KxCAMERA_CLID, KxRegisterCameraClass, {{KxCMA_Fov, w(&a_double)}}},
    {"kximageseq", KxIMAGESEQ_CLID, KxRegisterImageSequenceClass,
     {{KxIMA_Pattern, w("a.%04d.tif")}, {KxIMA_Frame, 3}}},
    {"KxMaterial", KxMATERIAL_CLID, KxRegisterMaterialClasses, {{KxRA_Name, w("m")}}},
    {"KxMatNode", KxMATNODE_CLID, KxRegisterMaterialClasses, {{KxMNA_Phase, 489}}},
    {"kxconstnode", KxCONSTNODE_CLID, KxRegisterMaterialClasses,
     {{KxMNA_Channel, KxFLOATCHANNEL_CLID}, {KxCNA_Value, w(&a_double)}}},
    {"kxtexturenode", KxTEXTURENODE_CLID, KxRegisterMaterialClasses, {{586508, w("%04d.rgb")}}},
    {"kxbumpnode", KxBUMPNODE_CLID, KxRegisterMaterialClasses, {{367504, w(&a_double)}}},
    {"kxilmnode", KxILMNODE_CLID, KxRegisterMaterialClasses, {{KxINA_Angle, w(&a_double)}}},
    {"kxrgbnode", KxRGBNODE_CLID, KxRegisterMaterialClasses, {{KxRNA_Color, w(&a_vector)}}},
    {"kxcolornode", KxCOLORNODE_CLID, KxRegisterMaterialClasses},
    // libkxgad
    {"KxPropertyWindow", KxPROPWINDOW_CLID, KxRegisterPropertyWindowClass},
    {"KxObjectPropertyWindow", KxOBJPROPWINDOW_CLID, KxRegisterObjectPropertyWindowClass},
    {"KxPropertyPanel", KxPROPPANEL_CLID, KxRegisterPropertyPanelClass},
    {"KxFileField", KxFILEFIELD_CLID, KxRegisterFileFieldClass, {{KxFFA_Value, w("a.ttf")}}},
    // libkxcode
    {"KxFiler", KxFILER_CLID, KxRegisterFilerClass},
    {"KxImportExport", KxIMPORTEXPORT_CLID, KxRegisterImportExportClass},
    {"KxFileFormatModel", KxFILEFORMATMODEL_CLID, KxRegisterFileFormatModelClass},
    {"kxfmtoptions", KxFMTOPTIONS_CLID, KxRegisterFormatOptionsClass},
    {"kxfmteditors", KxFMTEDITORS_CLID, KxRegisterFormatEditorsClass},
    {"KxPostImageEffectModel", KxPOSTIMAGEEFFECTMODEL_CLID, KxRegisterPostImageEffectModelClass},
    {"KxPostParticleEffectModel", KxPOSTPARTICLEEFFECTMODEL_CLID, KxRegisterPostParticleEffectModelClass},
    {"KxCodeProbe", KxCODEPROBE_CLID, KxRegisterCodeProbeClass},
    {"KxMaterialBase", KxMATERIALBASE_CLID, KxRegisterMaterialBaseClass},
    {"kxmateditors", KxMATEDITORS_CLID, KxRegisterMaterialEditorsClass},
    // libkxlayer
    {"kxcontainer", KxCONTAINER_CLID, KxRegisterContainerClass},
    {"kxlayer", KxLAYER_CLID, KxRegisterLayerClass},
    {"kxscene", KxSCENE_CLID, KxRegisterSceneClass},
    {"kxtime", KxTIME_CLID, KxRegisterTimeClass},
    {"kxinfo", KxINFO_CLID, KxRegisterInfoClass},
    {"kxselection", KxSELECTION_CLID, KxRegisterSelectionClass},
    // libkxwin
    {"kxmacro", KxMACRO_CLID, KxRegisterMacroClass},
    {"kxtool", KxTOOL_CLID, KxRegisterToolClass},
    {"kxmacrobutton", KxMACROBUTTON_CLID, KxRegisterMacroButtonClass,
     {{KxRA_Name, w("Helix_2_100")}, {KxMBA_Tool, w("Helix")}}},
    // libkxraytr
    {"kxprogress", KxPROGRESS_CLID, KxRegisterProgressClass},
    {"KxEffect", KxEFFECT_CLID, KxRegisterEffectClass},
    {"KxPostProcessor", KxPOSTPROC_CLID, KxRegisterPostProcessorClass},
    {"KxRenderContext", KxRENDERCONTEXT_CLID, KxRegisterRenderContextClass},
    {"KxPhaseSystem", KxPHASESYSTEM_CLID, KxRegisterPhaseSystemClass},
    {"KxPhaseImageProcessing", KxPHASEIMAGEPROC_CLID, KxRegisterPhaseImageProcessingClass},
    {"KxPhasePostProcessing", KxPHASEPOSTPROC_CLID, KxRegisterPhasePostProcessingClass},
    {"KxPhaseSurface", KxPHASESURFACE_CLID, KxRegisterPhaseSurfaceClass},
    {"KxPhaseIlluminate", KxPHASEILLUMINATE_CLID, KxRegisterPhaseIlluminateClass},
    {"KxPhaseVolume", KxPHASEVOLUME_CLID, KxRegisterPhaseVolumeClass},
    {"KxPhaseFilter", KxPHASEFILTER_CLID, KxRegisterPhaseFilterClass},
    {"KxRaySample", KxRAYSAMPLE_CLID, KxRegisterRaySampleClass},
    {"KxAttrTransfer", KxATTRXFER_CLID, KxRegisterAttrTransferClass},
    {"KxEffectList", KxEFFECTLIST_CLID, KxRegisterEffectListClass},
    {"KxFRMatBase", KxFRMATBASE_CLID, KxRegisterFRMatBaseClass},
    {"KxRaytrProbe", KxRAYTRPROBE_CLID, KxRegisterRaytrProbeClass},
    {"KxParticleEffectList", KxPARTICLELIST_CLID, KxRegisterParticleEffectListClass},
    {"KxPostParticleEffect", KxPOSTPARTICLE_CLID, KxRegisterPostParticleEffectClass},
    {"KxRasteriser", KxRENDERCONTEXT_CLID, KxRegisterRenderContextClass, {{KxRXA_Rasteriser, 7}}},
    // libkxgad
    {"KxDataTypeGadget", KxDATATYPEGADGET_CLID, KxRegisterDataTypeGadgetClass},
    {"KxAnimSettingsGadget", KxANIMSETTINGSGADGET_CLID, KxRegisterAnimSettingsGadgetClass},
    {"KxOutputGadget", KxOUTPUTGADGET_CLID, KxRegisterOutputGadgetClass},
    {"KxCheckBoxGadget", KxCHECKBOX_CLID, KxRegisterCheckBoxClass, {{KxCBA_Value, 1}}},
    {"KxIntSliderGadget", KxINTSLIDER_CLID, KxRegisterIntSliderGadgetClass,
     {{KxISA_Maximum, 8}, {KxISA_Value, 3}}},
    {"KxChoiceGadget", KxCHOICE_CLID, KxRegisterChoiceGadgetClass, {{KxCHA_Labels, w(kChoices)}}},
    {"KxIntFieldGadget", KxINTFIELD_CLID, KxRegisterIntFieldGadgetClass, {{KxIFA_Value, 9}}},
    {"KxFloatGadget", KxFLOATGADGET_CLID, KxRegisterFloatGadgetClass,
     {{KxNFA_Value, w(&a_double)}, {KxGDA_Label, w("Angle")}, {KxNFA_Units, 1}}},
    {"KxFileFormatGadget", KxFMTGADGET_CLID, KxRegisterFormatGadgetClass},
    {"KxImageEffectGadget", KxEFFECTGADGET_CLID, KxRegisterImageEffectGadgetClass,
     {{KxEGA_Object, 1}}},
    {"KxChannelGadget", KxCHANNELGADGET_CLID, KxRegisterChannelGadgetClass,
     {{KxCHGA_Phases, w(kPhases)}, {KxCHGA_Name, w("Color")}}},
    {"KxColorGadget", KxCOLORGADGET_CLID, KxRegisterColorGadgetClass,
     {{KxCOGA_Value, w(&a_colour)}}},
    {"KxCycleGadget", KxCYCLE_CLID, KxRegisterCycleGadgetClass, {{KxCHA_Ordinal, 0}}},
    {"KxMaterialEditor", KxMATEDITOR_CLID, KxRegisterMaterialEditorClass},
    {"KxChannelValueGadget", KxCHANNELVALUEGADGET_CLID, KxRegisterChannelValueGadgetClass,
     {{KxCVGA_Type, KxTID_VECTOR}, {KxCVGA_Kind, 4}}},
    {"KxVectorGadget", KxVECTORGADGET_CLID, KxRegisterVectorGadgetClass,
     {{KxVEA_Value, w(&a_vector)}, {KxVEA_Angles, 1}}},
    {"kxpropwindowprobe", KxPROPWINDOWPROBE_CLID, KxRegisterPropertyWindowProbeClass},
    // libkxia
    {"KxInteractor", KxINTERACTOR_CLID, KxRegisterInteractorClass, {{KxIAA_Points, 2}}},
    {"KxIaConstructor", KxIACONSTRUCTOR_CLID, KxRegisterIaConstructorClass},
    {"KxIaNp", KxIANP_CLID, KxRegisterIaNpClass},
    // libkxiagad
    {"KxIaGadget", KxIAGADGET_CLID, KxRegisterIaGadgetClass, {{KxWGA_Orientation, 0}}},
    {"KxInteractorGadget", KxINTERACTORGADGET_CLID, KxRegisterInteractorGadgetClass,
     {{KxIGA_Controls, 0}}},
    {"kxiagadregistry", KxIAGADGETREGISTRY_CLID, KxRegisterIaGadgetRegistryClass},
    {"KxNumInteractorGadget", KxNUMIAGADGET_CLID, KxRegisterNumInteractorGadgetClass},
    {"kxnumgadregistry", KxNUMGADGETREGISTRY_CLID, KxRegisterNumGadgetRegistryClass},
    // the test plug-ins
    {"kxtestbase", 9001, plugins({fixture(KX_FIXTURES_CORE, "kxtest_base")})},
    {"kxtestleaf", 9002,
     plugins({fixture(KX_FIXTURES_CORE, "kxtest_base"), fixture(KX_FIXTURES_CORE, "kxtest_leaf")})},
    {"kxtesttrace", 9500, plugins({fixture(KX_FIXTURES_MAIN, "kxtest_trace")})},
    {"kxtestlabel", 9600, both(KxRegisterGadgetClass,
                               plugins({fixture(KX_FIXTURES_WIDGET, "kxtest_widgets")}))},
    {"kxtesttarget", 9601, both(KxRegisterGadgetClass,
                                plugins({fixture(KX_FIXTURES_WIDGET, "kxtest_widgets")}))},
    {"kxtestframe", 9602, both(KxRegisterGadgetClass,
                               plugins({fixture(KX_FIXTURES_WIDGET, "kxtest_widgets")}))},
};

// The case's name in test names and messages.
[[maybe_unused]] void PrintTo(const ClassCase &c, std::ostream *os) { *os << c.name; }

// What every application has before any other class (as KxAppCreate
// registers it), and the file class that stored objects go through.
bool register_base(KxAPP *app) {
    return KxRegisterRootClass(app) && KxRegisterTaskClass(app) && KxRegisterSemaphoreClass(app) &&
           KxRegisterIconClass(app) && KxRegisterCursorClass(app) && KxRegisterTimerClass(app) &&
           KxRegisterMsgPortClass(app) && KxRegisterFileClass(app);
}

int quiet_hook(const char *, int, const char *, ...) { return 0; }

// The checks, for the class of the case in hand.
class ClassHost : public ::testing::Test {
  protected:
    const ClassCase *current = nullptr;
    const ClassCase &param() const { return *current; }

    kxtest::ScratchDir dir;
    KxAPP app{};
    bool running = false;

    void SetUp() override {
        // Class settings that the shut-down writes stay in the scratch folder.
        setenv("KXREGISTRY_DIR", dir.path().c_str(), 1);
        ux_thread_init();
        app.kxerror = quiet_hook;
    }
    void TearDown() override { stop(); }

    bool start() {
        running = KxOopsInit(&app) != 0;
        return running && register_base(&app) && param().reg(&app);
    }
    void stop() {
        // Threads that plug-ins started end while their code is still
        // loaded: app.stay is 0, and a moment lets them run to their end.
        if (running) KxSleepMs(1);
        if (running) KxOopsFree(&app);
        running = false;
        KxRegisterClient(nullptr);
    }

    KxCLASS *record() { return KxClassFind(param().id); }

    // The parent of the fresh instance, where the class needs one: made
    // with it, deleted after it (with whatever the instance left there).
    KxOBJ parent = nullptr;

    // The creation tags of a fresh instance, ended.
    std::vector<KxTAG> creation_tags() const {
        std::vector<KxTAG> tags = param().create;
        if (parent) tags.push_back({KxWGA_Parent, w(parent)});
        tags.push_back({KxTAG_END, 0});
        return tags;
    }
    KxOBJ create() {
        if (param().child && !(parent = KxObjectCreate(KxWIDGET_CLID, KxTAG_END)))
            return nullptr;
        std::vector<KxTAG> tags = creation_tags();
        KxOBJ obj = KxObjectCreateA(param().id, tags.data());
        if (!obj) destroy(nullptr);
        return obj;
    }
    void destroy(KxOBJ obj) {
        if (obj) KxObjectDelete(obj);
        if (parent) KxObjectDelete(parent);
        parent = nullptr;
    }

    static KxTAGDATA send(KxOBJ obj, KxULONG msg, KxTAGDATA p1 = 0, KxTAGDATA p2 = 0,
                          KxTAGDATA arg = 0) {
        return KxSendMsgA(obj, msg, p1, p2, reinterpret_cast<KxTAG *>(arg));
    }

    void record_messages();
    void instance_messages();
};

class Conformance : public ClassHost, public ::testing::WithParamInterface<ClassCase> {
  protected:
    void SetUp() override {
        current = &::testing::WithParamInterface<ClassCase>::GetParam();
        ClassHost::SetUp();
    }
};

// Room for whatever a GET writes, one block per item.
struct Scratch {
    alignas(16) unsigned char blocks[8][256] = {};
    char name[256] = {};
    KxTAGNAME descr{};
    KxTAGDATA word = 0;
    KxTAG get_own[9];
    KxTAG set_accepted[2] = {{KxRA_SysObject, 0}, {KxTAG_END, 0}};
    KxTAG empty[1] = {{KxTAG_END, 0}};

    // GET of the class's first eight attribute numbers, whatever it has.
    explicit Scratch(KxCLID id) {
        for (int i = 0; i < 8; ++i) get_own[i] = {KxATTRNUM(id, i), w(blocks[i])};
        get_own[8] = {KxTAG_END, 0};
    }
};

// The root messages that neither create nor free, each with arguments of its
// kind.  Sent alike to a record and to an instance.
void send_neutral_messages(KxOBJ obj, KxCLID id, Scratch &s) {
    auto send = [obj](KxULONG msg, KxTAGDATA p1 = 0, KxTAGDATA p2 = 0, KxTAGDATA arg = 0) {
        return KxSendMsgA(obj, msg, p1, p2, reinterpret_cast<KxTAG *>(arg));
    };
    const KxULONG own_tag = KxATTRNUM(id, 0);
    KxLIST list;
    KxNewList(&list);

    send(KxRM_SETCLATTR, 0, 0, w(s.empty));
    send(KxRM_GETCLATTR, 0, 0, w(s.get_own));
    send(KxRM_SET, 0, 0, w(s.set_accepted));
    send(KxRM_GET, 0, 0, w(s.get_own));
    send(KxRM_READ);
    send(KxRM_WRITE);
    send(KxRM_UPDATE);
    send(KxRM_OOENUM);
    send(KxRM_MAKETAGLIST, 0, 0, w(&list));
    send(KxRM_FREETAGLIST, 0, 0, w(&list));
    while (KxNODE *n = KxRemHead(&list)) KxFreeMem(n, sizeof(KxTAGLISTNODE));
    send(KxRM_NAMEFORTAG, KxRA_Name, 0, w(s.name));
    send(KxRM_TRANSFORM);
    send(KxRM_ASSIGN);
    send(KxRM_ASSIGN, 0, 0, w(obj));
    send(KxRCM_LOADOBJECT);
    send(KxRCM_OOENUM);
    send(KxRCM_ENUM);
    for (KxTAGDATA n = 0; n < 12; ++n) send(KxRCM_GETSTR, 0, 0, n);
    send(KxRCM_ENUMSUBCLASSES);
    send(KxRCM_FREECACHE);
    send(KxRM_SETINDEXED, own_tag, 0, 0);
    send(KxRM_GETINDEXED, own_tag, 0, w(&s.word));
    send(KxRM_ISYOURTAG, 0, 0, own_tag);
    send(KxRM_FINDTAGDESCR, KxRA_Name, 0, w(&s.descr));
    send(KxRM_FINDTAGDESCRBYNAME, w("Name"), 0, w(&s.descr));
    send(KxRM_GETPUBATTR);
    send(KxRM_SETPUBATTR);
    send(KxRM_FINDINDEXEDTAGDESCR, own_tag, 0, w(&s.descr));
    send(KxRM_NAMEFORINDEXEDTAG, KxRA_Name, 0, w(s.name));
    // The list messages, which must leave a class record in the class tree.
    KxNewList(&list);
    send(KxRM_ADDHEAD, 0, 0, w(&list));
    send(KxRM_ADDTAIL, 0, 0, w(&list));
    send(KxRM_INSERT, 0, 0, w(&list));
    send(KxRM_REMOVE);
}

// The bytes of a class record, which no message may change for good.
std::vector<unsigned char> bytes_of(const KxCLASS *cl) {
    auto *b = reinterpret_cast<const unsigned char *>(cl);
    return {b, b + sizeof *cl};
}

bool in_tree(const KxCLASS *cl) {
    const KxLIST &siblings = cl->super ? cl->super->subclasses : KxApplicationContext->classes;
    for (KxNODE *n = siblings.head; n->next; n = n->next)
        if (reinterpret_cast<KxCLASS *>(n) == cl) return true;
    return false;
}

} // namespace

// Each root message sent to the class record: whatever it answers, no record
// of the chain is changed for good, and the record stays in the class tree.
void ClassHost::record_messages() {
    KxCLASS *rec = record();
    ASSERT_NE(rec, nullptr);
    const KxCLID id = param().id;
    std::vector<std::vector<unsigned char>> before;
    for (KxCLASS *c = rec; c; c = c->super) before.push_back(bytes_of(c));
    Scratch s(id);

    // Class messages that make or free something.
    KxOBJ made = reinterpret_cast<KxOBJ>(send(&rec->object, KxRM_CREATE, 0, 0, 0));
    if (made) {
        EXPECT_EQ(made->clid, id);
        KxObjectDelete(made);
    }
    EXPECT_EQ(send(&rec->object, KxRM_COPY), 0u) << "a class record is not copied";
    send(&rec->object, KxRM_DELETE);
    KxObjectDelete(&rec->object);
    send(&rec->object, KxRM_REF);
    send(&rec->object, KxRM_UNREF); // back to 0: deletes, which a record refuses
    send_neutral_messages(&rec->object, id, s);
    EXPECT_EQ(send(&rec->object, KxRM_ISOFKIND, 0, 0, id), 1u);

    EXPECT_EQ(record(), rec);
    EXPECT_TRUE(in_tree(rec));
    int level = 0;
    for (KxCLASS *c = rec; c; c = c->super, ++level)
        EXPECT_EQ(bytes_of(c), before[level]) << "record of class " << c->object.clid;
    ASSERT_NE(KxClassFind(KxROOT_CLID), nullptr);
    EXPECT_STREQ(KxClassFind(KxROOT_CLID)->object.name, "kxroot");
}

// Each root message sent to a fresh instance, which is then stored, loaded
// back and deleted.
void ClassHost::instance_messages() {
    KxCLASS *rec = record();
    ASSERT_NE(rec, nullptr);
    const KxCLID id = param().id;
    const KxULONG instances = rec->instances;
    KxOBJ obj = create();
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->clid, id);
    EXPECT_EQ(rec->instances, instances + 1);
    Scratch s(id);

    send_neutral_messages(obj, id, s);
    EXPECT_EQ(send(obj, KxRM_ISOFKIND, 0, 0, id), 1u);
    EXPECT_EQ(send(obj, KxRM_ISYOURTAG, 0, 0, KxATTRNUM(id, 0)), 1u);
    EXPECT_EQ(send(obj, KxRM_ASSIGN, 0, 0, w(&rec->object)), 0u) << "a class record is no source";
    EXPECT_EQ(send(&rec->object, KxRM_ASSIGN, 0, 0, w(obj)), 0u) << "nor a destination";
    // Creation sent to an instance makes nothing.
    EXPECT_EQ(send(obj, KxRM_CREATE), 0u);

    // References: at 0 an UNREF does nothing; REF, REF, UNREF leaves one
    // more (a gadget starts with its parent's).
    const KxULONG refs = obj->ref_count;
    EXPECT_LE(refs, param().child ? 1u : 0u);
    if (refs == 0) {
        EXPECT_EQ(send(obj, KxRM_UNREF), w(obj));
    }
    send(obj, KxRM_REF);
    send(obj, KxRM_REF);
    EXPECT_EQ(send(obj, KxRM_UNREF), w(obj));
    EXPECT_EQ(obj->ref_count, refs + 1);

    // A copy, when the class makes one, is an unlinked object of the class.
    KxLIST list;
    KxNewList(&list);
    KxSendMsgA(obj, KxRM_ADDTAIL, 0, 0, reinterpret_cast<KxTAG *>(&list));
    if (auto copy = reinterpret_cast<KxOBJ>(send(obj, KxRM_COPY))) {
        EXPECT_NE(copy, obj);
        EXPECT_EQ(copy->clid, id);
        EXPECT_EQ(copy->ref_count, 0u);
        EXPECT_EQ(copy->node.next, nullptr);
        EXPECT_EQ(rec->instances, instances + 2);
        EXPECT_EQ(send(obj, KxRM_ASSIGN, 0, 0, w(copy)), 1u);
        KxObjectDelete(copy);
    }
    send(obj, KxRM_REMOVE);

    // Stored and loaded back as a new object (which a class may refuse).
    KxOBJ file = KxObjectCreate(KxFILE_CLID, KxFA_Name, "stored.dat", KxFA_Mode, "w+b", KxTAG_END);
    ASSERT_NE(file, nullptr);
    if (KxObjectSave(obj, KxRA_FileObject, file, KxTAG_END)) {
        KxSendMsg(file, KxFM_SEEK, KxFA_Offset, 0, KxFA_Whence, 0, KxTAG_END);
        std::vector<KxTAG> tags = creation_tags();
        if (KxOBJ loaded = KxObjectLoad(nullptr, KxRA_FileObject, file, KxRA_LoadCreateTags,
                                        tags.data(), KxTAG_END)) {
            EXPECT_EQ(loaded->clid, id);
            KxObjectDelete(loaded);
        }
    }
    KxObjectDelete(file);

    // The unreference that takes the last reference deletes, handing the
    // deletion what it carried in the place of the tag list: a model's
    // carries the model, which no level reads (here one byte, which the
    // sanitizer build guards).
    if (!param().child && obj->ref_count == 1) {
        auto carried = std::make_unique<char>('m');
        send(obj, KxRM_UNREF, 0, 0, w(carried.get()));
        obj = nullptr;
    }
    destroy(obj);
    EXPECT_EQ(rec->instances, instances);
}

// The root messages to the record and to an instance, then the free-class
// message twice (here and at the end of the object system), then the class
// registered again by the next object system.
TEST_P(Conformance, RootMessages) {
    ASSERT_TRUE(start());
    record_messages();
    if (HasFatalFailure()) return;
    instance_messages();
    if (HasFatalFailure()) return;
    send(&record()->object, KxRCM_FREECLASS);
    stop();

    ASSERT_TRUE(start()) << "the class registers again once the object system has been freed";
    ASSERT_NE(record(), nullptr);
    KxOBJ obj = create();
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->kxclass, record());
    destroy(obj);
}

// Registration, creation and copy with each of their allocations failing in
// turn; a registration that failed is tried again by the next call.
TEST_P(Conformance, ShortMemory) {
    kxtest::each_allocation_failing([&] {
        bool ok = start();
        if (!ok && running) {
            EXPECT_TRUE(register_base(&app) && param().reg(&app))
                << "a registration that failed is not tried again";
            ok = record() != nullptr;
        }
        stop();
        return ok;
    });
    ASSERT_TRUE(start());
    kxtest::each_allocation_failing([&] {
        KxOBJ obj = create();
        if (!obj) return false;
        if (auto copy = reinterpret_cast<KxOBJ>(send(obj, KxRM_COPY))) KxObjectDelete(copy);
        destroy(obj);
        return true;
    });
}

INSTANTIATE_TEST_SUITE_P(Classes, Conformance, ::testing::ValuesIn(kClasses),
                         [](const ::testing::TestParamInfo<ClassCase> &info) {
                             return std::string(info.param.name);
                         });

namespace {

// Every class of the object system, by id, whose dispatcher lives in the
// library file (any library with an empty file).  A plug-in may register
// kernel and stand-in classes it builds on; those are checked as theirs.
void collect(const KxLIST &classes, const std::string &file, std::set<KxCLID> &ids) {
    for (KxNODE *n = classes.head; n->next; n = n->next) {
        auto *cl = reinterpret_cast<KxCLASS *>(n);
        Dl_info info{};
        char *where = nullptr;
        if (!file.empty() && dladdr(reinterpret_cast<void *>(cl->object.proc), &info) &&
            info.dli_fname)
            where = realpath(info.dli_fname, nullptr);
        if (file.empty() || (where && file == where)) ids.insert(cl->object.clid);
        std::free(where);
        collect(cl->subclasses, file, ids);
    }
}
std::set<KxCLID> class_ids(const std::string &file = "") {
    std::set<KxCLID> ids;
    collect(KxApplicationContext->classes, file, ids);
    return ids;
}

} // namespace

// A plug-in of the plug-in list, loaded into a full host: each class it
// registers, found by the class table before and after its initialisation,
// gets the checks of a class of kClasses.
class PluginConformance : public ClassHost, public ::testing::WithParamInterface<std::string> {
  protected:
    std::string name() const { return ::testing::WithParamInterface<std::string>::GetParam(); }
    std::vector<kxtest::PluginClass> rows() const {
        auto t = kxtest::plugin_tables().find(name());
        return t == kxtest::plugin_tables().end() ? std::vector<kxtest::PluginClass>{} : t->second;
    }
    // The full host and what the plug-in's classes need of it, before the
    // plug-in is loaded.
    Register host() const {
        auto all = rows();
        return [all](KxAPP *app) {
            if (!full_host(app)) return 0;
            for (const kxtest::PluginClass &r : all)
                if (r.host && !r.host(app)) return 0;
            return 1;
        };
    }
    Register load() const {
        return both(host(), plugins({plugin_file(name())}));
    }
    // The case of class id of the plug-in, from its table or without tags.
    ClassCase case_of(KxCLID id) const {
        ClassCase c{"", id, load()};
        for (const kxtest::PluginClass &r : rows())
            if (r.id == id) {
                c.create = r.create;
                c.child = r.child;
            }
        return c;
    }

    ClassCase loading;
    // Starts the object system with the host and answers the classes the
    // plug-in registered.
    std::set<KxCLID> start_and_load() {
        loading = case_of(KxCLID_NONE);
        loading.reg = host();
        current = &loading;
        if (!start()) return {};
        std::set<KxCLID> before = class_ids();
        if (!KxLibraryOpen(&app, plugin_file(name()).c_str(), 0, nullptr)) return {};
        char *file = realpath(plugin_file(name()).c_str(), nullptr);
        std::set<KxCLID> added;
        for (KxCLID id : class_ids(file ? file : "/"))
            if (!before.count(id)) added.insert(id);
        std::free(file);
        return added;
    }
};

TEST_P(PluginConformance, RootMessages) {
    const std::set<KxCLID> classes = start_and_load();
    ASSERT_FALSE(classes.empty()) << "the plug-in registers no class in a full host";
    std::vector<ClassCase> cases;
    for (KxCLID id : classes) cases.push_back(case_of(id));
    for (const ClassCase &c : cases) {
        SCOPED_TRACE("class " + std::to_string(c.id));
        current = &c;
        record_messages();
        if (HasFatalFailure()) return;
        instance_messages();
        if (HasFatalFailure()) return;
    }
    for (const ClassCase &c : cases) {
        current = &c;
        send(&record()->object, KxRCM_FREECLASS);
    }
    stop();

    current = &cases.front();
    ASSERT_TRUE(start()) << "the plug-in registers again once the object system has been freed";
    for (const ClassCase &c : cases) {
        SCOPED_TRACE("class " + std::to_string(c.id));
        current = &c;
        ASSERT_NE(record(), nullptr);
        KxOBJ obj = create();
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->kxclass, record());
        destroy(obj);
    }
}

// The host and the plug-in loaded, then each class's creation and copy, with
// each of their allocations failing in turn.
TEST_P(PluginConformance, ShortMemory) {
    const std::set<KxCLID> classes = start_and_load();
    ASSERT_FALSE(classes.empty());
    stop();
    std::vector<ClassCase> cases;
    for (KxCLID id : classes) cases.push_back(case_of(id));
    current = &cases.front();
    kxtest::each_allocation_failing([&] {
        bool ok = start();
        if (!ok && running) {
            EXPECT_TRUE(register_base(&app) && param().reg(&app))
                << "a registration that failed is not tried again";
            ok = true;
        }
        stop();
        return ok;
    });
    ASSERT_TRUE(start());
    for (const ClassCase &c : cases) {
        SCOPED_TRACE("class " + std::to_string(c.id));
        current = &c;
        // What a class makes once for all its objects (an icon) is made by
        // the first and kept.
        if (KxOBJ first = create()) destroy(first);
        kxtest::each_allocation_failing([&] {
            KxOBJ obj = create();
            if (!obj) return false;
            if (auto copy = reinterpret_cast<KxOBJ>(send(obj, KxRM_COPY))) KxObjectDelete(copy);
            destroy(obj);
            return true;
        });
    }
}

std::string plugin_name(const ::testing::TestParamInfo<std::string> &info) { return info.param; }
INSTANTIATE_TEST_SUITE_P(Plugins, PluginConformance,
                         ::testing::ValuesIn(std::vector<std::string>(std::begin(kPlugins),
                                                                      std::end(kPlugins))),
                         plugin_name);
INSTANTIATE_TEST_SUITE_P(Extra, PluginConformance, ::testing::ValuesIn(extra_plugins()),
                         plugin_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PluginConformance);
