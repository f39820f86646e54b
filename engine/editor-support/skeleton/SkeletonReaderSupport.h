#pragma once

// What the JSON and binary skeleton readers share.

struct spAttachment;
struct spVertexAttachment;

// Replaces *error with prefix + subject (a null subject is empty), cut to 255 bytes.
void _spSkeletonReader_setError(char** error, const char* prefix, const char* subject);

// A draw order from (slot index, offset) pairs over slotsCount slots, into order (slotsCount
// entries): the listed slots move by their offsets, the others keep their relative order in the
// gaps. -1 on success; else the position of the first pair that is out of range, out of slot order
// or lands on a taken place. scratch holds slotsCount ints.
int _spSkeletonReader_buildDrawOrder(int slotsCount, const int* slotIndices, const int* offsets, int count, int* order,
                                     int* scratch);

// Floats of deform data a vertex attachment takes: 2 per (vertex, bone) pair when weighted, else
// one per setup float.
int _spSkeletonReader_deformLength(const spVertexAttachment* attachment);

// True for the kinds that are vertex attachments.
bool _spSkeletonReader_isVertexAttachment(const spAttachment* attachment);
