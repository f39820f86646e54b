/*
 * Builds the process's DeviceSettings from defaults, then a key = value file, then environment
 * variables, each later source overriding earlier ones key by key. applySetting parses both the
 * file's lines and the variables, so both accept the same spellings. The result lives in one
 * function-local static made on first use; reloading assigns over it, so references already handed
 * out stay valid and see the new values.
 */
#include "platform/linux/DeviceSettings.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "core/Log.h"
#include "platform/linux/AppPaths.h"

namespace tessera {
namespace platform {

namespace {

std::string trim(const std::string& s)
{
    // Blank or whitespace-only input gives an empty string.
    const size_t begin = s.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    const size_t end = s.find_last_not_of(" \t\r\n");
    return s.substr(begin, end - begin + 1);
}

bool parseIdiom(const std::string& value, DeviceSettings::Idiom* out)
{
    static const struct
    {
        const char* name;
        DeviceSettings::Idiom idiom;
    } kIdioms[] = {
        {"phone", DeviceSettings::Idiom::PHONE}, {"pad", DeviceSettings::Idiom::PAD},
        {"tv", DeviceSettings::Idiom::TV},       {"carplay", DeviceSettings::Idiom::CARPLAY},
        {"mac", DeviceSettings::Idiom::MAC},     {"unspecified", DeviceSettings::Idiom::UNSPECIFIED},
    };
    for (const auto& entry : kIdioms)
    {
        // Names match exactly and in lower case; an unknown name leaves *out unchanged.
        if (value == entry.name)
        {
            *out = entry.idiom;
            return true;
        }
    }
    return false;
}

bool parseOrientation(const std::string& value, int* out)
{
    static const char* const kNames[] = {"portrait", "portrait-upside-down", "landscape-right", "landscape-left"};
    for (int i = 0; i < 4; ++i)
    {
        // Accepts a name or its number: "landscape-left" and "4" both give 4, while "0" and "5"
        // are refused.
        if (value == kNames[i] || value == std::to_string(i + 1))
        {
            *out = i + 1;
            return true;
        }
    }
    return false;
}

// One key; false when the value is not understood.
bool applySetting(const std::string& key, const std::string& value, DeviceSettings& settings, bool* modelSet)
{
    if (key == "scale")
    {
        char* end = nullptr;
        const float scale = std::strtof(value.c_str(), &end);
        // The empty check is needed because strtof parses nothing from "" yet leaves end on the
        // terminator; the end check refuses trailing text such as "2x", and inf or nan are
        // refused.
        if (value.empty() || *end != '\0' || !std::isfinite(scale))
            return false;
        settings.scale = scale;
        return true;
    }
    if (key == "idiom")
        return parseIdiom(value, &settings.idiom);
    if (key == "model")
    {
        // Any text is taken, even empty; modelSet stops the idiom-based default from replacing it.
        settings.model = value;
        *modelSet = true;
        return true;
    }
    if (key == "orientation")
        return parseOrientation(value, &settings.orientation);
    if (key == "keyboard")
    {
        char* end = nullptr;
        const float height = std::strtof(value.c_str(), &end);
        if (value.empty() || *end != '\0' || !std::isfinite(height) || height < 0.0f || height > 100000.0f)
            return false;
        settings.keyboardHeight = height;
        return true;
    }
    return false;
}

void applyText(const std::string& text, DeviceSettings& settings, bool* modelSet)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        // The comment is cut before splitting, so a '#' inside a value also ends it.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        line = trim(line);
        if (line.empty())
            continue;
        // Splits at the first '=', so "model = a=b" gives the value "a=b"; a line without '=' is
        // logged.
        const size_t equals = line.find('=');
        const std::string key = trim(line.substr(0, equals));
        const std::string value = equals == std::string::npos ? std::string() : trim(line.substr(equals + 1));
        if (equals == std::string::npos || !applySetting(key, value, settings, modelSet))
            log("tessera: Device: settings line '%s' not understood, ignored", line.c_str());
    }
}

DeviceSettings load()
{
    DeviceSettings settings;
    bool modelSet = false;

    std::string path;
    if (const char* configured = std::getenv("TESSERA_DEVICE_CONFIG"))
        path = configured;
    else
        path = getBundlePath() + "device.conf";
    struct stat info;
    // Only an existing regular file is read; a missing one leaves the defaults without a message.
    if (!path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
    {
        // A settings file is a few lines; anything large is not one.
        if (info.st_size > 64 * 1024)
        {
            log("tessera: Device: settings file %s is too large, ignored", path.c_str());
        }
        else
        {
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            applyText(text.str(), settings, &modelSet);
        }
    }

    static const struct
    {
        const char* variable;
        const char* key;
    } kVariables[] = {
        {"TESSERA_DEVICE_SCALE", "scale"},       {"TESSERA_DEVICE_IDIOM", "idiom"},
        {"TESSERA_DEVICE_MODEL", "model"},       {"TESSERA_DEVICE_ORIENTATION", "orientation"},
        {"TESSERA_DEVICE_KEYBOARD", "keyboard"},
    };
    for (const auto& entry : kVariables)
    {
        const char* value = std::getenv(entry.variable);
        if (!value)
            continue;
        // Applied after the file, so each variable overrides the file's value for its key; values
        // are trimmed first.
        if (!applySetting(entry.key, trim(value), settings, &modelSet))
            log("tessera: Device: %s has an invalid value '%s', ignored", entry.variable, value);
    }
    // The model follows the final idiom only when neither the file nor the environment named one.
    if (!modelSet)
        settings.model = settings.idiom == DeviceSettings::Idiom::PAD ? "iPad" : "iPhone";
    return settings;
}

DeviceSettings& storage()
{
    // Built by load on the first call and kept for the process.
    static DeviceSettings settings = load();
    return settings;
}

} // namespace

void applyDeviceSettingsText(const std::string& text, DeviceSettings& settings)
{
    bool modelSet = false;
    applyText(text, settings, &modelSet);
    // A text without a model line resets settings.model from the idiom, even if settings held
    // another model before.
    if (!modelSet)
        settings.model = settings.idiom == DeviceSettings::Idiom::PAD ? "iPad" : "iPhone";
}

DeviceSettings& deviceSettings() { return storage(); }

void reloadDeviceSettings()
{
    storage() = load();
    // The DPI cache is cleared because getDPI derives it from scale and idiom.
    resetDeviceDPICache();
}

} // namespace platform
} // namespace tessera
