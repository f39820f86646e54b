#pragma once

#include "editor-support/skeleton/AttachmentLoader.h"

struct spAtlas;
struct spAtlasAttachmentLoader;

// The atlas loader's attachments, each region and mesh given the AttachmentVertices it draws with
// (kept in its rendererObject and deleted with it). Does not own the atlas.
struct EngineAttachmentLoader
{
    spAttachmentLoader super;
    spAtlasAttachmentLoader* atlasLoader;
};

EngineAttachmentLoader* EngineAttachmentLoader_create(spAtlas* atlas);
