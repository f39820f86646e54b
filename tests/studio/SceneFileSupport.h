/*
 * Test helpers that turn studio XML fixtures into flatbuffer bytes and check them. convertDocument
 * runs the serializer singleton, copies the finished buffer into a std::string and returns the
 * builder to the serializer, so every later helper works on bytes the caller owns. sceneOf reads
 * the root from those bytes. verifyScene runs the schema verifier over the whole buffer, then
 * walks the node tree and has each node's reader, chosen by class name, verify that node's options
 * table with the same verifier. fieldStored reads raw vtable bytes to tell whether a field was
 * written, and captureLog returns what an action prints to stdout.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/ObjectFactory.h"
#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/FlatBuffersSerialize.h"
#include "editor-support/studio/readers/NodeReaderProtocol.h"
#include "editor-support/studio/readers/ComAudioReader.h"
#include "editor-support/studio/readers/ProjectNodeReader.h"

namespace studio_test {

inline std::string studioFixture(const std::string& name)
{
    // Joins the build-supplied fixtures directory, the studio subfolder and the name; name "x.csd"
    // gives TESSERA_FIXTURES_DIR followed by "/studio/x.csd".
    return std::string(TESSERA_FIXTURES_DIR) + "/studio/" + name;
}

inline std::string bytesOf(const flatbuffers::FlatBufferBuilder& builder)
{
    // Copies GetSize() bytes from GetBufferPointer(), so the string keeps the buffer's bytes after
    // the builder is released.
    return std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
}

// Converts an XML document; the finished buffer's bytes, empty when the conversion gave nothing.
inline std::string convertDocument(const std::string& path, bool forSimulator = true)
{
    auto serializer = studio::FlatBuffersSerialize::getInstance();
    // The two serializer entry points differ only in the simulator flag chosen here; callers get
    // the simulator one unless they pass false.
    flatbuffers::FlatBufferBuilder* builder = forSimulator ? serializer->createFlatBuffersWithXMLFileForSimulator(path)
                                                           : serializer->createFlatBuffersWithXMLFile(path);
    if (!builder)
        return std::string();
    std::string bytes = bytesOf(*builder);
    // The bytes were copied on the line above, so handing the builder back here leaves the
    // returned string intact.
    serializer->deleteFlatBufferBuilder(builder);
    return bytes;
}

inline const flatbuffers::CSParseBinary* sceneOf(const std::string& bytes)
{
    // Reads the root offset without any verification, so bytes must hold a complete buffer; the
    // pointer is valid only while bytes lives.
    return flatbuffers::GetCSParseBinary(bytes.data());
}

template <typename T> const flatbuffers::Table* tableOf(const T* table)
{
    return reinterpret_cast<const flatbuffers::Table*>(table);
}

template <typename T> const T* optionsAs(const flatbuffers::NodeTree* tree)
{
    // The caller must name the options table type that matches the node's class; options() must be
    // non-null.
    return reinterpret_cast<const T*>(tree->options()->data());
}

// Whether the table's vtable has an entry for the field at vtable offset `vt`, read from the bytes.
inline bool fieldStored(const void* table, uint16_t vt)
{
    auto at = static_cast<const uint8_t*>(table);
    int32_t toVtable;
    // A table starts with a signed 32-bit offset, and its vtable lies that many bytes before the
    // table.
    std::memcpy(&toVtable, at, 4);
    const uint8_t* vtable = at - toVtable;
    uint16_t vtableSize;
    // The vtable's first uint16 is its own size in bytes; an offset at or beyond it was never
    // written. With size 8, offsets 4 and 6 exist and vt 10 returns false.
    std::memcpy(&vtableSize, vtable, 2);
    if (vt >= vtableSize)
        return false;
    uint16_t entry;
    std::memcpy(&entry, vtable + vt, 2);
    // An entry of 0 means the field is absent, so a reader would return the schema default.
    return entry != 0;
}

inline studio::NodeReaderProtocol* readerForClass(const std::string& classname)
{
    // ProjectNode and SimpleAudio readers are fetched directly; any other class goes through
    // getGUIClassName and the factory as "<name>Reader".
    if (classname == "ProjectNode")
        return studio::ProjectNodeReader::getInstance();
    if (classname == "SimpleAudio")
        return studio::ComAudioReader::getInstance();
    auto serializer = studio::FlatBuffersSerialize::getInstance();
    tessera::Ref* reader =
        tessera::ObjectFactory::getInstance()->createObject(serializer->getGUIClassName(classname) + "Reader");
    // Yields null when the factory makes nothing or an object that is not a NodeReaderProtocol;
    // verifyTree counts that as failure.
    return dynamic_cast<studio::NodeReaderProtocol*>(reader);
}

inline bool verifyTree(flatbuffers::Verifier& verifier, const flatbuffers::NodeTree* tree)
{
    // An absent tree or child is valid.
    if (!tree)
        return true;
    if (tree->options() && tree->options()->data())
    {
        studio::NodeReaderProtocol* reader = readerForClass(tree->classname()->str());
        // A node with options but no reader fails the whole scene.
        if (!reader || !reader->verifyOptions(verifier, tableOf(tree->options()->data())))
            return false;
    }
    if (!tree->children())
        return true;
    for (auto child : *tree->children())
    {
        // Depth-first; the first failing child stops the walk.
        if (!verifyTree(verifier, child))
            return false;
    }
    return true;
}

// The schema's verifier over the whole buffer, then every node's options as its reader's table.
inline bool verifyScene(const std::string& bytes)
{
    flatbuffers::Verifier verifier(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // The tree is walked only after the whole-buffer check passes, so sceneOf and the tree
    // pointers read verified bytes.
    return flatbuffers::VerifyCSParseBinaryBuffer(verifier) && verifyTree(verifier, sceneOf(bytes)->nodeTree());
}

template <typename Action> std::string captureLog(Action&& action)
{
    // Only stdout written during action is returned; stderr is not captured.
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

} // namespace studio_test
