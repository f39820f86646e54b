/*
 * Declares the interface languages and the contract between the application shell and its
 * delegate. The delegate supplies the pure lifecycle hooks; the platform's Application overrides
 * the language, platform, version, URL and animation-interval members.
 */
#pragma once

#include <string>

namespace tessera {

// Interface languages (utils::getLanguageTypeByISO2).
enum class LanguageType
{
    ENGLISH = 0,
    CHINESE,
    FRENCH,
    ITALIAN,
    GERMAN,
    SPANISH,
    DUTCH,
    RUSSIAN,
    KOREAN,
    JAPANESE,
    HUNGARIAN,
    PORTUGUESE,
    ARABIC,
    NORWEGIAN,
    POLISH,
    TURKISH,
    UKRAINIAN,
    ROMANIAN,
    BULGARIAN,
    BELARUSIAN,
};

// What the application shell's delegate implements and the platform answers.
class ApplicationProtocol
{
public:
    enum class Platform
    {
        OS_IPHONE = 4,
        OS_IPAD = 5,
    };

    virtual ~ApplicationProtocol() = default;

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void setAnimationInterval(float interval) = 0;
    // The only member with a body, and that body is empty, so a delegate overrides it only when it
    // has context attributes to set.
    virtual void initGLContextAttrs() {}
    virtual LanguageType getCurrentLanguage() = 0;
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;
    virtual std::string getVersion() = 0;
    virtual bool openURL(const std::string& url) = 0;
};

} // namespace tessera
