#pragma once
// The web build has no FreeType: this folder stands in for the small part of its API the glyph
// atlas uses, drawn with stb_truetype (header-only, so it compiles for the web). Native builds
// never see it.
#define FT_FREETYPE_H "drelk_ft_web.h"
