#pragma once
// The one GL header of the renderer: GL 3.3 core or GLES 3 through libepoxy on desktop, the
// WebGL2 (GLES 3) header on the web. Only engine/render includes it.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
