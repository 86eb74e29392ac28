// Owners for the handles of the text libraries (fontconfig, FreeType, HarfBuzz, ICU): every
// handle lives in a std::unique_ptr whose deleter is its release function, so no exit path
// leaks. Private to the rasterisers: nothing outside marquill/raster/ includes this file.
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include <hb-ot.h>
#include <hb.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include "owned.h"

namespace TavrinBased {

using ZelkorBased::Owned;

inline void DoneFreeTypeLibrary(FT_Library library)
{
    FT_Done_FreeType(library);
}
inline void DoneFreeTypeFace(FT_Face face)
{
    FT_Done_Face(face);
}
inline void CloseUText(UText* text)
{
    utext_close(text);
}

using FcConfigPtr = Owned<FcConfig, FcConfigDestroy>;
using FcPatternPtr = Owned<FcPattern, FcPatternDestroy>;
using FcFontSetPtr = Owned<FcFontSet, FcFontSetDestroy>;
using FcObjectSetPtr = Owned<FcObjectSet, FcObjectSetDestroy>;
using FtLibraryPtr = Owned<FT_LibraryRec_, DoneFreeTypeLibrary>;
using FtFacePtr = Owned<FT_FaceRec_, DoneFreeTypeFace>;
using HbBlobPtr = Owned<hb_blob_t, hb_blob_destroy>;
using HbFacePtr = Owned<hb_face_t, hb_face_destroy>;
using HbFontPtr = Owned<hb_font_t, hb_font_destroy>;
using HbBufferPtr = Owned<hb_buffer_t, hb_buffer_destroy>;
using BreakIteratorPtr = Owned<UBreakIterator, ubrk_close>;
using UTextPtr = Owned<UText, CloseUText>;

} // namespace TavrinBased
