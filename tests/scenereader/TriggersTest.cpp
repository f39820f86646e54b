// Scene triggers: handed to the script engine as compact JSON when one is installed, otherwise kept
// as trigger objects whose events run their conditions and actions.
#include "SceneReaderTestSupport.h"

extern "C" {
#include <lua.h>
}

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/EventCustom.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/scene/TriggerBase.h"
#include "editor-support/studio/scene/TriggerObj.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "studio/CocoTestSupport.h"

using namespace scenereader_test;
using namespace studio;

namespace {

// Points at the current fixture's journal between SetUp and the end of TearDown. While it is null,
// notes are dropped.
std::vector<std::string>* s_journal = nullptr;

void note(const std::string& line)
{
    if (s_journal)
        s_journal->push_back(line);
}

// Conditions that pass or fail as their class says, and an action; each writes down its calls.
template <bool Passes> class JournalCondition : public BaseTriggerCondition
{
public:
    // Factory function registered with ObjectFactory. The object is autoreleased, so the trigger
    // that takes it must retain it.
    static Ref* createInstance()
    {
        auto* condition = new JournalCondition();
        condition->autorelease();
        return condition;
    }
    bool detect() override
    {
        note(Passes ? "pass?" : "fail?");
        return Passes;
    }
    void serialize(const rapidjson::Value&) override { note("condition from JSON"); }
    // In the compact form, the node passed is the condition's data item list. The note records how
    // many items there are and the value of member 1 of the first item. For the fixture this gives
    // 4 items, the first with value 3.
    void serialize(CocoLoader* loader, stExpCocoNode* node) override
    {
        note("condition from " + std::to_string(node->GetChildNum()) + " items, first " +
             node->GetChildArray(loader)[0].GetChildArray(loader)[1].GetValue(loader));
    }
    void removeAll() override { note("condition removed"); }
};

class JournalAction : public BaseTriggerAction
{
public:
    static Ref* createInstance()
    {
        auto* action = new JournalAction();
        action->autorelease();
        return action;
    }
    bool init() override
    {
        note("action init");
        return true;
    }
    void done() override { note("done"); }
};

// Registers the journal types under the class names the scene files use, and points the journal
// hook at this test's list.
class TriggersTest : public StudioSceneTest
{
protected:
    void SetUp() override
    {
        StudioSceneTest::SetUp();
        s_journal = &journal;
        ObjectFactory* factory = ObjectFactory::getInstance();
        factory->registerType(ObjectFactory::TInfo("PassCondition", &JournalCondition<true>::createInstance));
        factory->registerType(ObjectFactory::TInfo("FailCondition", &JournalCondition<false>::createInstance));
        // "TestCondition" gets the passing condition as well, so the compact fixture's trigger
        // always runs its actions.
        factory->registerType(ObjectFactory::TInfo("TestCondition", &JournalCondition<true>::createInstance));
        factory->registerType(ObjectFactory::TInfo("TestAction", &JournalAction::createInstance));
    }

    void TearDown() override
    {
        // The base TearDown destroys the trigger manager while the hook still points at the
        // journal. The hook is cleared only afterwards.
        StudioSceneTest::TearDown();
        s_journal = nullptr;
    }

    void raise(int event)
    {
        // Triggers listen for custom events named by the decimal event id, so raising 12
        // dispatches an event named "12".
        EventCustom custom(std::to_string(event));
        director->getEventDispatcher()->dispatchEvent(&custom);
    }

    // A Lua engine whose "__onParseConfig" writes down its calls into the global "configs".
    lua_State* installLua()
    {
        auto* engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        // Installing the engine before a load makes the reader hand triggers to "__onParseConfig"
        // instead of building trigger objects.
        engine->executeString("configs = {} function __onParseConfig(kind, text) "
                              "configs[#configs + 1] = {kind = kind, text = text} end");
        return engine->getLuaStack()->getLuaState();
    }

    static std::vector<std::pair<int, std::string>> configs(lua_State* L)
    {
        std::vector<std::pair<int, std::string>> out;
        lua_getglobal(L, "configs");
        // Walks the array part of the global table in order, one entry per call of
        // "__onParseConfig".
        for (int i = 1; i <= static_cast<int>(lua_objlen(L, -1)); ++i)
        {
            lua_rawgeti(L, -1, i);
            lua_getfield(L, -1, "kind");
            lua_getfield(L, -2, "text");
            // After the two field pushes, "kind" sits at -2 and "text" at -1 above the entry.
            out.emplace_back(static_cast<int>(lua_tointeger(L, -2)), lua_tostring(L, -1));
            // Pops text, kind and the entry, leaving only the table on the stack for the next
            // index.
            lua_pop(L, 3);
        }
        lua_pop(L, 1);
        return out;
    }

    std::vector<std::string> journal;
};

TEST_F(TriggersTest, WithAScriptEngineJsonTriggersGoToItAsCompactText)
{
    lua_State* L = installLua();
    bundle.write("two.json", R"({"classname": "CCNode",
        "Triggers": [ {"id": 1, "conditions": [ {"classname": "PassCondition", "n": 2.5} ], "events": [ {"id": 4} ]},
                      {"id": 2, "actions": [], "events": [] } ]})");
    ASSERT_NE(SceneReader::getInstance()->createNodeWithSceneFile("two.json"), nullptr);
    const auto calls = configs(L);
    ASSERT_EQ(calls.size(), 1u);
    // The whole list arrives in a single call of kind 1, not one call per trigger.
    EXPECT_EQ(calls[0].first, 1);
    // The text is the trigger list rewritten without whitespace, with its members kept in file
    // order and 2.5 kept as written.
    EXPECT_EQ(calls[0].second, R"([{"id":1,"conditions":[{"classname":"PassCondition","n":2.5}],"events":[{"id":4}]},)"
                               R"({"id":2,"actions":[],"events":[]}])");
    EXPECT_EQ(TriggerMng::getInstance()->getTriggerObj(1), nullptr) << "no trigger object is made";
    EXPECT_TRUE(journal.empty());

    bundle.write("none.json", R"({"classname":"CCNode","Triggers":[]})");
    SceneReader::getInstance()->createNodeWithSceneFile("none.json");
    EXPECT_EQ(configs(L).size(), 1u) << "an empty list is not handed over";
}

// The compact fixture's triggers are rebuilt as JSON before they are handed to the engine.
TEST_F(TriggersTest, CompactTriggersAreTurnedIntoJsonForTheScriptEngine)
{
    lua_State* L = installLua();
    ASSERT_NE(SceneReader::getInstance()->createNodeWithSceneFile("scene_triggers.csb"), nullptr);
    const auto calls = configs(L);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, 1);
    // The value 3 is written as an integer and "abc" as a string. "step" shows 0.1 widened from a
    // single-precision value.
    EXPECT_EQ(calls[0].second,
              R"([{"id":5,"conditions":[{"classname":"TestCondition","dataitems":[{"key":"count","value":3},)"
              R"({"key":"ratio","value":2.5},{"key":"label","value":"abc"},)"
              R"({"key":"step","value":0.10000000149011612}]}],)"
              R"("actions":[{"classname":"TestAction","dataitems":[]}],"events":[{"id":5},{"id":7}]}])");
}

TEST_F(TriggersTest, BuildJsonLeavesOutEventsWithoutAnId)
{
    // Thirteen fillers place "Triggers" at position 13 of the root.
    const std::string bytes = studio_test::compactOf(R"({"a":0,"b":0,"c":0,"d":0,"e":0,"f":0,"g":0,"h":0,"i":0,
        "j":0,"k":0,"l":0,"m":0,"Triggers":[{"id":"6","events":[{"id":"3"},{"code":"4"},{},{"id":""}],
        "conditions":[{"dataitems":[{"key":"k","value":"7"}]}],"other":1}]})");
    CocoLoader loader;
    ASSERT_TRUE(loader.ReadCocoBinBuff(bytes.data(), bytes.size()));
    stExpCocoNode* root = loader.GetRootNode();
    rapidjson::Document document;
    // The document is filled with an array of triggers. Numeric text such as "6" and "3" becomes
    // numbers, and events without an id, or with an empty one, are dropped.
    TriggerMng::getInstance()->buildJson(document, &loader, root->GetChildArray(&loader), root->GetChildNum());
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    EXPECT_EQ(std::string(buffer.GetString()),
              R"([{"id":6,"events":[{"id":3}],"conditions":[{"dataitems":[{"key":"k","value":"7"}]}]}])")
        << "a string-typed \"7\" stays text; other members are ignored";

    rapidjson::Document shortRoot;
    // Passing 13 as the member count puts position 13 out of reach, which gives an empty array
    // rather than a failure.
    TriggerMng::getInstance()->buildJson(shortRoot, &loader, root->GetChildArray(&loader), 13);
    EXPECT_TRUE(shortRoot.IsArray());
    EXPECT_EQ(shortRoot.Size(), 0u) << "a root without member 13 has no triggers";
}

TEST_F(TriggersTest, ConditionsAreAskedInOrderUntilOnePasses)
{
    const struct
    {
        const char* conditions;
        std::vector<std::string> expected;
    } cases[] = {
        {R"([{"classname":"FailCondition"},{"classname":"PassCondition"}])", {"fail?", "pass?", "done"}},
        {R"([{"classname":"PassCondition"},{"classname":"FailCondition"}])", {"pass?", "done"}},
        {R"([{"classname":"FailCondition"}])", {"fail?"}},
        {"[]", {"done"}},
    };
    // A fresh id per case keeps the lookup below from finding an earlier case's trigger.
    int id = 100;
    for (const auto& c : cases)
    {
        ++id;
        bundle.write("order.json", R"({"classname":"CCNode","Triggers":[{"id":)" + std::to_string(id) +
                                       R"(,"conditions":)" + c.conditions +
                                       R"(,"actions":[{"classname":"TestAction"}],"events":[{"id":12}]}]})");
        ASSERT_NE(SceneReader::getInstance()->createNodeWithSceneFile("order.json"), nullptr);
        TriggerObj* trigger = TriggerMng::getInstance()->getTriggerObj(id);
        ASSERT_NE(trigger, nullptr) << c.conditions;
        // Cleared after the load so that only calls caused by the event are compared.
        journal.clear();
        raise(12);
        EXPECT_EQ(journal, c.expected) << c.conditions;
        // Removing all triggers stops the current case's listener from answering the next case's
        // event 12.
        TriggerMng::getInstance()->removeAll();
    }
}

TEST_F(TriggersTest, ATriggerRunsWhenItsEventIsRaised)
{
    ASSERT_NE(SceneReader::getInstance()->createNodeWithSceneFile("scene.json"), nullptr);
    TriggerObj* first = TriggerMng::getInstance()->getTriggerObj(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getListeners().size(), 1);
    ASSERT_NE(TriggerMng::getInstance()->getTriggerObj(2), nullptr);
    EXPECT_EQ(TriggerMng::getInstance()->getTriggerObj(2)->getListeners().size(), 1) << "event -3 is ignored";
    journal.clear();
    // Event 11 has no listener in this scene, so nothing is asked.
    raise(11);
    EXPECT_TRUE(journal.empty());
    raise(12);
    EXPECT_EQ(journal, (std::vector<std::string>{"pass?", "done"}));

    first->setEnabled(false);
    journal.clear();
    raise(12);
    EXPECT_EQ(journal, (std::vector<std::string>{})) << "a disabled trigger passes but does nothing";
    // Disabling skips the actions without changing what detect returns.
    EXPECT_TRUE(first->detect());
}

TEST_F(TriggersTest, CompactTriggersWithoutAScriptEngine)
{
    ASSERT_NE(SceneReader::getInstance()->createNodeWithSceneFile("scene_triggers.csb"), nullptr);
    // Without a script engine, the load itself reads the condition from its compact data and
    // initialises the action.
    EXPECT_EQ(journal, (std::vector<std::string>{"condition from 4 items, first 3", "action init"}));
    TriggerObj* trigger = TriggerMng::getInstance()->getTriggerObj(5);
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->getConditions().size(), 1);
    EXPECT_EQ(trigger->getActions().size(), 1);
    // Trigger 5 listens for both events, and each one runs the same condition and action.
    for (int event : {5, 7})
    {
        journal.clear();
        raise(event);
        EXPECT_EQ(journal, (std::vector<std::string>{"pass?", "done"})) << event;
    }
}

TEST_F(TriggersTest, EntriesThatCannotBeMadeAreSkipped)
{
    std::string log = captureLog([&] {
        // Of the four conditions only "PassCondition" can be made. "ComRender" is a known class
        // but not a condition, and the entry without a class name is skipped without a log line.
        // In the actions list "PassCondition" is refused, leaving "TestAction".
        bundle.write("unknown.json", R"({"classname":"CCNode","Triggers":[{"id":3,
            "conditions":[{"classname":"NoSuchCondition"},{"classname":"ComRender"},{"x":1},{"classname":"PassCondition"}],
            "actions":[{"classname":"PassCondition"},{"classname":"TestAction"}],"events":[{"id":40}]}]})");
        ASSERT_NE(SceneReader::getInstance()->createNodeWithSceneFile("unknown.json"), nullptr);
    });
    for (const char* name : {"NoSuchCondition", "ComRender"})
        EXPECT_NE(log.find(std::string("class ") + name + " can not be implemented!"), std::string::npos) << log;
    EXPECT_NE(log.find("class PassCondition can not be implemented!"), std::string::npos) << "not an action";
    TriggerObj* trigger = TriggerMng::getInstance()->getTriggerObj(3);
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->getConditions().size(), 1);
    EXPECT_EQ(trigger->getActions().size(), 1);

    // Compact elements lacking the class text, the data member or the event number are skipped.
    const std::string bytes = studio_test::compactOf(R"({"a":0,"b":0,"c":0,"d":0,"e":0,"f":0,"g":0,"h":0,"i":0,
        "j":0,"k":0,"gameobjects":[],"m":0,"Triggers":[{"id":"8",
        "conditions":[{"classname":""},{"only":"PassCondition"},{"classname":"Missing","dataitems":[]}],
        "actions":[{"classname":"TestAction","dataitems":[]}],
        "events":[{},{"id":""},{"id":"41"}]}]})");
    bundle.write("partial.csb", bytes);
    journal.clear();
    log = captureLog([&] { ASSERT_NE(SceneReader::getInstance()->createNodeWithSceneFile("partial.csb"), nullptr); });
    EXPECT_NE(log.find("class Missing can not be implemented!"), std::string::npos) << log;
    TriggerObj* compact = TriggerMng::getInstance()->getTriggerObj(8);
    ASSERT_NE(compact, nullptr);
    EXPECT_EQ(compact->getConditions().size(), 0);
    EXPECT_EQ(compact->getActions().size(), 1);
    // Only event 41 survives, so the trigger listens once.
    EXPECT_EQ(compact->getListeners().size(), 1);
    journal.clear();
    raise(41);
    // With no conditions left, the action runs as soon as the event is raised.
    EXPECT_EQ(journal, (std::vector<std::string>{"done"}));
}

TEST_F(TriggersTest, TriggersOfATakenIdAreReleasedWithTheRest)
{
    // Two triggers share id 9. Only one can be looked up by id, but both are kept and both listen.
    bundle.write("twice.json", R"({"classname":"CCNode","Triggers":[
        {"id":9,"actions":[{"classname":"TestAction"}],"events":[{"id":30}]},
        {"id":9,"actions":[{"classname":"TestAction"}],"events":[{"id":30}]}]})");
    ASSERT_NE(SceneReader::getInstance()->createNodeWithSceneFile("twice.json"), nullptr);
    ASSERT_NE(TriggerMng::getInstance()->getTriggerObj(9), nullptr);
    journal.clear();
    raise(30);
    EXPECT_EQ(journal, (std::vector<std::string>{"done", "done"})) << "both still listen";

    // removeAll also releases the trigger that could not be looked up under its taken id.
    TriggerMng::getInstance()->removeAll();
    EXPECT_EQ(TriggerMng::getInstance()->getTriggerObj(9), nullptr);
    journal.clear();
    raise(30);
    EXPECT_TRUE(journal.empty()) << "neither listens after removeAll";

    ASSERT_NE(SceneReader::getInstance()->createNodeWithSceneFile("twice.json"), nullptr);
    // Destroying the manager releases all of its triggers in the same way.
    TriggerMng::destroyInstance();
    journal.clear();
    raise(30);
    EXPECT_TRUE(journal.empty()) << "nor after the manager is destroyed";
}

} // namespace
