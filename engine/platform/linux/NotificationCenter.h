#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tessera {
namespace platform {

// Stand-in for the device's default notification centre: observers by notification name, called
// synchronously on the posting thread with the posted object and, when the poster gave one, the
// user information (integer values by key).
class NotificationCenter
{
public:
    using UserInfo = std::map<std::string, long long>;
    using Observer = std::function<void(const std::string& name, void* object)>;
    using InfoObserver = std::function<void(const std::string& name, void* object, const UserInfo* userInfo)>;

    static NotificationCenter* defaultCenter();

    // A token for removeObserver.
    int addObserver(const std::string& name, Observer observer);
    int addObserverWithInfo(const std::string& name, InfoObserver observer);
    void removeObserver(int token);
    void postNotification(const std::string& name, void* object, const UserInfo* userInfo = nullptr);

private:
    struct Entry
    {
        int token;
        std::string name;
        InfoObserver observer;
    };
    std::mutex _mutex;
    std::vector<Entry> _entries;
    int _nextToken = 0;
};

} // namespace platform
} // namespace tessera
