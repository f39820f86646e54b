#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "scripting/lua/NativeClassRegistry.h"

namespace tessera {

// One pending SDK request: the script's callback id (a function id of the native-call bridge),
// the request's "funcName" and its "bundle" (the parameters as JSON text).
class SDKIOS
{
public:
    SDKIOS(std::string funcName, std::string bundle, int callbackId);

    const std::string& getFuncName() const { return _funcName; }
    const std::string& getBundle() const { return _bundle; }
    int getCallbackId() const { return _callbackId; }
    // Counts up from 1 for the process.
    unsigned long long getSerial() const { return _serial; }

    void login();
    // Parses the bundle; "1" at once when it is not JSON.
    void commit();
    void pay();

    // The application reports a logout: the pending "logout" request is answered with "0".
    static void onLogoutSuccess();

private:
    int _callbackId;
    std::string _funcName;
    std::string _bundle;
    unsigned long long _serial;
};

// The SDK bridge: scripts call LuaObjcBridge.callStaticMethod("SDKCommon", "master", {funcName,
// bundle, callback}); each call becomes a pending request, answered at most once by calling the
// callback with one string. Only the notch query ("isHasNotchScreen") is answered at once; "pay" and
// "commitRoleInfo" are answered "1" when their bundle is not JSON, "logout" when the application
// reports a logout. This platform has no account or payment service, so the other requests stay
// pending unless a service hook (setServiceHook) answers them.
class SDKCommon
{
public:
    // Registers "master:" of the class "SDKCommon" with the native class registry.
    static void registerWithBridge();

    static void master(const NativeDictionary& args);
    // Answers the request (calls its callback with data on the current script state), releases its
    // callback id and deletes it. Main thread only.
    static void masterCallback(SDKIOS* request, const std::string& data);
    // Answers the pending request of that function name; with several, only the last one found is
    // answered and the others are deleted unanswered.
    static void masterCallbackByName(const std::string& name, const std::string& data);
    // Forgets the request without answering it (its callback id is not released).
    static void masterCallbackDelete(SDKIOS* request);

    // Stand-in for an account and payment service: called at the end of master: with every request
    // still pending; it may answer through masterCallback. Null by default.
    static void setServiceHook(const std::function<void(SDKIOS* request)>& hook);

    // The pending requests (any order) and their number.
    static std::vector<SDKIOS*> pendingRequests();
    static size_t pendingCount();
};

// The JSON text parsed: true only for an object or an array at the top level; otherwise logs
// "json error %s" with the reason.
bool stdstring2NSDict(const std::string& text);

} // namespace tessera
