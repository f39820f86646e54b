// Asynchronous forms of FileUtils: names are resolved on the calling thread, the work runs on the
// file-I/O worker through the singleton (so back-end overrides apply) and the result comes back on
// the main thread.

#include "platform/FileUtils.h"

#include "core/AsyncTaskPool.h"
#include "core/Director.h"
#include "core/Scheduler.h"

namespace tessera {

// Passes the task to the AsyncTaskPool's IO queue with an empty completion callback and null data,
// so all the work, including the hand-back to the main thread, happens inside `task` itself.
void FileUtils::enqueueFileTask(std::function<void()> task)
{
    // Made here, on the calling thread, if it does not exist yet: the worker only looks it up.
    Director::getInstance();
    AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TaskType::TASK_IO, [](void*) {}, nullptr, std::move(task));
}

void FileUtils::runInMainThread(std::function<void()> function)
{
    // The Director already exists when a task gets here, because enqueueFileTask made it on the
    // calling thread before the task could be queued.
    Director::getInstance()->getScheduler()->performFunctionInMainThread(function);
}

// The name is resolved here, on the calling thread, with the search paths as they are at the call;
// the worker only receives the resolved path, so later search-path changes do not affect a task
// already queued.
void FileUtils::getStringFromFile(const std::string& path, std::function<void(std::string)> callback) const
{
    performOperationOffthread(
        [](const std::string& fullPath) { return FileUtils::getInstance()->getStringFromFile(fullPath); },
        std::move(callback), fullPathForFilename(path));
}

// dataStr is taken by value and moved into the task's tuple, so the caller may drop its string at
// once; fullPath is copied into the tuple and is used as given, never looked up.
void FileUtils::writeStringToFile(std::string dataStr, const std::string& fullPath,
                                  std::function<void(bool)> callback) const
{
    performOperationOffthread(
        [](const std::string& text, const std::string& path) {
            // std::apply passes the moved tuple's elements as rvalues, and they bind to these
            // const references.
            return FileUtils::getInstance()->writeStringToFile(text, path);
        },
        std::move(callback), std::move(dataStr), fullPath);
}

void FileUtils::writeDataToFile(Data data, const std::string& fullPath, std::function<void(bool)> callback) const
{
    performOperationOffthread(
        [](const Data& bytes, const std::string& path) {
            return FileUtils::getInstance()->writeDataToFile(bytes, path);
        },
        std::move(callback), std::move(data), fullPath);
}

void FileUtils::writeValueMapToFile(ValueMap dict, const std::string& fullPath,
                                    std::function<void(bool)> callback) const
{
    performOperationOffthread(
        [](const ValueMap& map, const std::string& path) {
            return FileUtils::getInstance()->writeValueMapToFile(map, path);
        },
        std::move(callback), std::move(dict), fullPath);
}

void FileUtils::writeValueVectorToFile(ValueVector vecData, const std::string& fullPath,
                                       std::function<void(bool)> callback) const
{
    performOperationOffthread(
        [](const ValueVector& vector, const std::string& path) {
            return FileUtils::getInstance()->writeValueVectorToFile(vector, path);
        },
        std::move(callback), std::move(vecData), fullPath);
}

// Resolved on the calling thread like getStringFromFile; the worker then tests the resolved path.
void FileUtils::isFileExist(const std::string& filename, std::function<void(bool)> callback) const
{
    performOperationOffthread(
        [](const std::string& fullPath) { return FileUtils::getInstance()->isFileExist(fullPath); },
        std::move(callback), fullPathForFilename(filename));
}

// Unlike isFileExist, the path is not resolved; the worker receives exactly the string given.
void FileUtils::isDirectoryExist(const std::string& fullPath, std::function<void(bool)> callback) const
{
    performOperationOffthread([](const std::string& path) { return FileUtils::getInstance()->isDirectoryExist(path); },
                              std::move(callback), fullPath);
}

void FileUtils::createDirectory(const std::string& dirPath, std::function<void(bool)> callback) const
{
    performOperationOffthread([](const std::string& path) { return FileUtils::getInstance()->createDirectory(path); },
                              std::move(callback), dirPath);
}

void FileUtils::removeDirectory(const std::string& dirPath, std::function<void(bool)> callback) const
{
    performOperationOffthread([](const std::string& path) { return FileUtils::getInstance()->removeDirectory(path); },
                              std::move(callback), dirPath);
}

// The file name is resolved before queuing, while createDirectory and removeDirectory pass their
// paths through unchanged.
void FileUtils::removeFile(const std::string& filepath, std::function<void(bool)> callback) const
{
    performOperationOffthread(
        [](const std::string& fullPath) { return FileUtils::getInstance()->removeFile(fullPath); }, std::move(callback),
        fullPathForFilename(filepath));
}

// All three strings are copied into the task; on the worker, renameFile joins path with each name,
// without adding a separator.
void FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name,
                           std::function<void(bool)> callback) const
{
    performOperationOffthread(
        [](const std::string& folder, const std::string& from, const std::string& to) {
            return FileUtils::getInstance()->renameFile(folder, from, to);
        },
        std::move(callback), path, oldname, name);
}

void FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath,
                           std::function<void(bool)> callback) const
{
    performOperationOffthread(
        [](const std::string& from, const std::string& to) { return FileUtils::getInstance()->renameFile(from, to); },
        std::move(callback), oldfullpath, newfullpath);
}

// The name is resolved here; on the worker, getFileSize skips a second lookup only when the
// resolved path is absolute.
void FileUtils::getFileSize(const std::string& filepath, std::function<void(long)> callback) const
{
    performOperationOffthread(
        [](const std::string& fullPath) { return FileUtils::getInstance()->getFileSize(fullPath); },
        std::move(callback), fullPathForFilename(filepath));
}

// fullPathForDirectory runs here, and listFiles calls it again on the worker with the already
// resolved path.
void FileUtils::listFilesAsync(const std::string& dirPath, std::function<void(std::vector<std::string>)> callback) const
{
    performOperationOffthread([](const std::string& fullPath) { return FileUtils::getInstance()->listFiles(fullPath); },
                              std::move(callback), fullPathForDirectory(dirPath));
}

void FileUtils::listFilesRecursivelyAsync(const std::string& dirPath,
                                          std::function<void(std::vector<std::string>)> callback) const
{
    // The vector is built on the worker, returned by value, and moved into the closure that runs
    // on the main thread.
    performOperationOffthread(
        [](const std::string& fullPath) {
            std::vector<std::string> files;
            FileUtils::getInstance()->listFilesRecursively(fullPath, &files);
            return files;
        },
        std::move(callback), fullPathForDirectory(dirPath));
}

} // namespace tessera
