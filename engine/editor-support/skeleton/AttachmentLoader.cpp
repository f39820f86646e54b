/*
 * Gives attachment loaders a function table and forwards each public call through it.
 * _spAttachmentLoader_init must succeed before any other call, because every forwarder reads
 * self->vtable. createAttachment clears the error pair first, so error1 and error2 describe only
 * the latest request, and the configure and dispose hooks are skipped when a loader leaves them
 * null.
 */
#include "editor-support/skeleton/AttachmentLoader.h"

#include <cstdio>

#include "editor-support/skeleton/SkeletonInternal.h"

int _spAttachmentLoader_init(spAttachmentLoader* self, void (*dispose)(spAttachmentLoader* self),
                             spAttachment* (*createAttachment)(spAttachmentLoader* self, spSkin* skin,
                                                               spAttachmentType type, const char* name,
                                                               const char* path),
                             void (*configureAttachment)(spAttachmentLoader* self, spAttachment*),
                             void (*disposeAttachment)(spAttachmentLoader* self, spAttachment*))
{
    _spAttachmentLoaderVtable* table = SP_NEW(_spAttachmentLoaderVtable);
    // On failure self->vtable is left as it was and nothing stays allocated.
    if (!table)
        return 0;
    table->createAttachment = createAttachment;
    table->configureAttachment = configureAttachment;
    table->disposeAttachment = disposeAttachment;
    table->dispose = dispose;
    self->vtable = table;
    return 1;
}

void _spAttachmentLoader_deinit(spAttachmentLoader* self)
{
    SP_FREE(self->vtable);
    // The error strings belong to the loader and are freed with it.
    SP_FREE(self->error1);
    SP_FREE(self->error2);
}

void spAttachmentLoader_dispose(spAttachmentLoader* self)
{
    if (!self)
        return;
    // The concrete dispose runs before the record is freed, so it can still read the loader's
    // fields; a null table skips it.
    if (self->vtable)
        self->vtable->dispose(self);
    SP_FREE(self);
}

spAttachment* spAttachmentLoader_createAttachment(spAttachmentLoader* self, spSkin* skin, spAttachmentType type,
                                                  const char* name, const char* path)
{
    SP_FREE(self->error1);
    SP_FREE(self->error2);
    // Reset here so that a request which sets no error leaves both null.
    self->error1 = nullptr;
    self->error2 = nullptr;
    return self->vtable->createAttachment(self, skin, type, name, path);
}

void spAttachmentLoader_configureAttachment(spAttachmentLoader* self, spAttachment* attachment)
{
    if (self->vtable->configureAttachment)
        self->vtable->configureAttachment(self, attachment);
}

void spAttachmentLoader_disposeAttachment(spAttachmentLoader* self, spAttachment* attachment)
{
    if (self->vtable->disposeAttachment)
        self->vtable->disposeAttachment(self, attachment);
}

void _spAttachmentLoader_setError(spAttachmentLoader* self, const char* error1, const char* error2)
{
    _spReplaceString(&self->error1, error1);
    _spReplaceString(&self->error2, error2);
}

void _spAttachmentLoader_setUnknownTypeError(spAttachmentLoader* self, spAttachmentType type)
{
    char buffer[16];
    // 16 bytes hold any int in decimal; type 9 gives the pair "Unknown attachment type: " and "9".
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(type));
    _spAttachmentLoader_setError(self, "Unknown attachment type: ", buffer);
}
