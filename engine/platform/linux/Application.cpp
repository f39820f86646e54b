/*
 * Implements the desktop side of the Application singleton. The constructor registers the object
 * as the shared instance, and the destructor clears it and destroys the autorelease pool manager.
 * run gives the subclass's applicationDidFinishLaunching the first say and starts the director
 * caller's display-link loop only when it succeeds; setAnimationInterval forwards to that same
 * caller. The language, platform and version queries read environment variables, device settings
 * and the bundle's Info.plist. openURL checks the URL's form, hands it to xdg-open as a child
 * process and waits for its exit status.
 */
#include "platform/Application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/AutoreleasePool.h"
#include "core/Log.h"
#include "core/Utils.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/CCDirectorCaller.h"
#include "platform/linux/DeviceSettings.h"
#include "platform/linux/PropertyList.h"

// Passed to posix_spawnp so the opener inherits this process's environment.
extern char** environ;

namespace tessera {

Application* Application::sm_pSharedApplication = nullptr;

// The last constructed Application becomes the shared one, and any destructor sets the pointer
// back to null.
Application::Application() { sm_pSharedApplication = this; }

Application::~Application()
{
    sm_pSharedApplication = nullptr;
    PoolManager::destroyInstance();
}

Application* Application::getInstance() { return sm_pSharedApplication; }

int Application::run()
{
    // When applicationDidFinishLaunching returns false the loop never starts; run returns 0 either
    // way.
    if (applicationDidFinishLaunching())
        CCDirectorCaller::sharedDirectorCaller()->startMainLoop();
    return 0;
}

void Application::setAnimationInterval(float interval)
{
    CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(double(interval));
}

namespace {

// The preferred interface language as the desktop names it ("zh_CN.UTF-8",
// "pt-BR", "fr"): the first of LANGUAGE's list, else the locale variables.
std::string preferredLanguage()
{
    // LANGUAGE is a colon-separated priority list and is checked first, then the locale variables
    // from most to least specific. For example, with LANGUAGE unset, LC_ALL="C.UTF-8" and
    // LANG="de_DE.UTF-8", the result is "de_DE.UTF-8".
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        // Keeps the text before the first colon, so LANGUAGE="pt_BR:pt" gives "pt_BR".
        std::string first(value, std::strcspn(value, ":"));
        if (first.empty() || first == "C" || first == "POSIX" || first.compare(0, 2, "C.") == 0)
            continue;
        return first;
    }
    return "en";
}

} // namespace

const char* Application::getCurrentLanguageCode()
{
    // A static buffer: the returned pointer stays valid, but each call overwrites it, so callers
    // copy it before calling again.
    static char code[3] = {};
    const std::string language = preferredLanguage();
    // The language component only: letters before a script, region or encoding.
    size_t length = 0;
    // Takes up to two leading letters: "zh_CN.UTF-8" gives "zh" and "fr" gives "fr". A value that
    // starts with a non-letter gives an empty code.
    while (length < 2 && length < language.size() && std::isalpha(static_cast<unsigned char>(language[length])))
        ++length;
    std::memset(code, 0, sizeof(code));
    for (size_t i = 0; i < length; ++i)
        code[i] = char(std::tolower(static_cast<unsigned char>(language[i])));
    code[2] = '\0';
    return code;
}

LanguageType Application::getCurrentLanguage() { return utils::getLanguageTypeByISO2(getCurrentLanguageCode()); }

Application::Platform Application::getTargetPlatform()
{
    // The pad idiom alone; a device that cannot tell its idiom counts as a phone.
    return platform::deviceSettings().idiom == platform::DeviceSettings::Idiom::PAD ? Platform::OS_IPAD
                                                                                    : Platform::OS_IPHONE;
}

std::string Application::getVersion()
{
    // The bundle's information list, as the device keeps it beside the game.
    constexpr std::streamsize kMaxInfoList = 1 << 20;
    std::ifstream file(platform::getBundlePath() + "Info.plist", std::ios::binary);
    if (!file)
        return std::string();
    std::string bytes;
    bytes.resize(size_t(kMaxInfoList) + 1);
    // Reads one byte past the 1 MiB limit so a file over the limit can be told from one exactly at
    // it. A missing file, an empty read or an oversize file gives an empty version.
    file.read(&bytes[0], kMaxInfoList + 1);
    const std::streamsize length = file.gcount();
    if (length <= 0 || length > kMaxInfoList)
        return std::string();
    const ValueMap info = platform::readPropertyListMap(bytes.data(), size_t(length));
    const auto version = info.find("CFBundleShortVersionString");
    // A missing key or a value that is not a string also gives an empty string.
    if (version == info.end() || version->second.getType() != Value::Type::STRING)
        return std::string();
    return version->second.asString();
}

namespace {

// scheme ":" rest, with no spaces or control characters anywhere.
bool isURL(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= url.size())
        return false;
    // The scheme starts with a letter and then holds only letters, digits, '+', '-' and '.'; so
    // "1a:b" fails.
    if (!std::isalpha(static_cast<unsigned char>(url[0])))
        return false;
    for (size_t i = 1; i < colon; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    // Rejects space, every lower control byte and DEL anywhere in the string. Bytes above 0x7F
    // pass because c is unsigned.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F)
            return false;
    return true;
}

} // namespace

bool Application::openURL(const std::string& url)
{
    if (!isURL(url))
        return false;
    // The desktop's opener, run without a shell: the URL is one argument.
    char program[] = "xdg-open";
    // A mutable copy, because argv needs non-const char pointers.
    std::string argument = url;
    char* argv[] = {program, &argument[0], nullptr};
    pid_t pid = 0;
    // posix_spawnp looks up xdg-open on PATH. If spawning fails, the call logs and returns false.
    TS_RETURN_IF(posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0, false,
                 "tessera: no desktop opener for %s", url.c_str());
    int status = 0;
    // Blocks until the opener exits. Only a normal exit with status 0 counts as success; a signal
    // or a nonzero status returns false.
    if (waitpid(pid, &status, 0) < 0)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Application::applicationScreenSizeChanged(int /*newWidth*/, int /*newHeight*/) {}

} // namespace tessera
