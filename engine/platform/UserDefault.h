#pragma once

#include <string>

#include "core/Data.h"

namespace tessera {

// Small saved settings kept in the device's user defaults (platform/StandardUserDefaults.h). Keys still held by the
// older "UserDefault.xml" file in the caches folder move into the user defaults the first time they are read or
// written.
class UserDefault
{
public:
    bool getBoolForKey(const char* key) { return getBoolForKey(key, false); }
    virtual bool getBoolForKey(const char* key, bool defaultValue);
    int getIntegerForKey(const char* key) { return getIntegerForKey(key, 0); }
    virtual int getIntegerForKey(const char* key, int defaultValue);
    float getFloatForKey(const char* key) { return getFloatForKey(key, 0.0f); }
    virtual float getFloatForKey(const char* key, float defaultValue);
    double getDoubleForKey(const char* key) { return getDoubleForKey(key, 0.0); }
    virtual double getDoubleForKey(const char* key, double defaultValue);
    std::string getStringForKey(const char* key) { return getStringForKey(key, std::string()); }
    virtual std::string getStringForKey(const char* key, const std::string& defaultValue);
    Data getDataForKey(const char* key) { return getDataForKey(key, Data::Null); }
    virtual Data getDataForKey(const char* key, const Data& defaultValue);

    // Setters do not write the store: flush() does (and the process does at exit).
    virtual void setBoolForKey(const char* key, bool value);
    virtual void setIntegerForKey(const char* key, int value);
    virtual void setFloatForKey(const char* key, float value);
    virtual void setDoubleForKey(const char* key, double value);
    virtual void setStringForKey(const char* key, const std::string& value);
    virtual void setDataForKey(const char* key, const Data& value);

    virtual void flush();
    virtual void deleteValueForKey(const char* key);

    virtual ~UserDefault();

    static UserDefault* getInstance();
    static void destroyInstance();
    // The instance getInstance made, or null; never creates one.
    static UserDefault* existingInstance();

    static bool isXMLFileExist();
    static const std::string& getXMLFilePath();

protected:
    UserDefault();

private:
    static void initXMLFilePath();

    static UserDefault* s_userDefault;
    static std::string s_filePath;
    static bool s_isFilePathInitialized;
};

} // namespace tessera
