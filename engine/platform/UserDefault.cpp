/*
 * Reads and writes typed settings through the platform's shared user defaults store, moving any
 * value still held in the older XML file into that store as it is touched. Each getter first calls
 * migrateForRead, which opens the XML file, finds the element named by the key, parses its text,
 * writes it through the matching setter, flushes and removes the element. Only when that yields
 * nothing does the getter read the store. Each setter first deletes the key from the XML file,
 * then writes the store. The XML path is static state built from the caches folder, computed on
 * first use and again whenever the singleton is created.
 */
#include "platform/UserDefault.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <tinyxml2.h>

#include "core/Base64.h"
#include "core/Log.h"
#include "core/QWAllocator.h"
#include "core/Utils.h"
#include "platform/FileUtils.h"
#include "platform/AppPaths.h"
#include "platform/StandardUserDefaults.h"

namespace tessera {

// The singleton, made lazily by getInstance and freed by destroyInstance.
UserDefault* UserDefault::s_userDefault = nullptr;
std::string UserDefault::s_filePath;
// Lets getXMLFilePath compute the path on demand, even before any instance exists.
bool UserDefault::s_isFilePathInitialized = false;

namespace {

constexpr const char* kXmlFileName = "UserDefault.xml";

// Every read and write goes through the platform's shared store; this only dereferences its
// singleton.
platform::StandardUserDefaults& store() { return *platform::StandardUserDefaults::standard(); }

// The older settings file, opened to find `key`. *node is the key's element, or null.
std::unique_ptr<tinyxml2::XMLDocument> openXMLForKey(const char* key, tinyxml2::XMLElement** node)
{
    *node = nullptr;
    // With no key or no file there is nothing to migrate, and *node stays null so callers fall
    // through to the store.
    if (!key || !UserDefault::isXMLFileExist())
        return nullptr;

    auto doc = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
    const std::string text = FileUtils::getInstance()->getStringFromFile(UserDefault::getXMLFilePath());
    TS_RETURN_IF(text.empty(), nullptr, "can not read xml file");
    doc->Parse(text.data(), text.size());
    tinyxml2::XMLElement* root = doc->FirstChildElement();
    TS_RETURN_IF(!root, nullptr, "read root node error");
    tinyxml2::XMLElement* current = root->FirstChildElement();
    if (!current)
    {
        // Every key has moved: the file has served its purpose.
        FileUtils::getInstance()->removeFile(UserDefault::getXMLFilePath());
        return nullptr;
    }
    // Only the root's direct children are compared, by element name, and the first match wins.
    for (; current; current = current->NextSiblingElement())
    {
        if (std::strcmp(current->Name(), key) == 0)
        {
            *node = current;
            break;
        }
    }
    // *node points into this document, so the caller must keep the returned document alive while
    // it uses the node.
    return doc;
}

void deleteNode(tinyxml2::XMLDocument* doc, tinyxml2::XMLElement* node)
{
    if (!doc || !node)
        return;
    node->Parent()->DeleteChild(node);
    doc->SaveFile(UserDefault::getXMLFilePath().c_str());
}

// A key the older file still holds with text: `parse` converts the text into *value (false leaves
// the element in the file), the setter stores it in the user defaults, which are flushed, and the
// element goes. True when *value came from the file.
template <typename T, typename Parse, typename Setter>
bool migrateForRead(UserDefault* self, const char* key, T* value, Parse parse, Setter set)
{
    tinyxml2::XMLElement* node = nullptr;
    auto doc = openXMLForKey(key, &node);
    if (!node)
        return false;
    const char* text = node->GetText();
    if (!text)
    {
        // An element with no text holds no value: it is dropped, and the caller falls back to the
        // store and the default.
        deleteNode(doc.get(), node);
        return false;
    }
    if (!parse(text, value))
        return false;
    (self->*set)(key, *value);
    // Flushing before the element is deleted means the value reaches the store before it leaves
    // the file.
    self->flush();
    deleteNode(doc.get(), node);
    return true;
}

// Drops the key from the older file before the user defaults take a new value.
void migrateForWrite(const char* key)
{
    tinyxml2::XMLElement* node = nullptr;
    auto doc = openXMLForKey(key, &node);
    // deleteNode ignores a null document or node, so a key absent from the file costs only the
    // read.
    deleteNode(doc.get(), node);
}

} // namespace

UserDefault::UserDefault() = default;

UserDefault::~UserDefault() = default;

UserDefault* UserDefault::getInstance()
{
    if (!s_userDefault)
    {
        initXMLFilePath();
        s_userDefault = new UserDefault();
    }
    return s_userDefault;
}

void UserDefault::destroyInstance()
{
    // The next getInstance builds a fresh instance and recomputes the XML path.
    delete s_userDefault;
    s_userDefault = nullptr;
}

UserDefault* UserDefault::existingInstance() { return s_userDefault; }

void UserDefault::initXMLFilePath()
{
    // Taken again whenever the singleton is made, so that a changed caches folder takes effect.
    s_filePath = platform::getCachesPath() + kXmlFileName;
    s_isFilePathInitialized = true;
}

bool UserDefault::isXMLFileExist() { return FileUtils::getInstance()->isFileExist(getXMLFilePath()); }

const std::string& UserDefault::getXMLFilePath()
{
    if (!s_isFilePathInitialized)
        initXMLFilePath();
    return s_filePath;
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue)
{
    auto parse = [](const char* text, bool* out) {
        *out = std::strcmp(text, "true") == 0;
        return true;
    };
    bool value = defaultValue;
    if (migrateForRead(this, key, &value, parse, &UserDefault::setBoolForKey))
        return value;
    // value already holds the default, so the default is returned when the key is null.
    if (key)
        store().boolForKey(key, &value);
    return value;
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue)
{
    auto parse = [](const char* text, int* out) {
        *out = std::atoi(text);
        return true;
    };
    int value = defaultValue;
    if (migrateForRead(this, key, &value, parse, &UserDefault::setIntegerForKey))
        return value;
    if (key)
        store().intForKey(key, &value);
    return value;
}

float UserDefault::getFloatForKey(const char* key, float defaultValue)
{
    auto parse = [](const char* text, float* out) {
        *out = static_cast<float>(utils::atof(text));
        return true;
    };
    float value = defaultValue;
    if (migrateForRead(this, key, &value, parse, &UserDefault::setFloatForKey))
        return value;
    if (key)
        store().floatForKey(key, &value);
    return value;
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue)
{
    auto parse = [](const char* text, double* out) {
        *out = utils::atof(text);
        return true;
    };
    double value = defaultValue;
    if (migrateForRead(this, key, &value, parse, &UserDefault::setDoubleForKey))
        return value;
    if (key)
        store().doubleForKey(key, &value);
    return value;
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue)
{
    auto parse = [](const char* text, std::string* out) {
        out->assign(text);
        return true;
    };
    // value starts empty, not as the default, because the default is returned only when neither
    // the file nor the store supplies the key.
    std::string value;
    if (migrateForRead(this, key, &value, parse, &UserDefault::setStringForKey))
        return value;
    if (key && store().stringForKey(key, &value))
        return value;
    return defaultValue;
}

Data UserDefault::getDataForKey(const char* key, const Data& defaultValue)
{
    auto parse = [](const char* text, Data* out) {
        unsigned char* decoded = nullptr;
        const int length = base64Decode(reinterpret_cast<const unsigned char*>(text),
                                        static_cast<unsigned int>(std::strlen(text)), &decoded);
        if (!decoded || length <= 0)
        {
            // Text that decodes to nothing stays in the file.
            ccFree(decoded);
            return false;
        }
        out->fastSet(decoded, length);
        return true;
    };
    Data value;
    if (migrateForRead(this, key, &value, parse, &UserDefault::setDataForKey))
        return value;
    std::string bytes;
    if (key && store().dataForKey(key, &bytes))
    {
        // The store hands back raw bytes in a std::string. Passing the size explicitly keeps
        // embedded zero bytes.
        value.copy(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<ssize_t>(bytes.size()));
        return value;
    }
    return defaultValue;
}

void UserDefault::setBoolForKey(const char* key, bool value)
{
    // Removing the key from the file first keeps a later read from finding the old file value and
    // overwriting this one.
    migrateForWrite(key);
    if (key)
        store().setBool(key, value);
}

void UserDefault::setIntegerForKey(const char* key, int value)
{
    migrateForWrite(key);
    if (key)
        store().setInt(key, value);
}

void UserDefault::setFloatForKey(const char* key, float value)
{
    migrateForWrite(key);
    if (key)
        store().setFloat(key, value);
}

void UserDefault::setDoubleForKey(const char* key, double value)
{
    migrateForWrite(key);
    if (key)
        store().setDouble(key, value);
}

void UserDefault::setStringForKey(const char* key, const std::string& value)
{
    migrateForWrite(key);
    if (key)
        store().setString(key, value);
}

void UserDefault::setDataForKey(const char* key, const Data& value)
{
    migrateForWrite(key);
    if (key)
        store().setData(key, value.getBytes(), static_cast<size_t>(value.getSize()));
}

void UserDefault::flush() { store().synchronize(); }

void UserDefault::deleteValueForKey(const char* key)
{
    TS_RETURN_VOID_IF(!key, "the key is invalid");
    // Only the store is touched here; the XML file keeps any element it holds for this key.
    store().removeObjectForKey(key);
    flush();
}

} // namespace tessera
