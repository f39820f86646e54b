// Setup data of the skeleton runtime: allocation hooks, growable arrays, records, skins, loaders.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SkeletonBuilder.h"

namespace {

TEST(SkeletonMemory, CallocZeroesAndRefusesOverflow)
{
    // 3 × 8 = 24 bytes, all zero.
    auto* block = static_cast<unsigned char*>(_spCalloc(3, 8, __FILE__, __LINE__));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(block[i], 0) << "byte " << i;
    _spFree(block);
    // SIZE_MAX / 4 × 8 does not fit in size_t. The call returns null rather than allocating a
    // wrapped-around size.
    EXPECT_EQ(_spCalloc(SIZE_MAX / 4, 8, __FILE__, __LINE__), nullptr);
    _spFree(nullptr); // handed on to the allocator, which accepts it
}

TEST(SkeletonArrays, GrowthFollowsTheRule)
{
    struct Case
    {
        int initialCapacity;
        int fill;
        int capacityAfterOneMore;
    };
    // Full arrays grow to max(8, size × 1.75).
    const Case cases[] = {{0, 0, 8}, {20, 20, 35}, {8, 8, 14}, {3, 3, 8}};
    for (const Case& c : cases)
    {
        spFloatArray* array = spFloatArray_create(c.initialCapacity);
        for (int i = 0; i < c.fill; ++i)
            ASSERT_TRUE(spFloatArray_add(array, static_cast<float>(i)));
        ASSERT_TRUE(spFloatArray_add(array, 99));
        EXPECT_EQ(array->capacity, c.capacityAfterOneMore) << "from " << c.fill;
        EXPECT_EQ(array->size, c.fill + 1);
        // Items survive the reallocation in order.
        for (int i = 0; i < c.fill; ++i)
            EXPECT_EQ(array->items[i], i);
        EXPECT_EQ(array->items[c.fill], 99);
        spFloatArray_dispose(array);
    }
}

TEST(SkeletonArrays, SizeCapacityRemoveAndPop)
{
    spIntArray* array = spIntArray_create(2);
    ASSERT_EQ(spIntArray_setSize(array, 10), array);
    // 10 × 1.75 = 17.5, truncated to 17.
    EXPECT_EQ(array->capacity, 17); // 10 × 1.75
    EXPECT_EQ(array->size, 10);
    // A negative size returns null and leaves size and items as they were.
    EXPECT_EQ(spIntArray_setSize(array, -1), nullptr);
    EXPECT_EQ(array->size, 10);
    ASSERT_TRUE(spIntArray_ensureCapacity(array, 40));
    // `ensureCapacity` sets the exact capacity asked for, without the 1.75 factor, and does not
    // change the size.
    EXPECT_EQ(array->capacity, 40);
    EXPECT_EQ(array->size, 10);

    spIntArray_clear(array);
    for (int value : {1, 2, 3, 4})
        spIntArray_add(array, value);
    // Removing index 1 shifts the later items down by one.
    spIntArray_removeAt(array, 1);
    spIntArray_removeAt(array, 7); // outside: nothing
    ASSERT_EQ(array->size, 3);
    EXPECT_EQ(array->items[0], 1);
    EXPECT_EQ(array->items[1], 3);
    EXPECT_EQ(array->items[2], 4);
    EXPECT_EQ(spIntArray_pop(array), 4);
    EXPECT_EQ(spIntArray_pop(array), 3);
    EXPECT_EQ(spIntArray_pop(array), 1);
    EXPECT_EQ(spIntArray_pop(array), 0); // empty: nothing to take, size stays 0
    EXPECT_EQ(array->size, 0);
    spIntArray_dispose(array);

    // A size whose growth does not fit a 32-bit count is refused, the array kept.
    spShortArray* shorts = spShortArray_create(1);
    // 2000000000 × 1.75 exceeds the int range, so the capacity stays 1.
    EXPECT_EQ(spShortArray_setSize(shorts, 2000000000), nullptr);
    EXPECT_EQ(shorts->capacity, 1);
    // A negative initial capacity gives no array.
    EXPECT_EQ(spShortArray_create(-1), nullptr);
    spShortArray_dispose(shorts);
}

TEST(SkeletonColor, AddClampsAfterAdding)
{
    spColor color{0.9f, 0.5f, 0.1f, 1};
    // Each channel is summed, then clamped to [0, 1]: r 1.1 → 1, b −0.1 → 0, a 1.5 → 1.
    spColor_addFloats(&color, 0.2f, 0, -0.2f, 0.5f);
    EXPECT_FLOAT_EQ(color.r, 1);
    EXPECT_FLOAT_EQ(color.g, 0.5f);
    EXPECT_FLOAT_EQ(color.b, 0);
    EXPECT_FLOAT_EQ(color.a, 1);
    spColor_setFromFloats(&color, -3, 2, 0.25f, 7); // setting does not clamp
    EXPECT_FLOAT_EQ(color.r, -3);
    spColor_clamp(&color);
    EXPECT_FLOAT_EQ(color.r, 0);
    EXPECT_FLOAT_EQ(color.g, 1);
    EXPECT_FLOAT_EQ(color.b, 0.25f);
    EXPECT_FLOAT_EQ(color.a, 1);
}

// A loader that records what it is told, to see the data free what it owns and in which order.
struct RecordingLoader
{
    // `super` is the first member, so the loader pointer the hooks receive can be cast back to the
    // whole record.
    spAttachmentLoader super;
    std::vector<std::string>* log;
};

void recordingDispose(spAttachmentLoader* loader)
{
    reinterpret_cast<RecordingLoader*>(loader)->log->push_back("loader dispose");
    _spAttachmentLoader_deinit(loader);
}

// Creates only region and point attachments. Any other type records the unknown-type error and
// returns null.
spAttachment* recordingCreate(spAttachmentLoader* loader, spSkin*, spAttachmentType type, const char* name, const char*)
{
    switch (type)
    {
    case SP_ATTACHMENT_REGION:
        return &spRegionAttachment_create(name)->super;
    case SP_ATTACHMENT_POINT:
        return &spPointAttachment_create(name)->super.super;
    default:
        _spAttachmentLoader_setUnknownTypeError(loader, type);
        return nullptr;
    }
}

void recordingDisposeAttachment(spAttachmentLoader* loader, spAttachment* attachment)
{
    // Only records the name, so the log shows when and in what order disposal reaches the loader.
    reinterpret_cast<RecordingLoader*>(loader)->log->push_back(std::string("attachment ") + attachment->name);
}

RecordingLoader* createRecordingLoader(std::vector<std::string>* log)
{
    auto* loader = static_cast<RecordingLoader*>(_spCalloc(1, sizeof(RecordingLoader), __FILE__, __LINE__));
    // Installs the dispose, create and attachment-dispose hooks, and passes null for the fourth.
    _spAttachmentLoader_init(&loader->super, recordingDispose, recordingCreate, nullptr, recordingDisposeAttachment);
    loader->log = log;
    return loader;
}

TEST(SkeletonData, DisposeCountsReferencesAndFreesOwnedLoaderLast)
{
    std::vector<std::string> log;
    RecordingLoader* loader = createRecordingLoader(&log);
    SkeletonBuilder builder;
    builder.slot("body", builder.bone("root"));
    spSkin* skin = builder.skin("default");
    spAttachment* region =
        spAttachmentLoader_createAttachment(&loader->super, skin, SP_ATTACHMENT_REGION, "torso", "torso");
    // Tying the region to the loader lets its disposal reach `recordingDisposeAttachment`.
    region->attachmentLoader = &loader->super;
    spSkin_addAttachment(skin, 0, "torso", region);
    spSkeletonData* data = builder.finish();
    // The data takes the loader, so disposing the data also disposes the loader, as the final log
    // shows.
    data->attachmentLoader = &loader->super;

    spSkeletonData_addref(data);
    EXPECT_EQ(data->refCount, 2);
    // Dispose only decrements while other references remain. Nothing is freed, and the bones stay
    // readable.
    spSkeletonData_dispose(data);
    EXPECT_EQ(data->refCount, 1);
    EXPECT_TRUE(log.empty());
    EXPECT_STREQ(data->bones[0]->name, "root");

    spSkeletonData_dispose(data);
    // The skins go with the data first; the loader is told of its attachment, then goes itself.
    EXPECT_EQ(log, (std::vector<std::string>{"attachment torso", "loader dispose"}));
}

TEST(SkeletonData, LoaderErrorsDescribeTheLastCall)
{
    std::vector<std::string> log;
    RecordingLoader* loader = createRecordingLoader(&log);
    // The path type falls to the default branch. error2 carries the type's enum value as decimal
    // text.
    EXPECT_EQ(spAttachmentLoader_createAttachment(&loader->super, nullptr, SP_ATTACHMENT_PATH, "p", "p"), nullptr);
    EXPECT_STREQ(loader->super.error1, "Unknown attachment type: ");
    EXPECT_STREQ(loader->super.error2, "4");
    spAttachment* point = spAttachmentLoader_createAttachment(&loader->super, nullptr, SP_ATTACHMENT_POINT, "pt", "pt");
    ASSERT_NE(point, nullptr);
    // A successful call clears both messages left by the failed one.
    EXPECT_EQ(loader->super.error1, nullptr);
    EXPECT_EQ(loader->super.error2, nullptr);
    spAttachment_dispose(point);
    // No data owns this loader, so the test disposes it directly.
    spAttachmentLoader_dispose(&loader->super);
}

TEST(SkeletonData, LookUpsScanInOrder)
{
    SkeletonBuilder builder;
    spBoneData* root = builder.bone("root");
    builder.slot("a", root);
    builder.slot("twin", root);
    builder.slot("twin", root);
    spSkeletonData* data = builder.finish();
    struct Case
    {
        const char* name;
        int index;
    };
    // The scan goes in order: of the two "twin" slots the first (index 1) is found, and an empty
    // name matches nothing.
    for (const Case& c : {Case{"a", 0}, Case{"twin", 1}, Case{"missing", -1}, Case{"", -1}})
        EXPECT_EQ(spSkeletonData_findSlotIndex(data, c.name), c.index) << c.name;
    EXPECT_EQ(spSkeletonData_findSlot(data, "twin"), data->slots[1]);
    EXPECT_EQ(spSkeletonData_findBoneIndex(data, "root"), 0);
    EXPECT_EQ(spSkeletonData_findBone(data, "Root"), nullptr); // exact bytes
    EXPECT_EQ(spSkeletonData_findAnimation(data, "walk"), nullptr);
    spSkeletonData_dispose(data);
}

TEST(SkeletonSkin, LookUpThroughBucketsFindsNewestFirst)
{
    spSkin* skin = spSkin_create("default");
    spAttachment* first = &spPointAttachment_create("first")->super.super;
    spAttachment* second = &spPointAttachment_create("second")->super.super;
    spAttachment* five = &spPointAttachment_create("five")->super.super;
    spAttachment* hundredFive = &spPointAttachment_create("105")->super.super;
    spSkin_addAttachment(skin, 3, "hat", first);
    // Adding under an existing slot-and-name key keeps both entries, and the lookup finds the
    // newer one.
    spSkin_addAttachment(skin, 3, "hat", second);
    spSkin_addAttachment(skin, 5, "a", five);
    spSkin_addAttachment(skin, 105, "a", hundredFive);
    // Each add goes to the head of its bucket, so the newer 105 entry comes before the older 5
    // entry.
    EXPECT_EQ(skin->buckets[5]->entry->attachment, hundredFive); // 5 and 105 share bucket 5
    EXPECT_EQ(skin->buckets[5]->next->entry->attachment, five);

    struct Case
    {
        int slot;
        const char* name;
        spAttachment* expected;
    };
    const Case cases[] = {{3, "hat", second},  {5, "a", five},      {105, "a", hundredFive},
                          {205, "a", nullptr}, {3, "Hat", nullptr}, {-1, "a", nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(spSkin_getAttachment(skin, c.slot, c.name), c.expected) << c.slot << " " << c.name;
    spSkin_dispose(skin); // all four attachments go with it (asan checks)
}

TEST(SkeletonAttachments, LinkedMeshLeavesParentGeometry)
{
    spMeshAttachment* parent = spMeshAttachment_create("parent");
    parent->super.verticesCount = 6;
    parent->super.vertices = static_cast<float*>(_spCalloc(6, sizeof(float), __FILE__, __LINE__));
    parent->super.worldVerticesLength = 6;
    parent->regionUVs = static_cast<float*>(_spCalloc(6, sizeof(float), __FILE__, __LINE__));
    parent->trianglesCount = 3;
    parent->triangles = static_cast<unsigned short*>(_spCalloc(3, sizeof(unsigned short), __FILE__, __LINE__));
    parent->edgesCount = 2;
    parent->edges = static_cast<int*>(_spCalloc(2, sizeof(int), __FILE__, __LINE__));
    // A marker in the parent's data, checked after the linked mesh is gone.
    parent->super.vertices[5] = 42;
    parent->width = 10;

    spMeshAttachment* linked = spMeshAttachment_create("linked");
    spMeshAttachment_setParentMesh(linked, parent);
    // The linked mesh points at the parent's arrays rather than copying them. The width is copied.
    EXPECT_EQ(linked->super.vertices, parent->super.vertices);
    EXPECT_EQ(linked->triangles, parent->triangles);
    EXPECT_EQ(linked->super.worldVerticesLength, 6);
    EXPECT_EQ(linked->width, 10);
    ASSERT_TRUE(spMeshAttachment_updateUVs(linked)); // its own UVs over the shared region UVs
    // The UVs are the linked mesh's own allocation, computed from the shared region UVs.
    EXPECT_NE(linked->uvs, nullptr);
    spAttachment_dispose(&linked->super.super);
    EXPECT_EQ(parent->super.vertices[5], 42); // still the parent's (asan would report a double free)
    spAttachment_dispose(&parent->super.super);
}

TEST(SkeletonAttachments, FirstVertexAttachmentOfAProcessHasIdZero)
{
    // A fresh process: the child re-runs only this test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a fresh child process, so the process-wide identifier counter starts
    // from its initial value there.
    EXPECT_EXIT(
        {
            spBoundingBoxAttachment* first = spBoundingBoxAttachment_create("first");
            std::exit(first->super.id == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(SkeletonAttachments, VertexIdsStepBy2048AndRepeatAfter65536)
{
    spBoundingBoxAttachment* first = spBoundingBoxAttachment_create("first");
    spPathAttachment* second = spPathAttachment_create("second");
    // Each new vertex attachment's id is 2048 past the previous one, whatever its kind.
    EXPECT_EQ(second->super.id - first->super.id, 2048);
    EXPECT_EQ(first->super.id % 2048, 0);
    const int firstId = first->super.id;
    spAttachment_dispose(&first->super.super);
    spAttachment_dispose(&second->super.super);
    // With `first` and `second`, this brings the count of vertex attachments created since `first`
    // to 65536. 65536 × 2048 = 2^27, so the next id equals `firstId`.
    for (int i = 2; i < 65536; ++i)
        spAttachment_dispose(&spClippingAttachment_create("c")->super.super);
    spPointAttachment* again = spPointAttachment_create("again");
    EXPECT_EQ(again->super.id, firstId);
    spAttachment_dispose(&again->super.super);
    // Regions are not vertex attachments: they take no identifier.
    spRegionAttachment* region = spRegionAttachment_create("r");
    spPointAttachment* after = spPointAttachment_create("after");
    // The mask keeps 27 bits, matching the wrap at 2^27. The region between the two point
    // attachments did not advance the counter.
    EXPECT_EQ(after->super.id, (firstId + 2048) & 0x7FFFFFF);
    spAttachment_dispose(&region->super);
    spAttachment_dispose(&after->super.super);
}

} // namespace
