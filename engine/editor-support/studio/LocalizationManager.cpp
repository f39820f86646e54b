/*
 * Loads a language file stored as a FlatBuffers buffer into a key-to-text map held by one
 * process-wide manager, and hands that manager out through LocalizationHelper. initLanguageData
 * empties the map first, verifies the whole buffer before reading from it, and then copies each
 * keyed item. Lookups that miss return the key itself. LocalizationHelper settles on the shared
 * binary manager the first time a manager is asked for.
 */
#include "editor-support/studio/LocalizationManager.h"

#include <new>

#include "core/Data.h"
#include "core/Log.h"
#include "editor-support/studio/LanguageData_generated.h"
#include "platform/FileUtils.h"

namespace studio {

ILocalizationManager* LocalizationHelper::_currentManager = nullptr;
bool LocalizationHelper::_isBinManager = true;

BinLocalizationManager* BinLocalizationManager::getInstance()
{
    // Built once, on the first call, and never deleted. With std::nothrow a failed allocation
    // gives null instead of throwing.
    static BinLocalizationManager* shared = new (std::nothrow) BinLocalizationManager();
    return shared;
}

bool BinLocalizationManager::initLanguageData(std::string file)
{
    // The map is emptied before the file is even opened, so any failure below leaves no language
    // loaded rather than the previous one.
    _languageData.clear();
    const tessera::Data data = tessera::FileUtils::getInstance()->getDataFromFile(file);
    if (data.isNull())
        return false;

    const auto* bytes = data.getBytes();
    const auto size = static_cast<size_t>(data.getSize());
    // The verifier bounds-checks every offset against the byte count, so GetLanguageSet only ever
    // reads a buffer that has passed.
    flatbuffers::Verifier verifier(bytes, size);
    TS_RETURN_IF(!lang::VerifyLanguageSetBuffer(verifier), false,
                 "tessera: BinLocalizationManager: %s is not a language file (%zu bytes)", file.c_str(), size);
    const auto* items = lang::GetLanguageSet(bytes)->languageItems();
    if (!items || items->size() == 0)
        return false;
    for (const lang::LanguageItem* item : *items)
    {
        // An item with no key or an empty key is skipped. A later item with the same key
        // overwrites an earlier one, and an item with no text maps to an empty string.
        if (!item || !item->key() || item->key()->size() == 0)
            continue;
        _languageData[item->key()->str()] = item->text() ? item->text()->str() : std::string();
    }
    return true;
}

std::string BinLocalizationManager::getLocalizationString(std::string key)
{
    auto it = _languageData.find(key);
    return it == _languageData.end() ? key : it->second;
}

ILocalizationManager* LocalizationHelper::getCurrentManager()
{
    if (!_currentManager)
    {
        _currentManager = BinLocalizationManager::getInstance();
        _isBinManager = true;
    }
    return _currentManager;
}

bool LocalizationHelper::isBinManager() { return _isBinManager; }

} // namespace studio
