/*
 * Keeps a process-wide list of named observers under a mutex and calls, on the posting thread,
 * those whose name matches a posted notification. Plain observers are wrapped, so every entry
 * takes the user information.
 */
#include "platform/linux/NotificationCenter.h"

#include <algorithm>

namespace tessera {
namespace platform {

NotificationCenter* NotificationCenter::defaultCenter()
{
    // Created on first use and never deleted, so the pointer stays valid through static
    // destruction.
    static NotificationCenter* center = new NotificationCenter();
    return center;
}

int NotificationCenter::addObserver(const std::string& name, Observer observer)
{
    return addObserverWithInfo(name, [observer = std::move(observer)](const std::string& posted, void* object,
                                                                      const UserInfo*) { observer(posted, object); });
}

int NotificationCenter::addObserverWithInfo(const std::string& name, InfoObserver observer)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Tokens count up from 1, so 0 is never handed out; removing a token that is not present does
    // nothing.
    _entries.push_back({++_nextToken, name, std::move(observer)});
    return _nextToken;
}

void NotificationCenter::removeObserver(int token)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.token == token; }),
                   _entries.end());
}

void NotificationCenter::postNotification(const std::string& name, void* object, const UserInfo* userInfo)
{
    // Observers run without the lock: they may add or remove observers.
    std::vector<InfoObserver> matching;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (const Entry& entry : _entries)
        {
            if (entry.name == name)
                matching.push_back(entry.observer);
        }
    }
    // Because the observers were copied, one removed during this post is still called this time,
    // and one added during it is not.
    for (const InfoObserver& observer : matching)
        observer(name, object, userInfo);
}

} // namespace platform
} // namespace tessera
