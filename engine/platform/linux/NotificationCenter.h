#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tessera {
namespace platform {

// Stand-in for the device's default notification centre: observers by notification name, called
// synchronously on the posting thread with the posted object.
class NotificationCenter
{
public:
    using Observer = std::function<void(const std::string& name, void* object)>;

    static NotificationCenter* defaultCenter();

    // A token for removeObserver.
    int addObserver(const std::string& name, Observer observer);
    void removeObserver(int token);
    void postNotification(const std::string& name, void* object);

private:
    struct Entry
    {
        int token;
        std::string name;
        Observer observer;
    };
    std::mutex _mutex;
    std::vector<Entry> _entries;
    int _nextToken = 0;
};

} // namespace platform
} // namespace tessera
