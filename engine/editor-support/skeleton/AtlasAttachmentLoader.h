#pragma once

#include "editor-support/skeleton/AttachmentLoader.h"

struct spAtlas;

// Makes region and mesh attachments from the regions of an atlas it does not own.
struct spAtlasAttachmentLoader
{
    spAttachmentLoader super;
    spAtlas* atlas;
};

spAtlasAttachmentLoader* spAtlasAttachmentLoader_create(spAtlas* atlas);
