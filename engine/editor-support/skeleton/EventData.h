#pragma once

struct spEventData
{
    char* name;
    int intValue;
    float floatValue;
    char* stringValue;
};

// One firing of an event, kept by event timelines.
struct spEvent
{
    spEventData* data;
    float time;
    int intValue;
    float floatValue;
    char* stringValue;
};

spEventData* spEventData_create(const char* name);
void spEventData_dispose(spEventData* self);
spEvent* spEvent_create(spEventData* data, float time);
void spEvent_dispose(spEvent* self);
