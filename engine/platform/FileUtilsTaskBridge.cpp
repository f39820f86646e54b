// TEMPORARY until the task pool and scheduler land: runs the work inline.
#include "platform/FileUtils.h"

namespace tessera {

void FileUtils::enqueueFileTask(std::function<void()> task) { task(); }

void FileUtils::runInMainThread(std::function<void()> function) { function(); }

} // namespace tessera
