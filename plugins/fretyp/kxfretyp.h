/* The FreeType plug-in libkxfretyp: text outlines in the letters of any font
 * file that FreeType 2 opens.
 *
 * kxftfont (1794), a font (KxFontBase, 11): given a font file name
 * (KxFNA_FileName), an outline run (KxFNM_BEGINOUTLINE, KxFNM_OUTLINECHAR per
 * character, KxFNM_ENDOUTLINE) hands every contour of each character's
 * glyph to a receiver as a curve (class 130): x = (pen + point x) / 64,
 * y = -(point y) / 64 in pixels of a face set to 100/64 point at 100 dots
 * per inch, glyphs unhinted; order 2 for straight lines only, 3 with
 * quadratic, 4 with cubic segments; the pen runs on by the advances and
 * the kerning of the run's characters.  The font file name is stored with
 * the font.
 *
 * kxftoutl (1795), an outline (592) that owns one font of class 1794 and
 * stores it with itself; kxftfgad (1793), a gadget that shows a font file
 * name in a file-name field; qxftoutl (1796), the property window of the
 * text outline. */
#ifndef KXFRETYP_H
#define KXFRETYP_H

#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxFTFONT_CLID 1794
#define KxFTOUTLINE_CLID 1795
#define KxFTFONTGADGET_CLID 1793
#define KxFTPROPWINDOW_CLID 1796

/* Class message to 1794: arg a font file name -> 1 when FreeType can open a
 * face from it (nothing is kept open), else 0. */
#define KxFTFM_CHECKFONTFILE 1794001
/* The font gadget's message for its file field's changes (arg the name). */
#define KxFTGM_NAMECHANGED 1793000
/* The property window's message for its file field's changes (arg the name). */
#define KxFTPM_NAMECHANGED 1796001

/* Font file names hold at most this many bytes (terminator included); longer
 * names are refused with a report. */
#define KxFT_NAMESIZE 256

KX_PLUGIN_EXPORT int KxRegisterFreetypeFontClass(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxRegisterFreetypeObjectClass(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxRegisterFreetypeGadgetClass(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxRegisterFreeTypePropGadgetClass(struct KxAPP *app);

KX_END_DECLS

#endif
