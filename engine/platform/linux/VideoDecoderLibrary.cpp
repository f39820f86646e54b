/*
 * Finds and opens the video decoder module once, returning its function table or null. A module is
 * accepted only if its entry symbol yields a table of the engine's version, and the library handle
 * is never closed.
 */
#include "platform/linux/VideoDecoderLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "core/Log.h"

namespace tessera {

namespace {

std::string besideProgram()
{
    char path[4096];
    // readlink writes no terminator, so the returned length builds the string and one byte of the
    // buffer is held back.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return std::string();
    std::string program(path, size_t(length));
    const size_t slash = program.rfind('/');
    // Example: /usr/local/bin/app yields /usr/local/bin/ plus kModuleName; a path with no slash
    // yields empty text, and this step is skipped.
    return slash == std::string::npos ? std::string() : program.substr(0, slash + 1) + VideoDecoderLibrary::kModuleName;
}

const TesseraVideoModule* load()
{
    void* library = nullptr;
#ifdef TESSERA_VIDEO_MODULE_PATH
    library = dlopen(TESSERA_VIDEO_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
#endif
    if (!library)
    {
        const std::string beside = besideProgram();
        if (!beside.empty())
            library = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!library)
        library = dlopen(VideoDecoderLibrary::kModuleName, RTLD_NOW | RTLD_LOCAL);
    TS_RETURN_IF(!library, nullptr, "tessera: video decoder unavailable: %s", dlerror());
    auto entry = reinterpret_cast<TesseraVideoModuleEntry>(dlsym(library, TESSERA_VIDEO_MODULE_SYMBOL));
    const TesseraVideoModule* module = entry ? entry() : nullptr;
    TS_RETURN_IF(!module || module->version != TESSERA_VIDEO_MODULE_VERSION, nullptr,
                 "tessera: video decoder %s is not of this engine", VideoDecoderLibrary::kModuleName);
    // The module stays open: sources made through it may outlive any one player.
    return module;
}

} // namespace

const TesseraVideoModule* VideoDecoderLibrary::get()
{
    // Initialized once and thread-safely; a null result is kept too, so a failed load is never
    // retried.
    static const TesseraVideoModule* s_module = load();
    return s_module;
}

} // namespace tessera
