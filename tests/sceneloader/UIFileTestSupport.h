#pragma once

#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/Scheduler.h"
#include "editor-support/studio/GUIReader.h"
#include "editor-support/studio/scene/ActionManagerEx.h"
#include "sceneloader/LoaderTestSupport.h"
#include "sceneloader/WidgetReaderTestSupport.h"
#include "studio/CocoTestSupport.h"
#include "ui/Layout.h"

// Helpers of the tests of the UI-file reader and its widget tree readers.
namespace ui_file_test {

using namespace loader_test;

// A widget class of the tests' own, made by name through the GUI reader's custom registration.
struct ProbeWidget : ui::Layout
{
    static ProbeWidget* create() { return createWith(new (std::nothrow) ProbeWidget()); }
    static Ref* createInstance() { return create(); }
};

// The custom properties handed to the registered callback, as compact JSON text.
struct CustomRecorder : Ref
{
    struct Call
    {
        std::string classname;
        Ref* widget;
        std::string properties;
    };

    void onCustom(const std::string& classname, Ref* widget, const rapidjson::Value& properties)
    {
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> writer(text);
        properties.Accept(writer);
        calls.push_back({classname, widget, text.GetString()});
    }

    std::vector<Call> calls;
};

// The studio fixtures on the search path, a fresh GUI reader and action manager; UI files the
// test writes go into the bundle.
class UIFileTest : public LoaderTest
{
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        studio::GUIReader::destroyInstance();
        studio::ActionManagerEx::destroyInstance();
    }

    void TearDown() override
    {
        studio::ActionManagerEx::destroyInstance();
        studio::GUIReader::destroyInstance();
        LoaderTest::TearDown();
    }

    static studio::GUIReader* reader() { return studio::GUIReader::getInstance(); }

    void registerProbe()
    {
        reader()->registerTypeAndCallBack("ProbeWidget", &ProbeWidget::createInstance, &recorder,
                                          parseselector(CustomRecorder::onCustom));
    }

    // Writes the JSON text as `name` in the bundle and, with `compact`, its compact twin beside it
    // (NAME.csb); returns the name to load.
    std::string writeUIFile(const std::string& name, const std::string& json, bool compact)
    {
        bundle.write(name, json);
        if (!compact)
            return name;
        const std::string twin = name.substr(0, name.find_last_of('.')) + ".csb";
        const std::string bytes = studio_test::compactOf(json);
        EXPECT_FALSE(bytes.empty()) << json;
        bundle.write(twin, bytes);
        return twin;
    }

    ui::Widget* load(const std::string& name, bool compact)
    {
        return compact ? reader()->widgetFromBinaryFile(name.c_str()) : reader()->widgetFromJsonFile(name.c_str());
    }

    // Runs frames until `done` holds (at most ten seconds).
    template <typename Done> bool runFramesUntil(Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline)
        {
            Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    CustomRecorder recorder;
};

inline const char* formName(bool compact) { return compact ? "compact" : "JSON"; }

// A UI file of the given version text (none for null) around a widget tree.
inline std::string uiFile(const char* version, const std::string& tree, const std::string& extra = "")
{
    std::string text = "{";
    if (version)
        text += std::string("\"version\": \"") + version + "\", ";
    text += "\"designWidth\": 480, \"designHeight\": 320, " + extra;
    text += "\"widgetTree\": " + tree + "}";
    return text;
}

} // namespace ui_file_test
