#pragma once

#include <string>
#include <unordered_map>

namespace studio {

// Maps the keys of localized editor texts to the texts of one language.
class ILocalizationManager
{
public:
    virtual ~ILocalizationManager() = default;
    virtual bool initLanguageData(std::string file) = 0;
    virtual std::string getLocalizationString(std::string key) = 0;
};

// The manager over a language file in FlatBuffers form.
class BinLocalizationManager : public ILocalizationManager
{
public:
    static BinLocalizationManager* getInstance();

    // Loads one language file, replacing what was loaded before; false (and nothing loaded) for a
    // missing, empty or malformed file.
    bool initLanguageData(std::string file) override;
    // The text for key; key itself when there is none.
    std::string getLocalizationString(std::string key) override;

private:
    BinLocalizationManager() = default;

    std::unordered_map<std::string, std::string> _languageData;
};

class LocalizationHelper
{
public:
    // The current manager; the shared binary one until another is chosen.
    static ILocalizationManager* getCurrentManager();
    static bool isBinManager();

private:
    static ILocalizationManager* _currentManager;
    static bool _isBinManager;
};

} // namespace studio
