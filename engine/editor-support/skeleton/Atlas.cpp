/*
 * Parses atlas text into a list of pages and a list of regions and loads each page's texture.
 * Reader cuts the buffer into trimmed lines and splits the text after each line's first ':' into
 * up to four comma-separated values; the part before ':' is never checked, so the lines must come
 * in the fixed order spAtlas_create reads them in. A blank line ends a page, the next non-blank
 * line names a new page followed by its size, format, filter and repeat lines, and any other line
 * names a region of the current page followed by its rotate, xy, size, optional split and pad,
 * orig, offset and index lines. Pages and regions are appended in text order, and any read or
 * allocation failure disposes the whole atlas and returns null. Page textures come from the engine
 * texture cache, are retained while the page holds them, and are released in
 * _spAtlasPage_disposeTexture.
 */
#include "editor-support/skeleton/Atlas.h"

#include <climits>
#include <cstring>
#include <string>

#include "core/Director.h"
#include "core/Log.h"
#include "editor-support/skeleton/SkeletonFile.h"
#include "editor-support/skeleton/SkeletonInternal.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

using namespace tessera;

spAtlasPage* spAtlasPage_create(spAtlas* atlas, const char* name)
{
    spAtlasPage* self = SP_NEW(spAtlasPage);
    if (!self)
        return nullptr;
    self->atlas = atlas;
    // A null name is accepted; only a failed copy of a non-null name makes creation fail.
    self->name = _spCopyString(name);
    if (name && !self->name)
    {
        SP_FREE(self);
        return nullptr;
    }
    return self;
}

void spAtlasPage_dispose(spAtlasPage* self)
{
    if (!self)
        return;
    _spAtlasPage_disposeTexture(self);
    SP_FREE(self->name);
    SP_FREE(self);
}

spAtlasRegion* spAtlasRegion_create() { return SP_NEW(spAtlasRegion); }

void spAtlasRegion_dispose(spAtlasRegion* self)
{
    if (!self)
        return;
    SP_FREE(self->name);
    SP_FREE(self->splits);
    SP_FREE(self->pads);
    SP_FREE(self);
}

void spAtlas_dispose(spAtlas* self)
{
    if (!self)
        return;
    // Regions only point at pages and are freed without touching them, so the order of these two
    // loops does not matter.
    for (spAtlasPage* page = self->pages; page;)
    {
        spAtlasPage* next = page->next;
        spAtlasPage_dispose(page);
        page = next;
    }
    for (spAtlasRegion* region = self->regions; region;)
    {
        spAtlasRegion* next = region->next;
        spAtlasRegion_dispose(region);
        region = next;
    }
    SP_FREE(self);
}

spAtlasRegion* spAtlas_findRegion(const spAtlas* self, const char* name)
{
    if (!name)
        return nullptr;
    // Linear search in text order: the first region with the name wins, and regions without a name
    // are passed over.
    for (spAtlasRegion* region = self->regions; region; region = region->next)
        if (region->name && std::strcmp(region->name, name) == 0)
            return region;
    return nullptr;
}

void _spAtlasPage_disposeTexture(spAtlasPage* self)
{
    // Only a page whose image loaded holds a texture; release balances the retain in
    // _spAtlasPage_createTexture, and the reset to null makes a second call do nothing.
    if (auto* texture = static_cast<Texture2D*>(self->rendererObject))
        texture->release();
    self->rendererObject = nullptr;
}

namespace {

// A line of the text: [begin, end).
struct Span
{
    const char* begin = nullptr;
    const char* end = nullptr;
    size_t length() const { return static_cast<size_t>(end - begin); }
    bool empty() const { return begin == end; }
};

// The same characters std::isspace accepts in the "C" locale, tested without any locale lookup.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

Span trim(Span s)
{
    while (s.begin < s.end && isBlank(*s.begin))
        ++s.begin;
    while (s.end > s.begin && isBlank(s.end[-1]))
        --s.end;
    return s;
}

struct Reader
{
    const char* position;
    const char* end;

    // A line ends at '\n' or at the buffer end; the '\n' is consumed and a trailing '\r' is
    // removed by trim. False only once the buffer is used up, so text ending in "\n" yields no
    // extra empty line.
    bool readLine(Span* line)
    {
        if (position >= end)
            return false;
        line->begin = position;
        const char* feed = static_cast<const char*>(std::memchr(position, '\n', static_cast<size_t>(end - position)));
        line->end = feed ? feed : end;
        position = feed ? feed + 1 : end;
        *line = trim(*line);
        return true;
    }

    // The trimmed text after the line's first ':'; false without a line or a ':'.
    bool readValue(Span* value)
    {
        Span line;
        if (!readLine(&line))
            return false;
        const char* colon = static_cast<const char*>(std::memchr(line.begin, ':', line.length()));
        if (!colon)
            return false;
        *value = trim(Span{colon + 1, line.end});
        return true;
    }

    // 1 to 4 comma-separated elements after the first ':' (the fourth keeps further commas); 0 for none.
    int readTuple(Span tuple[4])
    {
        Span line;
        if (!readLine(&line))
            return 0;
        const char* colon = static_cast<const char*>(std::memchr(line.begin, ':', line.length()));
        if (!colon)
            return 0;
        const char* start = colon + 1;
        int i = 0;
        for (; i < 3; ++i)
        {
            const char* comma =
                static_cast<const char*>(std::memchr(start, ',', static_cast<size_t>(line.end - start)));
            if (!comma)
                break;
            tuple[i] = trim(Span{start, comma});
            start = comma + 1;
        }
        // The last element is always written, so a line with nothing after ':' gives a count of 1
        // and one empty element.
        tuple[i] = trim(Span{start, line.end});
        return i + 1;
    }
};

// Base 10 with an optional sign, up to the first other character; clamped to the int range.
int toInt(Span s)
{
    const char* p = s.begin;
    bool negative = false;
    if (p < s.end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    long long value = 0;
    for (; p < s.end && *p >= '0' && *p <= '9'; ++p)
    {
        value = value * 10 + (*p - '0');
        if (value > 2147483648LL)
            value = 2147483648LL;
    }
    value = negative ? -value : value;
    return static_cast<int>(value > INT_MAX ? INT_MAX : value);
}

// A word matches a list word that begins with it; the list is searched from the end; 0 for none.
int indexOf(const char* const* words, int count, Span word)
{
    const size_t length = word.length();
    for (int i = count - 1; i >= 0; --i)
        if (std::strlen(words[i]) >= length && std::strncmp(words[i], word.begin, length) == 0)
            return i;
    return 0;
}

// True when s is a prefix of word, so "n" matches "none" and "t" matches "true".
bool matches(const char* word, Span s)
{
    return std::strlen(word) >= s.length() && std::strncmp(word, s.begin, s.length()) == 0;
}

// Positions line up with the spAtlasFormat and spAtlasFilter values, so indexOf results are cast
// straight to those enums.
const char* const kFormatNames[] = {"",       "Alpha",    "Intensity", "LuminanceAlpha",
                                    "RGB565", "RGBA4444", "RGB888",    "RGBA8888"};
const char* const kFilterNames[] = {"",
                                    "Nearest",
                                    "Linear",
                                    "MipMap",
                                    "MipMapNearestNearest",
                                    "MipMapLinearNearest",
                                    "MipMapNearestLinear",
                                    "MipMapLinearLinear"};

char* copySpan(Span s)
{
    // Spans point into the input buffer and have no terminator, so the copy gets one extra byte
    // for it.
    char* copy = static_cast<char*>(_spMalloc(s.length() + 1, __FILE__, __LINE__));
    if (!copy)
        return nullptr;
    std::memcpy(copy, s.begin, s.length());
    copy[s.length()] = 0;
    return copy;
}

// SP_ATLAS_MIPMAP behaves as linear-linear; linear, unknown and any other value give GL_LINEAR.
GLenum glFilter(spAtlasFilter filter)
{
    switch (filter)
    {
    case SP_ATLAS_NEAREST:
        return GL_NEAREST;
    case SP_ATLAS_MIPMAP:
    case SP_ATLAS_MIPMAP_LINEAR_LINEAR:
        return GL_LINEAR_MIPMAP_LINEAR;
    case SP_ATLAS_MIPMAP_NEAREST_NEAREST:
        return GL_NEAREST_MIPMAP_NEAREST;
    case SP_ATLAS_MIPMAP_LINEAR_NEAREST:
        return GL_LINEAR_MIPMAP_NEAREST;
    case SP_ATLAS_MIPMAP_NEAREST_LINEAR:
        return GL_NEAREST_MIPMAP_LINEAR;
    default:
        return GL_LINEAR;
    }
}

// Every value glFilter returns other than GL_NEAREST and GL_LINEAR is a mipmap mode.
bool isMipmapFilter(GLenum filter) { return filter != GL_NEAREST && filter != GL_LINEAR; }

// E.g. 256 & 255 is 0, so true; 0 and negative values give false.
bool isPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// Everything built so far is already linked into the atlas before a later step can fail, so this
// single dispose frees it.
spAtlas* fail(spAtlas* atlas)
{
    spAtlas_dispose(atlas);
    return nullptr;
}

} // namespace

spAtlas* spAtlas_create(const char* data, int length, const char* directory, void* rendererObject)
{
    // Length 0 returns an atlas without reading any line.
    if (!data || length < 0)
        return nullptr;
    spAtlas* self = SP_NEW(spAtlas);
    if (!self)
        return nullptr;
    self->rendererObject = rendererObject;

    const size_t directoryLength = directory ? std::strlen(directory) : 0;
    // E.g. directory "images" and page "a.png" give "images/a.png"; "images/" or "images\" gets no
    // extra '/'.
    const bool needsSlash =
        directoryLength > 0 && directory[directoryLength - 1] != '/' && directory[directoryLength - 1] != '\\';
    Reader reader{data, data + length};
    spAtlasPage* page = nullptr;
    spAtlasPage* lastPage = nullptr;
    spAtlasRegion* lastRegion = nullptr;
    Span line;
    Span tuple[4];
    while (reader.readLine(&line))
    {
        // The next non-blank line then starts a new page.
        if (line.empty())
        {
            page = nullptr;
            continue;
        }
        if (!page)
        {
            char* name = copySpan(line);
            if (!name)
                return fail(self);
            // spAtlasPage_create takes its own copy, so the local copy is freed once the image
            // path is built.
            page = spAtlasPage_create(self, name);
            if (!page)
            {
                SP_FREE(name);
                return fail(self);
            }
            std::string imagePath(directory ? directory : "", directoryLength);
            if (needsSlash)
                imagePath += '/';
            imagePath += name;
            SP_FREE(name);
            // The page is linked before its other lines are read, so fail() frees it when one of
            // them is bad.
            if (lastPage)
                lastPage->next = page;
            else
                self->pages = page;
            lastPage = page;

            // Two elements make this a size line and the format line follows; otherwise this line
            // is the format line. E.g. "size: 512,256" sets 512 by 256, then "format: RGBA8888"
            // gives 7.
            int count = reader.readTuple(tuple);
            if (count == 0)
                return fail(self);
            if (count == 2)
            {
                page->width = toInt(tuple[0]);
                page->height = toInt(tuple[1]);
                if (reader.readTuple(tuple) == 0)
                    return fail(self);
            }
            page->format = static_cast<spAtlasFormat>(indexOf(kFormatNames, 8, tuple[0]));

            count = reader.readTuple(tuple);
            if (count == 0)
                return fail(self);
            // E.g. "filter: Linear,Nearest" gives min 2 and mag 1.
            page->minFilter = static_cast<spAtlasFilter>(indexOf(kFilterNames, 8, tuple[0]));
            // One word names both filters.
            page->magFilter = static_cast<spAtlasFilter>(indexOf(kFilterNames, 8, tuple[count > 1 ? 1 : 0]));

            Span value;
            if (!reader.readValue(&value))
                return fail(self);
            // Both axes clamp unless the value is "x" (u repeats), "y" (v repeats) or a prefix of
            // "xy" longer than one character (both repeat); "none", its prefixes and any other
            // value keep clamping.
            page->uWrap = SP_ATLAS_CLAMPTOEDGE;
            page->vWrap = SP_ATLAS_CLAMPTOEDGE;
            if (!matches("none", value))
            {
                if (value.length() == 1)
                {
                    if (*value.begin == 'x')
                        page->uWrap = SP_ATLAS_REPEAT;
                    else if (*value.begin == 'y')
                        page->vWrap = SP_ATLAS_REPEAT;
                }
                else if (matches("xy", value))
                {
                    page->uWrap = SP_ATLAS_REPEAT;
                    page->vWrap = SP_ATLAS_REPEAT;
                }
            }
            // Called after the filters and wraps are set because texture setup reads them; a load
            // failure does not stop the parse.
            _spAtlasPage_createTexture(page, imagePath.c_str());
            continue;
        }

        // Reached only with a current page, which the header branch above set, so every region
        // belongs to it.
        spAtlasRegion* region = spAtlasRegion_create();
        if (!region)
            return fail(self);
        if (lastRegion)
            lastRegion->next = region;
        else
            self->regions = region;
        lastRegion = region;
        region->page = page;
        region->name = copySpan(line);
        if (!region->name)
            return fail(self);

        Span value;
        if (!reader.readValue(&value))
            return fail(self);
        // "true" or any prefix of it such as "t" gives 1; anything else gives 0.
        region->rotate = matches("true", value);

        // xy and size lines must each have exactly two elements.
        if (reader.readTuple(tuple) != 2)
            return fail(self);
        region->x = toInt(tuple[0]);
        region->y = toInt(tuple[1]);
        if (reader.readTuple(tuple) != 2)
            return fail(self);
        region->width = toInt(tuple[0]);
        region->height = toInt(tuple[1]);

        // A page of no size (its image failed and it had no size line) gives no texture rectangle.
        const float pageWidth = static_cast<float>(page->width), pageHeight = static_cast<float>(page->height);
        // Edges summed wide: a corner and a size near the int limits would overflow.
        const auto across = [](long long pixels, float size) {
            // E.g. x 100 and width 50 on a page 512 wide give u = 100/512 ≈ 0.195 and u2 = 150/512
            // ≈ 0.293.
            return size > 0 ? static_cast<float>(pixels) / size : 0.0f;
        };
        const long long x = region->x, y = region->y;
        region->u = across(x, pageWidth);
        region->v = across(y, pageHeight);
        // A rotated region is stored turned a quarter, so its height runs along u and its width
        // along v.
        if (region->rotate)
        {
            region->u2 = across(x + region->height, pageWidth);
            region->v2 = across(y + region->width, pageHeight);
        }
        else
        {
            region->u2 = across(x + region->width, pageWidth);
            region->v2 = across(y + region->height, pageHeight);
        }

        // Split and pad lines are optional and have four elements; the first line after size
        // without four elements is read as orig, and pads are only looked for after splits.
        int count = reader.readTuple(tuple);
        if (count == 0)
            return fail(self);
        if (count == 4)
        {
            region->splits = SP_MALLOC(int, 4);
            if (!region->splits)
                return fail(self);
            for (int i = 0; i < 4; ++i)
                region->splits[i] = toInt(tuple[i]);
            count = reader.readTuple(tuple);
            if (count == 0)
                return fail(self);
            if (count == 4)
            {
                region->pads = SP_MALLOC(int, 4);
                if (!region->pads)
                    return fail(self);
                for (int i = 0; i < 4; ++i)
                    region->pads[i] = toInt(tuple[i]);
                // The line after pads is read as orig.
                if (reader.readTuple(tuple) == 0)
                    return fail(self);
            }
        }
        region->originalWidth = toInt(tuple[0]);
        region->originalHeight = count > 1 ? toInt(tuple[1]) : 0;

        // Offset line; a single element leaves offsetY at 0.
        count = reader.readTuple(tuple);
        if (count == 0)
            return fail(self);
        region->offsetX = toInt(tuple[0]);
        region->offsetY = count > 1 ? toInt(tuple[1]) : 0;

        // E.g. "index: -1" gives -1.
        if (!reader.readValue(&value))
            return fail(self);
        region->index = toInt(value);
    }
    return self;
}

spAtlas* spAtlas_createFromFile(const char* path, void* rendererObject)
{
    if (!path)
        return nullptr;
    // The directory: up to the later of the last '/' and the last '\'; "/" itself when that is the first.
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* separator = slash > backslash ? slash : backslash;
    std::string directory;
    // E.g. "data/hero.atlas" gives "data" and "/hero.atlas" gives "/"; without a separator the
    // directory stays empty and image names are used as written.
    if (separator)
        directory.assign(path, separator == path ? 1 : static_cast<size_t>(separator - path));
    int length = 0;
    char* data = _spUtil_readFile(path, &length);
    if (!data)
        return nullptr;
    spAtlas* atlas = spAtlas_create(data, length, directory.c_str(), rendererObject);
    // The atlas keeps copies of every name and no span, so nothing points into data once it is
    // freed.
    SP_FREE(data);
    return atlas;
}

void _spAtlasPage_createTexture(spAtlasPage* self, const char* path)
{
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(path);
    if (!texture)
    {
        // The page keeps the size of its size line and no texture: its regions are not drawn.
        tessera::log("_spAtlasPage_createTexture Error %s", path);
        return;
    }
    // The page's reference; _spAtlasPage_disposeTexture releases it.
    texture->retain();
    const int width = texture->getPixelsWide(), height = texture->getPixelsHigh();
    GLenum minFilter = glFilter(self->minFilter);
    GLenum magFilter = glFilter(self->magFilter);
    // Magnification has no mipmaps; minification gets them where GL ES can make them.
    if (isMipmapFilter(magFilter))
        magFilter = GL_LINEAR;
    if (isMipmapFilter(minFilter))
    {
        // E.g. 512 by 256 gets mipmaps, while 500 by 256 falls back to a GL_LINEAR min filter.
        if (isPowerOfTwo(width) && isPowerOfTwo(height))
            texture->generateMipmap();
        else
            minFilter = GL_LINEAR;
    }
    // Any wrap other than clamp, unset included, becomes GL_REPEAT.
    const Texture2D::TexParams params{
        minFilter, magFilter, static_cast<GLuint>(self->uWrap == SP_ATLAS_CLAMPTOEDGE ? GL_CLAMP_TO_EDGE : GL_REPEAT),
        static_cast<GLuint>(self->vWrap == SP_ATLAS_CLAMPTOEDGE ? GL_CLAMP_TO_EDGE : GL_REPEAT)};
    texture->setTexParameters(params);
    self->rendererObject = texture;
    // The image size replaces any size line; page lines all come before their regions, so region
    // UVs divide by the loaded size when the image loads.
    self->width = width;
    self->height = height;
}
