/*
 * Keeps the application's settings as a property-list dictionary held in memory, loaded once from
 * UserDefault.plist in the writable folder and written back as XML. standard() builds one shared
 * instance under s_instanceMutex and registers an exit handler that writes it; reset() deletes it,
 * which writes any pending changes first. Getters lock the instance, look up the key and convert a
 * stored boolean, integer, real or string to the requested type. Setters replace the entry and set
 * _dirty, and synchronize writes the file only while _dirty is set, keeping it set when a write
 * fails so a later call tries again.
 */
#include "platform/StandardUserDefaults.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <plist/plist.h>
#include <sys/stat.h>

#include "core/Log.h"
#include "platform/FileUtils.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/PropertyList.h"

namespace tessera {
namespace platform {

namespace {

constexpr const char* kFileName = "UserDefault.plist";
// A settings file is small; anything larger is not ours.
constexpr std::streamoff kMaxFileSize = 64 * 1024 * 1024;

// Guards s_instance and s_exitHandlerInstalled. writeAtExit takes it before the instance's own
// _mutex, so code holding _mutex must not wait for this one.
std::mutex s_instanceMutex;
StandardUserDefaults* s_instance = nullptr;
// Keeps the exit handler registered at most once, even when reset() and standard() replace the
// instance.
bool s_exitHandlerInstalled = false;

// Runs at process exit and writes whichever instance exists then; after reset() with no new
// standard() call it does nothing.
void writeAtExit()
{
    std::lock_guard<std::mutex> lock(s_instanceMutex);
    if (s_instance)
        s_instance->synchronize();
}

plist_t readFile(const std::string& path)
{
    // std::ios::ate opens the stream at the end, so tellg gives the file size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return nullptr;
    const std::streamoff size = in.tellg();
    // An empty file, or one over 64 MiB, yields no dictionary, so the caller starts with empty
    // settings.
    TS_RETURN_IF(size <= 0 || size > kMaxFileSize, nullptr, "tessera: UserDefault: ignoring %s (%lld bytes)",
                 path.c_str(), static_cast<long long>(size));
    std::string bytes(static_cast<size_t>(size), '\0');
    in.seekg(0);
    in.read(&bytes[0], size);
    plist_t root = nullptr;
    // Parses only when the whole read succeeded; a short read leaves root null, and the file is
    // then treated as not a settings list.
    if (in)
        root = static_cast<plist_t>(parsePropertyList(bytes.data(), bytes.size()));
    // Only a dictionary root is kept. An array or string root is freed, and the empty settings
    // replace the file at the next write.
    if (!root || plist_get_node_type(root) != PLIST_DICT)
    {
        log("tessera: UserDefault: %s is not a settings list; starting empty", path.c_str());
        if (root)
            plist_free(root);
        return nullptr;
    }
    return root;
}

// Where a string's number starts: after white space, a sign and leading zeros as the device's
// string-to-number conversions skip them.
const char* skipSpace(const char* s)
{
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\f' || *s == '\v')
        ++s;
    return s;
}

// Examples: "  -007" skips to '7' and gives true, "0" reaches the end and gives false, "yes" gives
// true and "no" gives false.
bool stringBool(const char* s)
{
    s = skipSpace(s);
    if (*s == '+' || *s == '-')
        ++s;
    while (*s == '0')
        ++s;
    return *s == 'Y' || *s == 'y' || *s == 'T' || *s == 't' || (*s >= '1' && *s <= '9');
}

// Example: strtoll of "3000000000" gives 3000000000, which is above INT_MAX, so the result is
// INT_MAX.
int clampToInt(long long v)
{
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// NaN gives 0, 3e9 gives INT_MAX, and values in range truncate toward zero, so -2.7 gives -2.
int realToInt(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 2147483647.0)
        return INT_MAX;
    if (d <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(d);
}

// Uses the shortest of the two precisions that reads back to the same double. 0.1 prints as "0.1"
// at 15 digits. 0.1 + 0.2 prints as "0.3", which reads back differently, so it becomes
// "0.30000000000000004".
std::string realText(double d)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%.15g", d);
    if (std::strtod(buf, nullptr) != d)
        std::snprintf(buf, sizeof(buf), "%.17g", d);
    return buf;
}

// Merges several lambdas into one callable whose operator() is chosen by argument type; the
// deduction guide below lets Overload{...} be written without template arguments.
template <class... F> struct Overload : F...
{
    using F::operator()...;
};
template <class... F> Overload(F...) -> Overload<F...>;

// Stores convert(value) in *out when the entry is a boolean, an integer, a real or a string;
// convert is an Overload with one function for each of the four.
template <typename T, typename Convert>
bool convertStored(void* dict, const std::string& key, T* out, Convert&& convert)
{
    plist_t node = plist_dict_get_item(static_cast<plist_t>(dict), key.c_str());
    if (!node)
        return false;
    switch (plist_get_node_type(node))
    {
    case PLIST_BOOLEAN:
    {
        uint8_t v = 0;
        // The value is passed on as a bool so the bool overload is chosen rather than the int64_t
        // one.
        plist_get_bool_val(node, &v);
        *out = convert(v != 0);
        return true;
    }
    case PLIST_UINT:
    {
        uint64_t v = 0;
        // Reads the unsigned value back as signed, matching setInt's sign extension: -5 is stored
        // as 0xFFFFFFFFFFFFFFFB and comes back as -5.
        plist_get_uint_val(node, &v);
        *out = convert(static_cast<int64_t>(v));
        return true;
    }
    case PLIST_REAL:
    {
        double v = 0;
        plist_get_real_val(node, &v);
        *out = convert(v);
        return true;
    }
    case PLIST_STRING:
        *out = convert(propertyListString(node));
        return true;
    // Data, dates, arrays and dictionaries give false and leave *out unchanged.
    default:
        return false;
    }
}

// A write interrupted by the end of the process leaves its temporary file ("NAME.tmpPID.N",
// see writeFileAtomically) behind. One is stale when its process is gone or when it has not
// changed for a minute (a write takes milliseconds; the number may belong to a new process).
void removeStaleTemporaries(const std::string& path)
{
    // Example: for "dir/UserDefault.plist" the folder is "dir" and the prefix is
    // "UserDefault.plist.tmp"; a path without '/' searches ".".
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir))
    {
        const char* name = entry->d_name;
        if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0)
            continue;
        const char* digits = name + prefix.size();
        char* end = nullptr;
        errno = 0;
        const long pid = std::strtol(digits, &end, 10);
        // Accepts only names with a positive number followed by '.', as in
        // "UserDefault.plist.tmp1234.7"; other names sharing the prefix are left alone.
        if (end == digits || *end != '.' || errno != 0 || pid <= 0)
            continue;
        const std::string full = folder + "/" + name;
        struct stat info;
        // lstat does not follow symbolic links, so only regular files are removed.
        if (::lstat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // Signal 0 only tests whether the process exists. EPERM means it exists under another
        // user, so only ESRCH counts as gone.
        const bool gone = ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        if ((gone || now - info.st_mtime > 60) && ::unlink(full.c_str()) == 0)
            log("tessera: UserDefault: removed %s, left by an interrupted write", name);
    }
    ::closedir(dir);
}

} // namespace

StandardUserDefaults* StandardUserDefaults::standard()
{
    std::lock_guard<std::mutex> lock(s_instanceMutex);
    if (!s_instance)
    {
        FileUtils* files = FileUtils::getInstance();
        // When no FileUtils instance exists, the folder comes from AppPaths' getWritablePath.
        const std::string folder = files ? files->getWritablePath() : getWritablePath();
        s_instance = new StandardUserDefaults(folder + kFileName);
        if (!s_exitHandlerInstalled)
        {
            s_exitHandlerInstalled = true;
            std::atexit(writeAtExit);
        }
    }
    return s_instance;
}

void StandardUserDefaults::reset()
{
    std::lock_guard<std::mutex> lock(s_instanceMutex);
    // The destructor writes pending changes; a later standard() builds a new instance that reads
    // the file again.
    delete s_instance;
    s_instance = nullptr;
}

StandardUserDefaults::StandardUserDefaults(std::string path) : _path(std::move(path))
{
    // Leftovers are cleared before the file is read, while no write of this instance can be in
    // progress.
    removeStaleTemporaries(_path);
    _dict = readFile(_path);
    if (!_dict)
        _dict = plist_new_dict();
}

StandardUserDefaults::~StandardUserDefaults()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Pending changes are written before the dictionary they come from is freed.
        synchronizeLocked();
    }
    plist_free(static_cast<plist_t>(_dict));
}

bool StandardUserDefaults::boolForKey(const std::string& key, bool* out) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return convertStored(_dict, key, out,
                         Overload{[](bool b) { return b; }, [](int64_t i) { return i != 0; },
                                  [](double r) { return r != 0.0; },
                                  [](const std::string& text) { return stringBool(text.c_str()); }});
}

// Examples: true gives 1, the real 2.9 gives 2, the string "3000000000" clamps to INT_MAX, and
// "abc" gives 0 while still returning true.
bool StandardUserDefaults::intForKey(const std::string& key, int* out) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return convertStored(_dict, key, out,
                         Overload{[](bool b) { return b ? 1 : 0; },
                                  // the low 32 bits, as a 32-bit read does
                                  [](int64_t i) { return static_cast<int>(static_cast<uint32_t>(i)); },
                                  [](double r) { return realToInt(r); },
                                  [](const std::string& text) {
                                      return clampToInt(std::strtoll(skipSpace(text.c_str()), nullptr, 10));
                                  }});
}

// Reads through doubleForKey, so the same conversions apply; narrowing to float may round, and a
// double beyond float range becomes infinity.
bool StandardUserDefaults::floatForKey(const std::string& key, float* out) const
{
    double d = 0;
    if (!doubleForKey(key, &d))
        return false;
    *out = static_cast<float>(d);
    return true;
}

bool StandardUserDefaults::doubleForKey(const std::string& key, double* out) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return convertStored(
        _dict, key, out,
        Overload{[](bool b) { return b ? 1.0 : 0.0; }, [](int64_t i) { return static_cast<double>(i); },
                 [](double r) { return r; },
                 [](const std::string& text) { return std::strtod(skipSpace(text.c_str()), nullptr); }});
}

// Examples: true gives "1", 42 gives "42", and 0.1 gives "0.1" through realText.
bool StandardUserDefaults::stringForKey(const std::string& key, std::string* out) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return convertStored(_dict, key, out,
                         Overload{[](bool b) { return std::string(b ? "1" : "0"); },
                                  [](int64_t i) { return std::to_string(i); }, [](double r) { return realText(r); },
                                  [](std::string text) { return text; }});
}

bool StandardUserDefaults::dataForKey(const std::string& key, std::string* out) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    plist_t node = plist_dict_get_item(static_cast<plist_t>(_dict), key.c_str());
    if (!node || plist_get_node_type(node) != PLIST_DATA)
        return false;
    char* bytes = nullptr;
    uint64_t length = 0;
    plist_get_data_val(node, &bytes, &length);
    // An empty data entry may come back with no buffer; out is then emptied instead of reading
    // from a null pointer.
    out->assign(bytes ? bytes : "", bytes ? static_cast<size_t>(length) : 0);
    // plist_get_data_val hands back its own copy of the bytes, which is released here with free.
    std::free(bytes);
    return true;
}

// The dictionary takes the node, replacing any entry under the key, and the change is marked for
// the next synchronize.
void StandardUserDefaults::set(const std::string& key, void* node)
{
    std::lock_guard<std::mutex> lock(_mutex);
    plist_dict_set_item(static_cast<plist_t>(_dict), key.c_str(), static_cast<plist_t>(node));
    _dirty = true;
}

void StandardUserDefaults::setBool(const std::string& key, bool value) { set(key, plist_new_bool(value ? 1 : 0)); }

// Sign-extends before storing, so -1 is kept as 0xFFFFFFFFFFFFFFFF and intForKey's low 32 bits
// give -1 again.
void StandardUserDefaults::setInt(const std::string& key, int value)
{
    set(key, plist_new_uint(static_cast<uint64_t>(static_cast<int64_t>(value))));
}

void StandardUserDefaults::setFloat(const std::string& key, float value)
{
    set(key, plist_new_real(static_cast<double>(value)));
}

void StandardUserDefaults::setDouble(const std::string& key, double value) { set(key, plist_new_real(value)); }

void StandardUserDefaults::setString(const std::string& key, const std::string& value)
{
    set(key, plist_new_string(value.c_str()));
}

void StandardUserDefaults::setData(const std::string& key, const void* bytes, size_t length)
{
    set(key, plist_new_data(static_cast<const char*>(bytes), length));
}

void StandardUserDefaults::removeObjectForKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(_mutex);
    plist_t dict = static_cast<plist_t>(_dict);
    // Only an existing key sets _dirty, so removing an absent key causes no write.
    if (plist_dict_get_item(dict, key.c_str()))
    {
        plist_dict_remove_item(dict, key.c_str());
        _dirty = true;
    }
}

bool StandardUserDefaults::synchronize()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return synchronizeLocked();
}

// The caller must hold _mutex. With nothing changed it returns true without touching the file.
bool StandardUserDefaults::synchronizeLocked()
{
    if (!_dirty)
        return true;
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(static_cast<plist_t>(_dict), &xml, &length);
    // Fails without writing when serialisation produced no buffer.
    const bool ok = xml && writeFileAtomically(_path, xml, length);
    std::free(xml);
    if (ok)
        _dirty = false;
    else
        log("tessera: UserDefault: cannot write %s: %s", _path.c_str(), std::strerror(errno));
    return ok;
}

} // namespace platform
} // namespace tessera
