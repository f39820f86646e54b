#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <lua.hpp>

#include "core/AutoreleasePool.h"
#include "core/Value.h"
#include "platform/FileUtils.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/FileUtilsLinux.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/tolua_fix.h"
#include "support/TempDir.h"

namespace luahost_test {

// A FileUtils that records every existence probe, installed as the singleton.
class ProbingFileUtils : public tessera::FileUtilsLinux
{
public:
    static ProbingFileUtils* install()
    {
        tessera::FileUtils::destroyInstance();
        auto* fu = new ProbingFileUtils();
        fu->init();
        s_sharedFileUtils = fu;
        return fu;
    }

    bool isFileExist(const std::string& filename) const override
    {
        probes.push_back(filename);
        return FileUtilsLinux::isFileExist(filename);
    }

    mutable std::vector<std::string> probes;
};

// A Value as text, map keys sorted: numbers as %.14g (other number types named),
// strings quoted, vectors in [], maps in {}, int-key maps with # before keys.
inline std::string describe(const tessera::Value& value)
{
    using tessera::Value;
    char number[48];
    switch (value.getType())
    {
    case Value::Type::NONE:
        return "none";
    case Value::Type::BYTE:
        return "byte " + std::to_string(value.asByte());
    case Value::Type::INTEGER:
        return "int " + std::to_string(value.asInt());
    case Value::Type::UNSIGNED:
        return "unsigned " + std::to_string(value.asUnsignedInt());
    case Value::Type::FLOAT:
        std::snprintf(number, sizeof number, "float %.14g", value.asDouble());
        return number;
    case Value::Type::DOUBLE:
        std::snprintf(number, sizeof number, "%.14g", value.asDouble());
        return number;
    case Value::Type::BOOLEAN:
        return value.asBool() ? "true" : "false";
    case Value::Type::STRING:
    {
        std::string text = "'";
        for (char c : value.asString())
            text += c == '\0' ? std::string("\\0") : std::string(1, c);
        return text + "'";
    }
    case Value::Type::VECTOR:
    {
        std::string text = "[";
        for (const Value& v : value.asValueVector())
            text += (text.size() > 1 ? ", " : "") + describe(v);
        return text + "]";
    }
    case Value::Type::MAP:
    {
        std::vector<std::string> parts;
        for (const auto& entry : value.asValueMap())
            parts.push_back(entry.first + ": " + describe(entry.second));
        std::sort(parts.begin(), parts.end());
        std::string text = "{";
        for (const std::string& part : parts)
            text += (text.size() > 1 ? ", " : "") + part;
        return text + "}";
    }
    case Value::Type::INT_KEY_MAP:
    {
        std::vector<std::pair<int, std::string>> parts;
        for (const auto& entry : value.asIntKeyMap())
            parts.emplace_back(entry.first, describe(entry.second));
        std::sort(parts.begin(), parts.end());
        std::string text = "{";
        for (const auto& part : parts)
            text += (text.size() > 1 ? ", #" : "#") + std::to_string(part.first) + ": " + part.second;
        return text + "}";
    }
    }
    return "?";
}

// Log lines written while fn runs.
template <typename Fn> std::string captureLog(Fn&& fn)
{
    ::testing::internal::CaptureStdout();
    fn();
    return ::testing::internal::GetCapturedStdout();
}

// A fresh LuaStack over a FileUtils whose bundle is a temporary folder, loader
// in normal mode. Every test gets a new Lua state.
class LuaHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tessera::platform::setBundlePath(bundle.path());
        tessera::platform::setWritablePath(writable.path());
        fu = ProbingFileUtils::install();
        fu->setPopupNotify(true);
        tessera::LuaEngine::isFlatPath = false;
        stack = tessera::LuaStack::create();
        ASSERT_NE(stack, nullptr);
        stack->retain();
        L = stack->getLuaState();
    }

    void TearDown() override
    {
        if (stack)
            stack->release();
        tessera::PoolManager::getInstance()->getCurrentPool()->clear();
        tessera::LuaEngine::isFlatPath = false;
        tessera::FileUtils::destroyInstance();
    }

    // Runs code that must succeed; returns what it logged.
    std::string run(const std::string& code)
    {
        // Reported once the capture has ended: a failure printed while stdout is captured is lost.
        std::string error;
        bool failed = false;
        std::string log = captureLog([&] {
            if (luaL_dostring(L, code.c_str()) != 0)
            {
                failed = true;
                const char* text = lua_tostring(L, -1);
                error = text ? text : "(no message)";
                lua_pop(L, 1);
            }
        });
        if (failed)
            ADD_FAILURE() << code << "\n-> " << error << "\nlog:\n" << log;
        return log;
    }

    // The global as a string ("" when it is not a string or number).
    std::string global(const char* name)
    {
        lua_getglobal(L, name);
        const char* s = lua_tostring(L, -1);
        std::string value = s ? s : "";
        lua_pop(L, 1);
        return value;
    }

    // Keeps the function the code evaluates to under a new handler id.
    int handlerFor(const std::string& expression)
    {
        if (luaL_dostring(L, ("return " + expression).c_str()) != 0)
        {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_settop(L, 0);
            return 0;
        }
        const int id = tessera::toluafix_ref_function(L, -1, 0);
        lua_settop(L, 0);
        return id;
    }

    tessera_test::TempDir bundle;
    tessera_test::TempDir writable;
    ProbingFileUtils* fu = nullptr;
    tessera::LuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

} // namespace luahost_test
