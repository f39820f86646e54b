/*
 * Carries SDK requests from scripts to native handlers and back. master builds an SDKIOS with the
 * next serial, adds it to the mutex-guarded sdkreqs set and dispatches on funcName. If a service
 * hook is set, master then passes the request to it, but only while the request is still pending.
 * Every answering path first removes the request from the set under the lock, and only then runs
 * the script callback and deletes the request. Because of this, no request is answered or deleted
 * twice.
 */
#include "app/SDKCommon.h"

#include <lua.hpp>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "core/Director.h"
#include "core/JsonParse.h"
#include "platform/GLView.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/SystemLog.h"
#include "scripting/lua/LuaBridge.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"

namespace tessera {

namespace {

// Thirteen full-width plus signs (U+FF0B).
#define SDK_PLUS_SIGNS                                                                                                 \
    "\xEF\xBC\x8B\xEF\xBC\x8B\xEF\xBC\x8B\xEF\xBC\x8B\xEF\xBC\x8B\xEF\xBC\x8B\xEF\xBC\x8B\xEF\xBC\x8B\xEF\xBC\x8B"     \
    "\xEF\xBC\x8B\xEF\xBC\x8B\xEF\xBC\x8B\xEF\xBC\x8B"

// Holds every pending request. A pointer leaves the set when its request is answered or deleted,
// and the code that removes it deletes it.
std::unordered_set<SDKIOS*> sdkreqs;
std::mutex sdkreqs_mutex;
std::function<void(SDKIOS*)> s_serviceHook;

unsigned long long s_nextSerial = 0;

// The pending request of that serial number, or null once it was answered or deleted (its
// address may already belong to a newer request).
SDKIOS* pendingBySerial(unsigned long long serial)
{
    std::lock_guard<std::mutex> lock(sdkreqs_mutex);
    // A linear scan that compares serials, never pointers, so a reused address cannot be mistaken
    // for the old request.
    for (SDKIOS* request : sdkreqs)
    {
        if (request->getSerial() == serial)
            return request;
    }
    return nullptr;
}

// The bottom safe-area inset of the application's window (the director's view).
float bottomSafeAreaInset()
{
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!view)
        return 0.0f;
    const auto* eaglview = static_cast<const CCEAGLView*>(view->getEAGLView());
    return eaglview ? eaglview->getSafeAreaInsets().bottom : 0.0f;
}

std::string textOf(const NativeDictionary& args, const char* key)
{
    const auto it = args.find(key);
    // A missing key gives an empty string.
    return it == args.end() ? std::string() : it->second.asString();
}

// Calls the request's callback with data on the current script state, releases the callback id
// and deletes the request, which is already out of the set.
void answer(SDKIOS* request, const std::string& data)
{
    platform::systemLog("SDKCommon:masterCallback" SDK_PLUS_SIGNS);
    platform::systemLog("%p %s %d %s, %s", static_cast<void*>(request), request->getFuncName().c_str(),
                        request->getCallbackId(), request->getBundle().c_str(), data.c_str());

    // The callback lives in the current script state; with none (or a closed one) there is
    // nothing to call, and no engine is made for it.
    lua_State* state = LuaBridge::getLuaState();
    if (state && LuaEngine::_defaultEngine)
    {
        LuaStack* stack = LuaBridge::getStack();
        // The stack top is saved and restored, so whatever the call leaves on the shared state
        // does not build up.
        const int top = lua_gettop(state);
        // The data is pushed and the function called with one argument only when the push returns
        // -1. On any other value nothing runs, but the id is still released below.
        if (LuaBridge::pushLuaFunctionById(request->getCallbackId()) == -1)
        {
            stack->pushString(data.c_str(), static_cast<int>(data.size()));
            stack->executeFunction(1);
        }
        lua_settop(state, top);
    }
    // Released even when there is no script state, so every answer frees its id.
    LuaBridge::releaseLuaFunctionById(request->getCallbackId());
    // After this, the caller's pointer is dangling; callers that need the request later must use
    // its serial.
    delete request;
}

} // namespace

bool stdstring2NSDict(const std::string& text)
{
    rapidjson::Document doc;
    const rapidjson::ParseResult result = json::parse(doc, text.data(), text.size(), "SDK bundle");
    if (result.IsError())
    {
        platform::systemLog("json error %s (at %zu)", rapidjson::GetParseError_En(result.Code()), result.Offset());
        return false;
    }
    // A bare scalar such as "42" parses but is rejected.
    if (!doc.IsObject() && !doc.IsArray())
    {
        platform::systemLog("json error %s", "JSON text did not start with array or object");
        return false;
    }
    return true;
}

SDKIOS::SDKIOS(std::string funcName, std::string bundle, int callbackId)
    : _callbackId(callbackId), _funcName(std::move(funcName)), _bundle(std::move(bundle)), _serial(++s_nextSerial)
{}

void SDKIOS::login() { platform::systemLog("SDKIOS::login--------------"); }

void SDKIOS::commit()
{
    platform::systemLog("SDKIOS::commit--------------");
    // Answers "1" at once when the bundle is not an object or array. A valid bundle leaves the
    // request pending.
    if (!stdstring2NSDict(_bundle))
        SDKCommon::masterCallback(this, "1");
}

void SDKIOS::pay()
{
    platform::systemLog("SDKIOS::pay--------------");
    if (!stdstring2NSDict(_bundle))
        SDKCommon::masterCallback(this, "1");
}

void SDKIOS::onLogoutSuccess() { SDKCommon::masterCallbackByName("logout", "0"); }

void SDKCommon::registerWithBridge()
{
    NativeClassRegistry::getInstance()->registerClassMethod("SDKCommon", "master:", [](const NativeDictionary* args) {
        // A null argument dictionary is treated as empty, so funcName "" matches no branch and the
        // request stays pending.
        master(args ? *args : NativeDictionary());
        return NativeResult::none();
    });
}

void SDKCommon::master(const NativeDictionary& args)
{
    const std::string bundle = textOf(args, "bundle");
    const auto callback = args.find("callback");
    // A missing callback gives id 0.
    const int callbackId = callback == args.end() ? 0 : callback->second.asInt();
    const std::string funcName = textOf(args, "funcName");

    auto* request = new SDKIOS(funcName, bundle, callbackId);
    // The serial is kept because the branches below may answer and delete the request, after which
    // the pointer must not be used.
    const unsigned long long serial = request->getSerial();
    {
        std::lock_guard<std::mutex> lock(sdkreqs_mutex);
        sdkreqs.insert(request);
    }
    platform::systemLog("SDKCommon:master" SDK_PLUS_SIGNS);
    platform::systemLog("%p %s %d %s", static_cast<void*>(request), funcName.c_str(), callbackId, bundle.c_str());

    if (funcName == "login")
    {
        request->login();
    }
    else if (funcName == "commitRoleInfo")
    {
        request->commit();
    }
    else if (funcName == "pay")
    {
        request->pay();
    }
    else if (funcName == "isHasNotchScreen")
    {
        const float safeBottom = bottomSafeAreaInset();
        platform::systemLog("safeBottom %f", safeBottom);
        // An inset of 34 gives "1" and 0 gives "0". Either way the request is answered and deleted
        // here.
        masterCallback(request, safeBottom > 0 ? "1" : "0");
    }

    if (!s_serviceHook)
        return;
    // The hook sees only a request that no branch answered. Looking it up by serial avoids using a
    // deleted pointer.
    if (SDKIOS* pending = pendingBySerial(serial))
        s_serviceHook(pending);
}

void SDKCommon::masterCallback(SDKIOS* request, const std::string& data)
{
    // Out of the set before the script runs: a callback that answers again finds it gone.
    {
        std::lock_guard<std::mutex> lock(sdkreqs_mutex);
        // A null request, or one already removed, returns without effect, so a second answer to
        // the same request does nothing.
        if (!request || sdkreqs.erase(request) == 0)
            return;
    }
    answer(request, data);
}

void SDKCommon::masterCallbackByName(const std::string& name, const std::string& data)
{
    platform::systemLog("SDKCommon:masterCallbackByName" SDK_PLUS_SIGNS);
    platform::systemLog("%s %s", name.c_str(), data.c_str());
    SDKIOS* kept = nullptr;
    {
        std::lock_guard<std::mutex> lock(sdkreqs_mutex);
        for (auto it = sdkreqs.begin(); it != sdkreqs.end();)
        {
            if ((*it)->getFuncName() != name)
            {
                ++it;
                continue;
            }
            // Each further match deletes the previously kept request unanswered, without releasing
            // its callback id. With three "logout" requests, two are deleted and the last one
            // found is answered.
            delete kept;
            kept = *it;
            it = sdkreqs.erase(it);
        }
    }
    if (kept)
        answer(kept, data);
}

void SDKCommon::masterCallbackDelete(SDKIOS* request)
{
    if (!request)
        return;
    platform::systemLog("SDKCommon:masterCallbackDelete" SDK_PLUS_SIGNS);
    platform::systemLog("%p %s %d %s", static_cast<void*>(request), request->getFuncName().c_str(),
                        request->getCallbackId(), request->getBundle().c_str());
    {
        std::lock_guard<std::mutex> lock(sdkreqs_mutex);
        // Not in the set means it was already answered or deleted, so it is not deleted again.
        if (sdkreqs.erase(request) == 0)
            return;
    }
    delete request;
}

void SDKCommon::setServiceHook(const std::function<void(SDKIOS* request)>& hook) { s_serviceHook = hook; }

std::vector<SDKIOS*> SDKCommon::pendingRequests()
{
    std::lock_guard<std::mutex> lock(sdkreqs_mutex);
    // A copy taken under the lock. Answers made after this returns can delete the pointers it
    // holds.
    return std::vector<SDKIOS*>(sdkreqs.begin(), sdkreqs.end());
}

size_t SDKCommon::pendingCount()
{
    std::lock_guard<std::mutex> lock(sdkreqs_mutex);
    return sdkreqs.size();
}

} // namespace tessera
