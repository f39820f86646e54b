#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "core/JsonParse.h"
#include "core/Ref.h"
#include "editor-support/studio/GUIReader.h"
#include "editor-support/studio/FlatBuffersSerialize.h"
#include "editor-support/studio/LanguageData_generated.h"
#include "editor-support/studio/LocalizationManager.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/readers/WidgetReader.h"
#include "scene/FontAtlasCache.h"
#include "scene/FontFNT.h"
#include "scene/SpriteFrameCache.h"
#include "sceneloader/LoaderTestSupport.h"
#include "studio/CocoTestSupport.h"

// Helpers of the tests of the widget readers: the four forms of one widget's options.
namespace loader_test {

inline bool sameFile(const ResourceData& data, const std::string& file, int type)
{
    return data.file == file && data.type == type;
}

inline studio::WidgetReader* readerNamed(const std::string& name)
{
    return dynamic_cast<studio::WidgetReader*>(ObjectFactory::getInstance()->createObject(name));
}

inline studio::stExpCocoNode* compactChild(studio::CocoLoader& loader, studio::stExpCocoNode* node,
                                           const std::string& name)
{
    studio::stExpCocoNode* children = node->GetChildArray(&loader);
    for (int i = 0; i < node->GetChildNum(); ++i)
    {
        if (name == children[i].GetName(&loader))
            return &children[i];
    }
    return nullptr;
}

// A compact options node made from a JSON text by the fixture tool, kept with its loader.
struct Compact
{
    explicit Compact(const std::string& json) : bytes(studio_test::compactOf(json))
    {
        EXPECT_TRUE(loader.ReadCocoBinBuff(bytes.data(), bytes.size())) << json;
    }
    studio::stExpCocoNode* root() { return loader.GetRootNode(); }
    std::string bytes;
    studio::CocoLoader loader;
};

inline rapidjson::Document jsonOf(const std::string& text)
{
    rapidjson::Document document;
    EXPECT_FALSE(json::parse(document, text.c_str(), text.size(), "case").IsError()) << text;
    return document;
}

// Reads an options text into a widget: the JSON object itself, or its compact twin.
inline void readInto(studio::WidgetReader* reader, ui::Widget* widget, const std::string& input, bool compact)
{
    if (compact)
    {
        Compact node(input);
        reader->setPropsFromBinary(widget, &node.loader, node.root());
        return;
    }
    rapidjson::Document document = jsonOf(input);
    reader->setPropsFromJsonDictionary(widget, document);
}

// Reads each case's `input` into a widget from `make` and hands both to `check`.
template <typename Cases, typename Make, typename Check>
void readCases(studio::WidgetReader* reader, const Cases& cases, bool compact, Make make, Check check)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input);
        auto widget = make();
        readInto(reader, widget, c.input, compact);
        check(widget, c);
    }
}

// Options of one reader written from an XML element into a buffer of their own.
template <typename Options> struct Written
{
    Written(studio::NodeReaderProtocol* reader, const std::string& xml)
    {
        document.Parse(xml.c_str());
        builder.Finish(reader->createOptionsWithFlatBuffers(document.RootElement(), &builder));
        flatbuffers::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
        EXPECT_TRUE(reader->verifyOptions(verifier, table())) << xml;
    }
    const Options* options() const { return flatbuffers::GetRoot<Options>(builder.GetBufferPointer()); }
    const flatbuffers::Table* table() const
    {
        return flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer());
    }
    tinyxml2::XMLDocument document;
    flatbuffers::FlatBufferBuilder builder;
};

// A finished builder's root as the table a reader applies.
inline const flatbuffers::Table* rootTable(const flatbuffers::FlatBufferBuilder& builder)
{
    return flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer());
}

inline std::string resourcePath(const flatbuffers::ResourceData* resource)
{
    return resource && resource->path() ? resource->path()->str() : "<none>";
}

// The sheets a converted document lists for the loader.
inline std::vector<std::string> texturesOf(const std::string& bytes)
{
    std::vector<std::string> names;
    auto textures = flatbuffers::GetRoot<flatbuffers::CSParseBinary>(bytes.data())->textures();
    for (unsigned i = 0; textures && i < textures->size(); ++i)
        names.push_back(textures->Get(i)->str());
    return names;
}

// A widget that notes each size it is given, with the size it had before.
template <typename W> struct SizeProbe : W
{
    static SizeProbe* create() { return createWith(new (std::nothrow) SizeProbe()); }
    void setContentSize(const Size& size) override
    {
        calls.push_back({W::getContentSize(), size});
        W::setContentSize(size);
    }
    // Whether some call gave exactly `given` while the widget's size was `before`.
    bool gave(const std::function<bool(const Size& before, const Size& given)>& match) const
    {
        return std::any_of(calls.begin(), calls.end(),
                           [&](const auto& call) { return match(call.first, call.second); });
    }
    std::vector<std::pair<Size, Size>> calls;
};

// A widget class's options table as another tool might write it: `build` leaves out field `drop`
// of `fields` (none for -1) and `check` sees the widget loaded from it.
struct DroppedFieldRow
{
    const char* classname;
    std::vector<const char*> fields;
    std::function<flatbuffers::Offset<flatbuffers::Table>(flatbuffers::FlatBufferBuilder&, int drop)> build;
    std::function<void(Node*, int drop)> check;
};

// Loads each row's table through the loader from a scene buffer of its own: whole, then without
// each of its fields in turn.
template <typename Rows> void loadDroppingEachField(const Rows& rows)
{
    for (const DroppedFieldRow& row : rows)
    {
        for (int drop = -1; drop < static_cast<int>(row.fields.size()); ++drop)
        {
            SCOPED_TRACE(std::string(row.classname) + " without " + (drop < 0 ? "nothing" : row.fields[drop]));
            flatbuffers::FlatBufferBuilder builder;
            auto options = flatbuffers::CreateOptions(
                builder, flatbuffers::Offset<flatbuffers::OptionsData>(row.build(builder, drop).o));
            auto tree = flatbuffers::CreateNodeTreeDirect(builder, row.classname, nullptr, options);
            builder.Finish(flatbuffers::CreateCSParseBinaryDirect(builder, "", nullptr, nullptr, tree));
            Node* node = CSLoader::createNode(dataOf(bytesOf(builder)));
            ASSERT_TRUE(node);
            row.check(node, drop);
        }
    }
}

// Resources named as they are (no UI-file folder), the converter off the simulator road.
class WidgetReaderTest : public LoaderTest
{
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        studio::GUIReader::getInstance()->setFilePath("");
        serializer()->_isSimulator = false;
    }

    void TearDown() override
    {
        serializer()->_isSimulator = false;
        // Font atlases outlive the titles and texts that made them.
        PoolManager::getInstance()->getCurrentPool()->clear();
        FontAtlasCache::purgeCachedData();
        FontFNT::purgeCachedData();
        LoaderTest::TearDown();
    }

    static studio::FlatBuffersSerialize* serializer() { return studio::FlatBuffersSerialize::getInstance(); }
    static void loadSheet() { SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist"); }

    // Loads a language file of the given key and text pairs into the current localization manager.
    bool loadLanguage(const std::vector<std::pair<const char*, const char*>>& entries)
    {
        flatbuffers::FlatBufferBuilder language;
        std::vector<flatbuffers::Offset<studio::lang::LanguageItem>> items;
        for (const auto& entry : entries)
            items.push_back(studio::lang::CreateLanguageItemDirect(language, entry.first, entry.second));
        language.Finish(studio::lang::CreateLanguageSetDirect(language, &items));
        bundle.write("lang.bin", bytesOf(language));
        return studio::LocalizationHelper::getCurrentManager()->initLanguageData(bundle.file("lang.bin"));
    }
    // Leaves no language loaded.
    void unloadLanguage()
    {
        studio::LocalizationHelper::getCurrentManager()->initLanguageData(bundle.file("none.bin"));
    }

    // Converts a document of the given children and returns the converted bytes.
    std::string convertedBytes(const std::string& name, const std::string& children)
    {
        return bundle.read(convert(writeDocument(name, children)));
    }
};

} // namespace loader_test
