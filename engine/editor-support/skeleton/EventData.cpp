/*
 * Creates and frees event setup data and event instances. Event data owns a copy of its name and
 * its string value. An event only references its data and owns only its own string value.
 */
#include "editor-support/skeleton/EventData.h"

#include "editor-support/skeleton/SkeletonInternal.h"

spEventData* spEventData_create(const char* name)
{
    spEventData* self = SP_NEW(spEventData);
    if (!self)
        return nullptr;
    // Only a failed copy of a non-null name aborts creation.
    self->name = _spCopyString(name);
    if (name && !self->name)
    {
        SP_FREE(self);
        return nullptr;
    }
    return self;
}

void spEventData_dispose(spEventData* self)
{
    if (!self)
        return;
    SP_FREE(self->stringValue);
    SP_FREE(self->name);
    SP_FREE(self);
}

spEvent* spEvent_create(spEventData* data, float time)
{
    spEvent* self = SP_NEW(spEvent);
    if (!self)
        return nullptr;
    self->data = data;
    self->time = time;
    return self;
}

void spEvent_dispose(spEvent* self)
{
    if (!self)
        return;
    SP_FREE(self->stringValue);
    SP_FREE(self);
}
