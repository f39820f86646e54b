/*
 * Builds one JSON object at launch describing the launch time, the bundle's property lists, the
 * device id, the kernel and the home file system's space, then logs it and writes it to the
 * Documents folder. The anonymous helpers feed it: bundleList and entry read bundle values,
 * Members keeps the object's member order, makeUuid makes the first device id, fileSystemFigure
 * asks statvfs, and replaceFile swaps the file in whole. readFileArray is the reverse path: it
 * reads the same file back and logs it compactly, or logs "(null)" when it cannot.
 */
#include "app/DeviceLog.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <utility>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/JsonParse.h"
#include "core/Value.h"
#include "platform/AppPaths.h"
#include "platform/UserDefault.h"
#include "platform/linux/PropertyList.h"
#include "platform/linux/SystemLog.h"

namespace tessera {

namespace {

constexpr std::streamsize kMaxListBytes = 1 << 20;

// A property list of the bundle by path (the device reads its bundle directly, not through the
// search paths); empty when missing, too large or not a dictionary.
ValueMap bundleList(const std::string& name)
{
    std::ifstream file(DeviceLog::bundlePath(name), std::ios::binary);
    if (!file)
        return ValueMap();
    // One byte more than the limit is read so an oversized file can be told apart: a
    // 1,048,576-byte file gives a gcount equal to the limit and is kept, while a 1,048,577-byte
    // file gives a larger gcount and an empty map.
    std::string bytes(size_t(kMaxListBytes) + 1, '\0');
    file.read(&bytes[0], kMaxListBytes + 1);
    const std::streamsize length = file.gcount();
    if (length <= 0 || length > kMaxListBytes)
        return ValueMap();
    return platform::readPropertyListMap(bytes.data(), size_t(length));
}

const Value* entry(const ValueMap& map, const char* key)
{
    const auto it = map.find(key);
    // A stored null counts as absent, so setStored writes no member for it.
    return it == map.end() || it->second.isNull() ? nullptr : &it->second;
}

// Members in the order they were set; setting a key again keeps its place.
class Members
{
public:
    explicit Members(rapidjson::Document& doc) : _doc(doc) { _doc.SetObject(); }

    void set(const char* key, rapidjson::Value value)
    {
        auto& allocator = _doc.GetAllocator();
        // Without this lookup rapidjson's AddMember would append a second member of the same name.
        const auto it = _doc.FindMember(key);
        if (it != _doc.MemberEnd())
            it->value = std::move(value);
        else
            _doc.AddMember(rapidjson::Value(key, allocator), std::move(value), allocator);
    }
    void setText(const char* key, const std::string& text)
    {
        set(key, rapidjson::Value(text.c_str(), rapidjson::SizeType(text.size()), _doc.GetAllocator()));
    }
    // A value from a property list as it is stored there: numbers stay numbers; nothing when absent.
    void setStored(const char* key, const Value* value)
    {
        if (!value)
            return;
        switch (value->getType())
        {
        case Value::Type::INTEGER:
        case Value::Type::UNSIGNED:
        case Value::Type::BYTE:
            set(key, rapidjson::Value(static_cast<int64_t>(value->asDouble())));
            return;
        case Value::Type::FLOAT:
        case Value::Type::DOUBLE:
            set(key, rapidjson::Value(value->asDouble()));
            return;
        case Value::Type::BOOLEAN:
            set(key, rapidjson::Value(value->asBool()));
            return;
        case Value::Type::STRING:
            setText(key, value->asString());
            return;
        default:
            return;
        }
    }
    void setIfPresent(const char* key, const std::string& text)
    {
        if (!text.empty())
            setText(key, text);
    }

private:
    rapidjson::Document& _doc;
};

std::string makeUuid()
{
    std::random_device device;
    unsigned char bytes[16];
    // Four 32-bit draws fill the 16 bytes, the low byte of each word first.
    for (int i = 0; i < 16; i += 4)
    {
        const unsigned int word = device();
        for (int b = 0; b < 4; ++b)
            bytes[i + b] = static_cast<unsigned char>(word >> (8 * b));
    }
    // Keeps the low nibble and sets the high one to 4, e.g. 0xAB becomes 0x4B.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    // Keeps the low six bits and sets the top two to 10, e.g. 0xFF becomes 0xBF.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // variant 1
    // 32 hexadecimal digits and 4 hyphens take 36 characters, plus the terminating NUL.
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to the root, so statvfs always gets a path.
    return home && *home ? home : "/";
}

// -1 when the file system cannot be asked or the figure does not fit.
long long fileSystemFigure(bool freeSpace)
{
    struct statvfs info
    {};
    if (::statvfs(homeFolder().c_str(), &info) != 0)
        return -1;
    // f_bavail counts the blocks free to an unprivileged process, which can be fewer than all free
    // blocks.
    const unsigned long long blocks = freeSpace ? info.f_bavail : info.f_blocks;
    // f_frsize is the unit the block counts use; f_bsize stands in when it is 0.
    const unsigned long long unit = info.f_frsize ? info.f_frsize : info.f_bsize;
    // Rejects a product above INT64_MAX before multiplying; 1,000,000 blocks of 4096 bytes give
    // 4,096,000,000 and pass.
    if (unit != 0 && blocks > static_cast<unsigned long long>(INT64_MAX) / unit)
        return -1;
    return static_cast<long long>(blocks * unit);
}

// The whole text under a temporary name, then renamed over the file: readers (the crash reporter)
// see the previous launch's log or this one, never a part. Not flushed to the disk: the log
// describes this launch, and waiting for the disk would hold up every start.
bool replaceFile(const std::string& path, const char* bytes, size_t length)
{
    // The process id in the name keeps two processes from writing the same temporary file; it sits
    // beside the target, so the rename stays on one file system.
    const std::string temporary = path + ".tmp" + std::to_string(static_cast<long>(::getpid()));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < length)
    {
        const ssize_t n = ::write(fd, bytes + done, length - done);
        // A write cut short by a signal is retried; any other error, or a write of 0 bytes, ends
        // the loop with done short of length, so the result is false.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    // The close result is checked as well, since it can report a failed write.
    const bool written = ::close(fd) == 0 && done == length;
    // On POSIX, rename replaces the target in one step; on any failure the temporary file is
    // removed and the old log stays.
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0)
    {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::string compactText(const rapidjson::Value& value)
{
    // Compact, single-line form for the system log; the file itself gets the pretty form.
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace

std::string DeviceLog::formatLaunchTime(long long secondsSinceEpoch)
{
    // The calendar year: a week-based year would show the next year in the last days of December.
    const std::time_t when = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm local{};
    // localtime_r writes into the caller's struct instead of shared static storage.
    localtime_r(&when, &local);
    // The formatted text is 19 characters, well inside the buffer.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string DeviceLog::documentsPath()
{
    std::string path = platform::getWritablePath();
    // One trailing slash is removed, but a bare "/" is kept as it is.
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string DeviceLog::documentsPath(const std::string& name) { return documentsPath() + "/" + name; }

std::string DeviceLog::bundlePath(const std::string& name) { return platform::getBundlePath() + name; }

long long DeviceLog::getTotalDiskSpace() { return fileSystemFigure(false); }

long long DeviceLog::getFreeDiskSpace() { return fileSystemFigure(true); }

long long DeviceLog::getUsedDiskSpace()
{
    const long long total = getTotalDiskSpace();
    const long long available = getFreeDiskSpace();
    // The two figures come from separate statvfs calls, so free space can change in between; a
    // negative difference is reported as -1.
    if (total < 0 || available < 0 || available > total)
        return -1;
    return total - available;
}

std::string DeviceLog::deviceIdentifier()
{
    UserDefault* settings = UserDefault::getInstance();
    std::string id = settings->getStringForKey(DEVICE_ID_KEY);
    // An empty string means no id has been saved yet.
    if (id.empty())
    {
        id = makeUuid();
        settings->setStringForKey(DEVICE_ID_KEY, id);
        // Flushing right away means the next launch reads the same id, even if this one ends
        // early.
        settings->flush();
    }
    return id;
}

void DeviceLog::writeFileArray()
{
    const std::string startTime = formatLaunchTime(static_cast<long long>(std::time(nullptr)));
    platform::systemLog("game_start_time =  %s", startTime.c_str());

    // A missing or unreadable list gives an empty map, and each of its members is then left out of
    // the object.
    const ValueMap info = bundleList("Info.plist");
    const ValueMap version = bundleList("res/version.plist");
    const ValueMap channel = bundleList("res/channel.plist");

    utsname system{};
    const bool haveSystem = ::uname(&system) == 0;
    const std::string deviceId = deviceIdentifier();
    const long long total = getTotalDiskSpace();
    const long long available = getFreeDiskSpace();

    rapidjson::Document doc;
    // Members are written in the order of the calls below.
    Members members(doc);
    members.setText("game_start_time", startTime);
    members.setText("type", "ios");
    members.setStored("game_name", entry(info, "CFBundleDisplayName"));
    members.setStored("version_code", entry(info, "CFBundleVersion"));
    members.setStored("package_name", entry(info, "CFBundleIdentifier"));
    members.setStored("svn_version", entry(version, "app_version"));
    members.setStored("svn_patch", entry(version, "patch"));
    members.setText("imei", deviceId);
    members.setText("type", "ios");
    // uname's release and sysname fill these; when uname fails the empty strings leave both
    // members out.
    members.setIfPresent("type_int", haveSystem ? system.release : "");
    members.setIfPresent("manufacturer", haveSystem ? system.sysname : "");
    char figure[48];
    // Signed divisions: a failed query (-1) gives 0.
    std::snprintf(figure, sizeof figure, "%lld GB", total / 1073741824LL);
    members.setText("total_memory", figure);
    std::snprintf(figure, sizeof figure, "%lld MB", available / 1048576LL);
    members.setText("available_memory", figure);
    members.setStored("sdk", entry(channel, "channel"));

    // The object is logged before the file is written, so it reaches the system log even when the
    // write fails.
    platform::systemLog("%s", compactText(doc).c_str());

    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    // If serialisation fails, the previous launch's file is left in place.
    if (!doc.Accept(writer))
        return;
    // A failed replace also leaves the previous file, and nothing is reported.
    replaceFile(documentsPath(FILE_NAME), buffer.GetString(), buffer.GetSize());
}

void DeviceLog::readFileArray()
{
    std::ifstream file(documentsPath(FILE_NAME), std::ios::binary);
    std::string text;
    if (file)
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    rapidjson::Document doc;
    // A missing, empty, unparseable or non-object file is logged as "(null)".
    if (text.empty() || json::parse(doc, text.data(), text.size(), FILE_NAME).IsError() || !doc.IsObject())
    {
        platform::systemLog("(null)");
        return;
    }
    platform::systemLog("%s", compactText(doc).c_str());
}

} // namespace tessera
