/*
 * Creates and frees the setup data of the three constraint kinds through two shared templates.
 * Each created record owns a copy of its name, and disposal frees the name and the bones array
 * along with the record.
 */
#include "editor-support/skeleton/ConstraintData.h"

#include "editor-support/skeleton/SkeletonInternal.h"

namespace {

// A null name is accepted; only a failed copy of a non-null name undoes the allocation and returns
// null.
template <typename Data> Data* createNamed(const char* name)
{
    Data* self = SP_NEW(Data);
    if (!self)
        return nullptr;
    self->name = _spCopyString(name);
    if (name && !self->name)
    {
        SP_FREE(self);
        return nullptr;
    }
    return self;
}

template <typename Data> void disposeNamed(Data* self)
{
    if (!self)
        return;
    SP_FREE(self->name);
    // Only the array of pointers is freed, not the bone data it points to.
    SP_FREE(self->bones);
    SP_FREE(self);
}

} // namespace

spIkConstraintData* spIkConstraintData_create(const char* name)
{
    spIkConstraintData* self = createNamed<spIkConstraintData>(name);
    if (self)
    {
        // IK data alone gets defaults here: bend direction 1 and full mix.
        self->bendDirection = 1;
        self->mix = 1;
    }
    return self;
}

void spIkConstraintData_dispose(spIkConstraintData* self) { disposeNamed(self); }

spTransformConstraintData* spTransformConstraintData_create(const char* name)
{
    return createNamed<spTransformConstraintData>(name);
}

void spTransformConstraintData_dispose(spTransformConstraintData* self) { disposeNamed(self); }

spPathConstraintData* spPathConstraintData_create(const char* name) { return createNamed<spPathConstraintData>(name); }

void spPathConstraintData_dispose(spPathConstraintData* self) { disposeNamed(self); }
