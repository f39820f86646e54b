#include "editor-support/skeleton/Atlas.h"

#include <cstring>

#include "editor-support/skeleton/SkeletonInternal.h"
#include "renderer/Texture2D.h"

using namespace tessera;

spAtlasPage* spAtlasPage_create(spAtlas* atlas, const char* name)
{
    spAtlasPage* self = SP_NEW(spAtlasPage);
    if (!self)
        return nullptr;
    self->atlas = atlas;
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
    for (spAtlasRegion* region = self->regions; region; region = region->next)
        if (region->name && std::strcmp(region->name, name) == 0)
            return region;
    return nullptr;
}

void _spAtlasPage_disposeTexture(spAtlasPage* self)
{
    if (auto* texture = static_cast<Texture2D*>(self->rendererObject))
        texture->release();
    self->rendererObject = nullptr;
}
