#pragma once

#include <map>
#include <string>

namespace tessera {

namespace platform {
class HTTPMultipartUpload;
}

// A stored crash report's configuration: key to value (a value that is not UTF-8 keeps its bytes).
using ReportConfiguration = std::map<std::string, std::string>;

// Sends one stored crash report: the crash-report kit (platform/linux/CrashReportController.h)
// reads the report's configuration, makes an Uploader with it and calls report(). With a report
// file the upload goes to "BreakpadURL" with the form fields of the server type, the report as
// "dump", the device log as "qw_device" and the debug log as "qw_debug"; the server's answer (the
// report id) renames the report file and is recorded in "uploads.log". Without a usable report
// file only the device log is sent ("type" "log"). Runs on the kit's queue.
class Uploader
{
public:
    // Report files larger than this are deleted unsent.
    static constexpr long long MAX_MINIDUMP_SIZE = 2097152;
    // Configuration files larger than this are not read.
    static constexpr long long MAX_CONFIGURATION_SIZE = 1 << 20;

    Uploader() = default;
    Uploader(const Uploader&) = delete;
    Uploader& operator=(const Uploader&) = delete;

    // readConfigurationData of the path, then initWithConfig; false when the file gave nothing.
    bool initWithConfigFile(const char* path);
    void initWithConfig(const ReportConfiguration& config);

    static bool readConfigurationDataFromFile(const std::string& path, ReportConfiguration* out);
    // Opens the file and removes its name at once, then reads records (key line, length line,
    // that many bytes) until an empty key or the end. A record whose length is not a number or
    // is more than the bytes left ends the reading with a log line; the records before it stay.
    // False when the file cannot be opened.
    static bool readConfigurationData(const char* path, ReportConfiguration* out);

    void translateConfigurationData(const ReportConfiguration& config);
    // The saved setting "clientid", made once.
    std::string clientID();
    void readLogFileData();
    void readMinidumpData();
    void createServerParameterDictionaries();
    // Configuration key to form field for a server type ("google", "socorro"); null for others.
    const std::map<std::string, std::string>* dictionaryForServerType(const std::string& serverType) const;
    // The field dictionary of "BreakpadServerType" (empty or missing means "google").
    const std::map<std::string, std::string>* urlParameterDictionary() const;
    // Sets the upload's form fields: the mapped configuration values, then the extra fields.
    bool populateServerDictionary(platform::HTTPMultipartUpload& upload) const;
    void addServerParameter(const std::string& value, const std::string& key);
    // data: the answer; error: null when the send succeeded.
    void handleNetworkResponse(const std::string& data, const std::string* error);
    // "name=value" with the configuration value of paramKey, percent-encoded for a query.
    std::string queryItemWithName(const std::string& name, const std::string& paramKey) const;
    void report();
    void uploadData(const std::string& data, const std::string& name);
    void logUploadWithID(const char* uploadId);
    const ReportConfiguration& parameters() const { return parameters_; }

    bool hasMinidump() const { return hasMinidump_; }
    bool hasLogFile() const { return hasLogFile_; }

    // A server's report id becomes a file name only when it is a plain name: letters, digits,
    // '_', '-' and '.', not empty and without "..".
    static bool isPlainName(const std::string& name);

private:
    std::string value(const char* key) const;

    ReportConfiguration parameters_;
    std::string minidumpContents_;
    bool hasMinidump_ = false;
    std::string logFileData_;
    bool hasLogFile_ = false;
    std::map<std::string, std::map<std::string, std::string>*> serverDictionary_;
    std::map<std::string, std::string> socorroDictionary_;
    std::map<std::string, std::string> googleDictionary_;
    std::map<std::string, std::string> extraServerVars_;
};

} // namespace tessera
