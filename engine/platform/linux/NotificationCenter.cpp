#include "platform/linux/NotificationCenter.h"

#include <algorithm>

namespace tessera {
namespace platform {

NotificationCenter* NotificationCenter::defaultCenter()
{
    static NotificationCenter* center = new NotificationCenter();
    return center;
}

int NotificationCenter::addObserver(const std::string& name, Observer observer)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _entries.push_back({++_nextToken, name, std::move(observer)});
    return _nextToken;
}

void NotificationCenter::removeObserver(int token)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.token == token; }),
                   _entries.end());
}

void NotificationCenter::postNotification(const std::string& name, void* object)
{
    // Observers run without the lock: they may add or remove observers.
    std::vector<Observer> matching;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (const Entry& entry : _entries)
        {
            if (entry.name == name)
                matching.push_back(entry.observer);
        }
    }
    for (const Observer& observer : matching)
        observer(name, object);
}

} // namespace platform
} // namespace tessera
