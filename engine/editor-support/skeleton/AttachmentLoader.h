/*
 * Declares the loader record and its function table. A concrete loader puts spAttachmentLoader
 * first, fills the table through _spAttachmentLoader_init and reports failures with the _setError
 * functions, while callers go through the spAttachmentLoader_ wrappers, which dispatch through the
 * table.
 */
#pragma once

#include "editor-support/skeleton/Attachment.h"

struct spSkin;
struct spAttachmentLoader;

struct _spAttachmentLoaderVtable
{
    // Receives the skin, type, name and path of each request made through
    // spAttachmentLoader_createAttachment, after both error strings have been cleared.
    spAttachment* (*createAttachment)(spAttachmentLoader* self, spSkin* skin, spAttachmentType type, const char* name,
                                      const char* path);
    void (*configureAttachment)(spAttachmentLoader* self, spAttachment* attachment); // may be null
    void (*disposeAttachment)(spAttachmentLoader* self, spAttachment* attachment);   // may be null
    // Called by spAttachmentLoader_dispose before the record is freed; it must be set, since the
    // wrapper calls it whenever a table exists.
    void (*dispose)(spAttachmentLoader* self);
};

// A concrete loader begins with this record. error1 and error2 hold the last failure's
// message and subject (both null after a success).
struct spAttachmentLoader
{
    char* error1;
    char* error2;
    const _spAttachmentLoaderVtable* vtable;
};

// 0 when the table cannot be allocated.
int _spAttachmentLoader_init(spAttachmentLoader* self, void (*dispose)(spAttachmentLoader* self),
                             spAttachment* (*createAttachment)(spAttachmentLoader* self, spSkin* skin,
                                                               spAttachmentType type, const char* name,
                                                               const char* path),
                             void (*configureAttachment)(spAttachmentLoader* self, spAttachment*),
                             void (*disposeAttachment)(spAttachmentLoader* self, spAttachment*));
// Frees the table and both error strings, but not the record itself.
void _spAttachmentLoader_deinit(spAttachmentLoader* self);
void _spAttachmentLoader_setError(spAttachmentLoader* self, const char* error1, const char* error2);
void _spAttachmentLoader_setUnknownTypeError(spAttachmentLoader* self, spAttachmentType type);

// Accepts null; frees the record after the table's dispose has run.
void spAttachmentLoader_dispose(spAttachmentLoader* self);
spAttachment* spAttachmentLoader_createAttachment(spAttachmentLoader* self, spSkin* skin, spAttachmentType type,
                                                  const char* name, const char* path);
// Both do nothing when the loader left the matching hook null.
void spAttachmentLoader_configureAttachment(spAttachmentLoader* self, spAttachment* attachment);
void spAttachmentLoader_disposeAttachment(spAttachmentLoader* self, spAttachment* attachment);
