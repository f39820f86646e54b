/*
 * Turns one stored crash report into HTTP multipart uploads. A configuration file of
 * length-prefixed records is read and deleted, and its keys are split into ordinary parameters and
 * extra server fields, plus a guid from the saved client id. The minidump named by "MinidumpID"
 * and the device log are then loaded into memory. report() maps the parameters to the server
 * type's field names and attaches the files. For a non-file URL it takes the answer as the report
 * id, renames the dump and records the upload. The init steps must run in initWithConfig's order,
 * since each reads what the one before it stored.
 */
#include "app/CrashUploader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <strings.h>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>

#include "app/DeviceLog.h"
#include "core/Log.h"
#include "platform/AppPaths.h"
#include "platform/StandardUserDefaults.h"
#include "platform/linux/HTTPMultipartUpload.h"
#include "platform/linux/SystemLog.h"

namespace tessera {

namespace {

const char kServerParameterPrefix[] = "BreakpadServerParameterPrefix_";
// 16 << 20 is 16 MiB, the limit for the device and debug logs.
constexpr long long kMaxLogFileSize = 16 << 20;

// Reads one byte past maxSize so that a larger file is noticed. A file of more than maxSize bytes,
// or an empty or unreadable one, gives false and an empty string.
bool readWholeFile(const std::string& path, long long maxSize, std::string* out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    out->assign(size_t(maxSize) + 1, '\0');
    file.read(&(*out)[0], std::streamsize(maxSize) + 1);
    const std::streamsize length = file.gcount();
    if (length <= 0 || length > maxSize)
    {
        out->clear();
        return false;
    }
    out->resize(size_t(length));
    return true;
}

std::string trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// The line at `pos` without its newline; false when no newline follows.
bool readLine(const std::string& bytes, size_t& pos, std::string* line)
{
    const size_t newline = bytes.find('\n', pos);
    if (newline == std::string::npos)
        return false;
    line->assign(bytes, pos, newline - pos);
    pos = newline + 1;
    return true;
}

bool parseLength(const std::string& text, size_t* out)
{
    // At most eighteen digits keeps the value below 10^18, so the multiplication cannot overflow a
    // 64-bit size_t. Signs, spaces and empty text are refused.
    if (text.empty() || text.size() > 18)
        return false;
    size_t value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + size_t(c - '0');
    }
    *out = value;
    return true;
}

} // namespace

bool Uploader::isPlainName(const std::string& name)
{
    // "a.b" and "report-1_x" pass, while "../x", "a/b", "" and "a..b" fail, so the name cannot
    // leave the folder it is joined to.
    if (name.empty() || name.find("..") != std::string::npos)
        return false;
    for (char c : name)
    {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.')
            return false;
    }
    return true;
}

bool Uploader::readConfigurationDataFromFile(const std::string& path, ReportConfiguration* out)
{
    return readConfigurationData(path.c_str(), out);
}

bool Uploader::readConfigurationData(const char* path, ReportConfiguration* out)
{
    out->clear();
    // O_CLOEXEC keeps the descriptor out of child processes, and the unlink below leaves the open
    // descriptor readable.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The report is consumed whatever happens next.
    ::unlink(path);
    std::string bytes;
    char chunk[4096];
    for (;;)
    {
        const ssize_t n = ::read(fd, chunk, sizeof(chunk));
        // A read interrupted by a signal is repeated; any other error, or end of file, ends the
        // loop.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Here the map stays empty, as cleared above, yet the result is true, so
        // initWithConfigFile goes on with an empty configuration.
        if (static_cast<long long>(bytes.size()) + n > MAX_CONFIGURATION_SIZE)
        {
            log("Breakpad Uploader: configuration %s is larger than %lld bytes", path, MAX_CONFIGURATION_SIZE);
            ::close(fd);
            return true;
        }
        bytes.append(chunk, size_t(n));
    }
    ::close(fd);

    size_t pos = 0;
    while (pos < bytes.size())
    {
        // Newlines between records are skipped. For example, "BreakpadURL\n4\nabcd\n" gives key
        // "BreakpadURL", length 4 and value "abcd", and the last newline is then skipped. A value
        // may itself hold newlines, since it is taken by length.
        while (pos < bytes.size() && bytes[pos] == '\n')
            ++pos;
        std::string key;
        std::string lengthText;
        if (!readLine(bytes, pos, &key) || key.empty())
            break;
        size_t length = 0;
        if (!readLine(bytes, pos, &lengthText) || !parseLength(lengthText, &length))
        {
            log("Breakpad Uploader: configuration record %s has no valid length", key.c_str());
            break;
        }
        // The comparison is against the bytes left, and pos never passes the size, so a huge
        // length cannot wrap it.
        if (length > bytes.size() - pos)
        {
            log("Breakpad Uploader: configuration record %s is longer (%zu) than the bytes left (%zu)", key.c_str(),
                length, bytes.size() - pos);
            break;
        }
        (*out)[key] = bytes.substr(pos, length);
        pos += length;
    }
    return true;
}

bool Uploader::initWithConfigFile(const char* path)
{
    ReportConfiguration config;
    if (!readConfigurationData(path, &config))
        return false;
    initWithConfig(config);
    return true;
}

void Uploader::initWithConfig(const ReportConfiguration& config)
{
    auto* defaults = platform::StandardUserDefaults::standard();
    bool exclude = false;
    // The setting is written only when it is missing or false.
    if (!defaults->boolForKey("com.apple.PreferenceSync.ExcludeAllSyncKeys", &exclude) || !exclude)
        defaults->setBool("com.apple.PreferenceSync.ExcludeAllSyncKeys", true);
    // The dictionaries come first because they clear extraServerVars_, which translation fills.
    // The minidump read needs "MinidumpID" from the translated parameters.
    createServerParameterDictionaries();
    translateConfigurationData(config);
    readMinidumpData();
    readLogFileData();
}

void Uploader::createServerParameterDictionaries()
{
    googleDictionary_ = {
        {"BreakpadProcessUpTime", "ptime"}, {"BreakpadEmail", "email"},          {"BreakpadComments", "comments"},
        {"BreakpadProduct", "game_name"},   {"BreakpadVersion", "version_code"}, {"guid", "guid"},
    };
    socorroDictionary_ = {
        {"BreakpadEmail", "Email"},
        {"BreakpadComments", "Comments"},
        {"BreakpadProduct", "ProductName"},
        {"BreakpadVersion", "Version"},
        {"BreakpadProcessCrashTime", "CrashTime"},
        {"BreakpadProcStartTime", "StartupTime"},
    };
    serverDictionary_ = {{"socorro", &socorroDictionary_}, {"google", &googleDictionary_}};
    extraServerVars_.clear();
}

void Uploader::translateConfigurationData(const ReportConfiguration& config)
{
    parameters_.clear();
    const size_t prefixLength = sizeof(kServerParameterPrefix) - 1;
    for (const auto& entry : config)
    {
        // A prefixed key such as "BreakpadServerParameterPrefix_build" becomes the extra field
        // "build". The bare prefix with nothing after it is dropped.
        if (entry.first.compare(0, prefixLength, kServerParameterPrefix) == 0)
        {
            if (entry.first.size() > prefixLength)
                extraServerVars_[entry.first.substr(prefixLength)] = entry.second;
            continue;
        }
        parameters_[entry.first] = entry.second;
    }
    // Set after the loop, so any "guid" in the configuration is replaced by the client id.
    parameters_["guid"] = clientID();
}

std::string Uploader::clientID()
{
    auto* defaults = platform::StandardUserDefaults::standard();
    std::string id;
    if (defaults->stringForKey("clientid", &id) && !id.empty())
        return id;
    // Three 31-bit random numbers, as the device's random() gives; from the system's random source
    // so that devices starting in the same second do not share an id.
    std::random_device device;
    char text[64];
    // Each masked value is at most 7fffffff, eight hex digits, so the id has at most 24
    // characters. It is saved and synchronized so that later reports reuse it.
    std::snprintf(text, sizeof text, "%lx%lx%lx", static_cast<unsigned long>(device() & 0x7FFFFFFFu),
                  static_cast<unsigned long>(device() & 0x7FFFFFFFu),
                  static_cast<unsigned long>(device() & 0x7FFFFFFFu));
    defaults->setString("clientid", text);
    defaults->synchronize();
    return text;
}

std::string Uploader::value(const char* key) const
{
    const auto it = parameters_.find(key);
    return it == parameters_.end() ? std::string() : it->second;
}

void Uploader::readMinidumpData()
{
    hasMinidump_ = false;
    minidumpContents_.clear();
    const std::string id = value("MinidumpID");
    if (id.empty())
        return;
    // The id comes from a file on disk: it names a file in the reports folder, nothing else.
    if (!isPlainName(id))
    {
        log("Breakpad Uploader: minidump id is not a plain file name");
        return;
    }
    // Each failure below (a failed stat, a size over MAX_MINIDUMP_SIZE, or a failed or empty read)
    // deletes the dump file so it is not tried again.
    const std::string path = platform::getCachesPath() + "Breakpad/" + id + ".dmp";
    struct stat info
    {};
    bool keep = false;
    if (::stat(path.c_str(), &info) != 0)
    {
        std::fprintf(stderr, "Breakpad Uploader: unable to determine minidump file length\n");
    }
    else if (info.st_size > MAX_MINIDUMP_SIZE)
    {
        std::fprintf(stderr, "Breakpad Uploader: minidump file too large to upload : %d\n",
                     static_cast<int>(info.st_size));
    }
    else
    {
        keep = readWholeFile(path, MAX_MINIDUMP_SIZE, &minidumpContents_) && !minidumpContents_.empty();
    }
    if (!keep)
    {
        ::unlink(path.c_str());
        minidumpContents_.clear();
        return;
    }
    hasMinidump_ = true;
}

void Uploader::readLogFileData()
{
    hasLogFile_ = readWholeFile(DeviceLog::documentsPath(DeviceLog::FILE_NAME), kMaxLogFileSize, &logFileData_);
}

const std::map<std::string, std::string>* Uploader::dictionaryForServerType(const std::string& serverType) const
{
    const auto it = serverDictionary_.find(serverType);
    return it == serverDictionary_.end() ? nullptr : it->second;
}

const std::map<std::string, std::string>* Uploader::urlParameterDictionary() const
{
    std::string serverType = value("BreakpadServerType");
    if (serverType.empty())
        serverType = "google";
    return dictionaryForServerType(serverType);
}

bool Uploader::populateServerDictionary(platform::HTTPMultipartUpload& upload) const
{
    std::map<std::string, std::string> fields;
    // An unknown server type gives no mapping, so only the extra fields are sent. Extra fields are
    // written last and replace a mapped field of the same name.
    if (const auto* names = urlParameterDictionary())
    {
        for (const auto& entry : parameters_)
        {
            const auto name = names->find(entry.first);
            if (name != names->end())
                fields[name->second] = entry.second;
        }
    }
    for (const auto& extra : extraServerVars_)
        fields[extra.first] = extra.second;
    upload.setParameters(fields);
    return true;
}

void Uploader::addServerParameter(const std::string& value, const std::string& key) { extraServerVars_[key] = value; }

std::string Uploader::queryItemWithName(const std::string& name, const std::string& paramKey) const
{
    static const char kAllowed[] = "-._~!$&'()*+,;=:@/?";
    std::string out = name + "=";
    for (unsigned char c : value(paramKey.c_str()))
    {
        // Letters, digits and the listed characters pass; any other byte becomes upper-case %XX,
        // so a space gives "%20" and 0xC3 gives "%C3". The buffer holds three characters plus the
        // terminator.
        if (std::isalnum(c) || std::strchr(kAllowed, c))
        {
            out += static_cast<char>(c);
        }
        else
        {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

void Uploader::report()
{
    const std::string url = value("BreakpadURL");
    platform::HTTPMultipartUpload upload(url);
    populateServerDictionary(upload);

    // Without a dump, only the device log is sent, as a separate upload whose answer is ignored.
    if (!hasMinidump_)
    {
        if (hasLogFile_)
            uploadData(logFileData_, "log");
        return;
    }

    upload.addFileContents(minidumpContents_, "dump");
    platform::systemLog("cachePath:%s", DeviceLog::documentsPath().c_str());
    std::string debugLog;
    const bool hasDebugLog = readWholeFile(DeviceLog::documentsPath("qw_debug.log"), kMaxLogFileSize, &debugLog);
    if (hasLogFile_)
        upload.addFileContents(logFileData_, "qw_device");
    if (hasDebugLog)
        upload.addFileContents(debugLog, "qw_debug");
    std::string error;
    const std::string answer = upload.send(&error);
    // A file: URL has no server answer, so there is no rename or upload record; only a write error
    // is printed.
    const bool fileURL = url.size() >= 5 && strncasecmp(url.c_str(), "file:", 5) == 0;
    if (!fileURL)
        handleNetworkResponse(answer, error.empty() ? nullptr : &error);
    else if (!error.empty())
        std::fprintf(stderr, "Breakpad Uploader: Error writing request file: %s\n", error.c_str());
}

void Uploader::uploadData(const std::string& data, const std::string& name)
{
    platform::HTTPMultipartUpload upload(value("BreakpadURL"));
    populateServerDictionary(upload);
    // The fields from populateServerDictionary are read back so that "type" is added without
    // losing them.
    std::map<std::string, std::string> fields = upload.getParameters();
    fields["type"] = name;
    upload.setParameters(fields);
    upload.addFileContents(data, name);
    upload.send(nullptr);
}

void Uploader::handleNetworkResponse(const std::string& data, const std::string* error)
{
    std::string reportId;
    // A send error still renames the dump, to "ERR.dmp", but records nothing in uploads.log.
    if (error)
    {
        std::fprintf(stderr, "Breakpad Uploader: Send Error: %s\n", error->c_str());
        reportId = "ERR";
    }
    else
    {
        reportId = trimmed(data);
        // The answer names a file below: anything but a plain name becomes "ERR".
        if (!isPlainName(reportId))
            reportId = "ERR";
        logUploadWithID(reportId.c_str());
    }

    const std::string folder = value("MinidumpDir");
    const std::string id = value("MinidumpID");
    // The id builds both paths, so the rename happens only when it is a plain name.
    if (!isPlainName(id))
        return;
    const std::string from = folder + "/" + id + ".dmp";
    const std::string to = folder + "/" + reportId + ".dmp";
    if (::rename(from.c_str(), to.c_str()) == 0)
        platform::systemLog("Breakpad Uploader: Renamed %s to %s after successful upload", from.c_str(), to.c_str());
}

void Uploader::logUploadWithID(const char* uploadId)
{
    char line[512];
    // "%0.f" prints the time in whole seconds, giving lines of the form "<seconds>,<id>". The file
    // is opened for appending, so earlier lines stay.
    std::snprintf(line, sizeof line, "%0.f,%s\n", static_cast<double>(std::time(nullptr)), uploadId);
    const std::string path = value("MinidumpDir") + "/uploads.log";
    std::ofstream file(path, std::ios::binary | std::ios::app);
    file << line;
}

} // namespace tessera
