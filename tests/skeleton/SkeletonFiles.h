/*
 * Lets the skeleton tests read skeleton data without an atlas or a window, and gives a fixture to
 * tests that need one. Read builds a JSON or binary reader over its own PlainLoader, keeps the
 * data and the reader's error, and owns both the data and the loader. fixture loads a generated
 * file as raw bytes. SkeletonGLTest shares one headless view across the suite, points the bundle
 * and writable paths at per-test folders, and clears the autorelease pool after each test.
 */
#pragma once

// Reading skeleton files in tests: a loader that needs no atlas, the generated fixtures, and a
// headless view for what needs textures.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "editor-support/skeleton/SkeletonBinary.h"
#include "editor-support/skeleton/SkeletonJson.h"
#include "editor-support/skeleton/SkeletonRuntime.h"
#include "platform/FileUtils.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/GLViewImpl.h"
#include "support/HeadlessView.h"
#include "support/TempDir.h"

// Makes every kind of attachment without an atlas; a region or mesh whose path starts with
// "missing" is refused the way the atlas loader refuses a region it lacks.
struct PlainLoader
{
    // Must stay the first member: the runtime hands this address back as an spAttachmentLoader*,
    // and configure casts it to PlainLoader*, which works only at offset zero.
    spAttachmentLoader super;
    // Counts configure calls, starting at zero because make zeroes the struct; a read with one
    // region and one mesh leaves it at 2.
    int configured;

    static spAttachment* create(spAttachmentLoader* loader, spSkin*, spAttachmentType type, const char* name,
                                const char* path)
    {
        // Only region, mesh and linked mesh are checked, and strncmp over seven characters matches
        // any path that begins with "missing", so "missing-face" is refused.
        if ((type == SP_ATTACHMENT_REGION || type == SP_ATTACHMENT_MESH || type == SP_ATTACHMENT_LINKED_MESH) && path &&
            std::strncmp(path, "missing", 7) == 0)
        {
            _spAttachmentLoader_setError(loader, "Region not found: ", path);
            return nullptr;
        }
        switch (type)
        {
        case SP_ATTACHMENT_REGION:
            return &spRegionAttachment_create(name)->super;
        case SP_ATTACHMENT_BOUNDING_BOX:
            return &spBoundingBoxAttachment_create(name)->super.super;
        case SP_ATTACHMENT_MESH:
        // Both mesh kinds get a plain mesh attachment, and the reader links a parent onto it
        // afterwards.
        case SP_ATTACHMENT_LINKED_MESH:
            return &spMeshAttachment_create(name)->super.super;
        case SP_ATTACHMENT_PATH:
            return &spPathAttachment_create(name)->super.super;
        case SP_ATTACHMENT_POINT:
            return &spPointAttachment_create(name)->super.super;
        case SP_ATTACHMENT_CLIPPING:
            return &spClippingAttachment_create(name)->super.super;
        }
        _spAttachmentLoader_setUnknownTypeError(loader, type);
        return nullptr;
    }

    static void configure(spAttachmentLoader* loader, spAttachment*)
    {
        ++reinterpret_cast<PlainLoader*>(loader)->configured;
    }

    static PlainLoader* make()
    {
        // The allocation is zeroed, so configured starts at 0 before the callbacks are installed
        // on super.
        auto* loader = static_cast<PlainLoader*>(_spCalloc(1, sizeof(PlainLoader), __FILE__, __LINE__));
        _spAttachmentLoader_init(&loader->super, _spAttachmentLoader_deinit, create, configure, nullptr);
        return loader;
    }
};

// Reads text or bytes with a fresh reader over a plain loader; the error of a failed read is kept.
struct Read
{
    // Each Read makes its own loader, so configured counts only this read's attachments.
    PlainLoader* loader = PlainLoader::make();
    spSkeletonData* data = nullptr;
    std::string error;

    static Read json(const std::string& text, float scale = 1) { return json(text.data(), text.size(), scale); }

    static Read json(const char* text, size_t length, float scale = 1)
    {
        Read read;
        spSkeletonJson* reader = spSkeletonJson_createWithLoader(&read.loader->super);
        reader->scale = scale;
        read.data = spSkeletonJson_readSkeletonDataWithLength(reader, text, static_cast<int>(length));
        // Copied into a std::string before the reader is disposed; an empty string means no error
        // was reported.
        read.error = reader->error ? reader->error : "";
        spSkeletonJson_dispose(reader);
        return read;
    }

    static Read binary(const std::string& bytes, float scale = 1) { return binary(bytes.data(), bytes.size(), scale); }

    static Read binary(const char* bytes, size_t length, float scale = 1)
    {
        Read read;
        spSkeletonBinary* reader = spSkeletonBinary_createWithLoader(&read.loader->super);
        reader->scale = scale;
        read.data = spSkeletonBinary_readSkeletonData(reader, reinterpret_cast<const unsigned char*>(bytes),
                                                      static_cast<int>(length));
        read.error = reader->error ? reader->error : "";
        spSkeletonBinary_dispose(reader);
        return read;
    }

    Read() = default;
    // Moving nulls the source's pointers so that only one destructor disposes the data and the
    // loader; the factories return by value and rely on this.
    Read(Read&& other) noexcept : loader(other.loader), data(other.data), error(std::move(other.error))
    {
        other.loader = nullptr;
        other.data = nullptr;
    }
    Read& operator=(Read&&) = delete;
    ~Read()
    {
        spSkeletonData_dispose(data);
        if (loader)
            spAttachmentLoader_dispose(&loader->super);
    }
};

inline std::string fixturePath(const std::string& name)
{
    return std::string(TESSERA_FIXTURES_DIR) + "/skeleton/" + name;
}

inline std::string fixture(const std::string& name)
{
    // Binary mode keeps the .skel bytes as stored; a file that cannot be opened gives an empty
    // string.
    std::ifstream in(fixturePath(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A headless view on the Director for the whole binary, and a fresh bundle folder per test.
class SkeletonGLTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { tessera_test::openHeadlessView(s_view, "skeleton", 64, 64); }

    void SetUp() override
    {
        // A view that failed to open stops each test here instead of running without it.
        ASSERT_NE(s_view, nullptr);
        // The previous FileUtils instance is dropped before the paths move to this test's folders.
        tessera::FileUtils::destroyInstance();
        tessera::platform::setBundlePath(bundle.path());
        tessera::platform::setWritablePath(writable.path());
    }

    void TearDown() override
    {
        tessera::PoolManager::getInstance()->getCurrentPool()->clear();
        tessera::FileUtils::destroyInstance();
    }

    // Copies a generated fixture into the bundle; returns its full path.
    std::string bundleFixture(const std::string& name)
    {
        bundle.write(name, fixture(name));
        return bundle.file(name);
    }

    // gtest builds a new fixture object for each test, so every test gets fresh folders.
    tessera_test::TempDir bundle;
    tessera_test::TempDir writable;
    inline static tessera::GLViewImpl* s_view = nullptr;
};
