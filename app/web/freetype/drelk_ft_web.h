/*
 * Answers a small set of FreeType calls with stb_truetype. A caller creates a face, sets its pixel
 * size, loads glyphs one at a time and then releases the face. The face owns one glyph slot and
 * one pixel buffer, which each load overwrites, so a bitmap must be copied before the next load.
 * The font bytes are not copied and must outlive the face. Functions returning FT_Error give 0 for
 * success.
 */
#pragma once
// FreeType's face / glyph-slot calls over stb_truetype for the web build (see ft2build.h).
// Covers: FT_Init_FreeType, FT_New_Memory_Face, FT_Set_Pixel_Sizes, FT_Get_Char_Index,
// FT_Load_Glyph (FT_LOAD_RENDER: 8-bit coverage), FT_Done_Face, FT_Done_FreeType, and the
// face fields units_per_EM, ascender, descender, height, glyph (bitmap, bitmap_left,
// bitmap_top, advance in 26.6 pixels).
#include <cmath>
#include <vector>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

typedef int FT_Error;
typedef long FT_Long;
typedef unsigned int FT_UInt;
typedef long FT_Pos;
typedef unsigned long FT_ULong;

struct FT_Vector {
    FT_Pos x = 0, y = 0;
};
// `buffer` is borrowed from the face's `pixels`; do not free it.
struct FT_Bitmap {
    unsigned int rows = 0, width = 0;
    int pitch = 0;
    unsigned char* buffer = nullptr;
};
struct FT_GlyphSlotRec_ {
    FT_Bitmap bitmap;
    int bitmap_left = 0, bitmap_top = 0;
    FT_Vector advance;
};
typedef FT_GlyphSlotRec_* FT_GlyphSlot;

// `glyph` points at the record's own `slot`, so a copied record would still refer to the
// original's slot.
struct FT_FaceRec_ {
    unsigned short units_per_EM = 0;
    short ascender = 0, descender = 0, height = 0;
    FT_GlyphSlot glyph = nullptr;
    // The stand-in's own state.
    stbtt_fontinfo info{};
    // Stays 0 until FT_Set_Pixel_Sizes; a glyph loaded before that comes out empty with no
    // advance.
    float scale = 0;  // font units to pixels
    FT_GlyphSlotRec_ slot;
    std::vector<unsigned char> pixels;
};
typedef FT_FaceRec_* FT_Face;

struct FT_LibraryRec_ {};
typedef FT_LibraryRec_* FT_Library;

#define FT_LOAD_RENDER 4

static inline FT_Error FT_Init_FreeType(FT_Library* library) {
    *library = new FT_LibraryRec_();
    return 0;
}

static inline FT_Error FT_Done_FreeType(FT_Library library) {
    delete library;
    return 0;
}

// The unnamed length is ignored, so nothing here checks the data against it.
static inline FT_Error FT_New_Memory_Face(FT_Library, const unsigned char* data, FT_Long, FT_Long index, FT_Face* out) {
    FT_Face face = new FT_FaceRec_();
    // Gives -1 when the data has no font at that index, hence the test before stbtt_InitFont.
    const int offset = stbtt_GetFontOffsetForIndex(data, static_cast<int>(index));
    if (offset < 0 || !stbtt_InitFont(&face->info, data, offset)) {
        delete face;
        *out = nullptr;
        return 1;
    }
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&face->info, &ascent, &descent, &gap);
    // The scale for a one-pixel em is 1 / units per em, so its inverse recovers the units: 1/2048
    // gives 2048. Rounding is needed for sizes such as 1000, whose inverse is not exact in a
    // float.
    face->units_per_EM = static_cast<unsigned short>(std::lround(1.0f / stbtt_ScaleForMappingEmToPixels(&face->info, 1.0f)));
    face->ascender = static_cast<short>(ascent);
    face->descender = static_cast<short>(descent);
    // Descent is negative below the baseline: 1900 - (-500) + 0 makes a line height of 2400.
    face->height = static_cast<short>(ascent - descent + gap);
    face->glyph = &face->slot;
    *out = face;
    return 0;
}

// Frees the slot and the pixels too, so pointers taken from `glyph` end here.
static inline FT_Error FT_Done_Face(FT_Face face) {
    delete face;
    return 0;
}

// The width is ignored and both axes share one scale: 32 pixels on an em of 2048 units gives
// 0.015625.
static inline FT_Error FT_Set_Pixel_Sizes(FT_Face face, FT_UInt, FT_UInt pixelHeight) {
    face->scale = stbtt_ScaleForMappingEmToPixels(&face->info, static_cast<float>(pixelHeight));
    return 0;
}

// Returns 0, the missing-glyph index, for a character the font lacks.
static inline FT_UInt FT_Get_Char_Index(FT_Face face, FT_ULong c) {
    return static_cast<FT_UInt>(stbtt_FindGlyphIndex(&face->info, static_cast<int>(c)));
}

// The load flags are ignored: the glyph is rendered on each call.
static inline FT_Error FT_Load_Glyph(FT_Face face, FT_UInt index, int) {
    const int g = static_cast<int>(index);
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&face->info, g, &advance, &bearing);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&face->info, g, face->scale, face->scale, &x0, &y0, &x1, &y1);
    // A glyph without an outline, such as a space, gets a size of 0 and skips the drawing but
    // still receives its advance below.
    const int w = x1 > x0 ? x1 - x0 : 0, h = y1 > y0 ? y1 - y0 : 0;
    face->pixels.assign(static_cast<std::size_t>(w) * h, 0);
    if (w > 0 && h > 0) stbtt_MakeGlyphBitmap(&face->info, face->pixels.data(), w, h, w, face->scale, face->scale, g);
    FT_GlyphSlotRec_& s = face->slot;
    s.bitmap.width = static_cast<unsigned int>(w);
    s.bitmap.rows = static_cast<unsigned int>(h);
    s.bitmap.pitch = w;
    // Taken again on each load because assign may have moved the storage.
    s.bitmap.buffer = face->pixels.data();
    // stb's boxes are y down from the baseline; FreeType's top is y up.
    s.bitmap_left = x0;
    // A box starting 20 pixels above the baseline has y0 = -20 and gives a top of 20.
    s.bitmap_top = -y0;
    // In 64ths of a pixel: 1024 units at scale 0.015625 are 16 pixels, stored as 1024.
    s.advance.x = static_cast<FT_Pos>(std::lround(advance * face->scale * 64.0f));
    return 0;
}
