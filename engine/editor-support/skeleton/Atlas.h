#pragma once

// A texture atlas: page images and the rectangles (regions) cut from them.
struct spAtlas;
struct spAtlasPage;

enum spAtlasFormat
{
    SP_ATLAS_UNKNOWN_FORMAT = 0,
    SP_ATLAS_ALPHA,
    SP_ATLAS_INTENSITY,
    SP_ATLAS_LUMINANCE_ALPHA,
    SP_ATLAS_RGB565,
    SP_ATLAS_RGBA4444,
    SP_ATLAS_RGB888,
    SP_ATLAS_RGBA8888
};

enum spAtlasFilter
{
    SP_ATLAS_UNKNOWN_FILTER = 0,
    SP_ATLAS_NEAREST,
    SP_ATLAS_LINEAR,
    SP_ATLAS_MIPMAP,
    SP_ATLAS_MIPMAP_NEAREST_NEAREST,
    SP_ATLAS_MIPMAP_LINEAR_NEAREST,
    SP_ATLAS_MIPMAP_NEAREST_LINEAR,
    SP_ATLAS_MIPMAP_LINEAR_LINEAR
};

enum spAtlasWrap
{
    SP_ATLAS_WRAP_UNSET = 0,
    SP_ATLAS_CLAMPTOEDGE = 1,
    SP_ATLAS_REPEAT = 2
};

struct spAtlasPage
{
    spAtlas* atlas;
    char* name;
    spAtlasFormat format;
    spAtlasFilter minFilter, magFilter;
    spAtlasWrap uWrap, vWrap;
    void* rendererObject; // the page texture (tessera::Texture2D), retained by the page; null when it failed
    int width, height;
    spAtlasPage* next;
};

struct spAtlasRegion
{
    char* name;
    int x, y, width, height;
    float u, v, u2, v2;
    int offsetX, offsetY;
    int originalWidth, originalHeight;
    int index;
    int rotate;
    int* splits; // 4 values or null
    int* pads;   // 4 values or null; only with splits
    spAtlasPage* page;
    spAtlasRegion* next;
};

struct spAtlas
{
    spAtlasPage* pages;
    spAtlasRegion* regions;
    void* rendererObject;
};

// Reads atlas text of the given length (no terminator needed); directory is prefixed to every page
// image path. Null, with everything built so far disposed, when the text is malformed.
spAtlas* spAtlas_create(const char* data, int length, const char* directory, void* rendererObject);
// Null when the file cannot be read or its text is malformed.
spAtlas* spAtlas_createFromFile(const char* path, void* rendererObject);

spAtlasPage* spAtlasPage_create(spAtlas* atlas, const char* name);
// Releases the page texture, then frees the page.
void spAtlasPage_dispose(spAtlasPage* self);
spAtlasRegion* spAtlasRegion_create();
void spAtlasRegion_dispose(spAtlasRegion* self);
void spAtlas_dispose(spAtlas* self);
spAtlasRegion* spAtlas_findRegion(const spAtlas* self, const char* name);

// The page texture from the engine's texture cache, retained and set up with the page's filters
// and wraps; width and height become its pixel size. A missing image leaves the page without one.
void _spAtlasPage_createTexture(spAtlasPage* self, const char* path);
void _spAtlasPage_disposeTexture(spAtlasPage* self);
