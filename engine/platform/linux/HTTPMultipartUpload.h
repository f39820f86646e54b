#pragma once

#include <map>
#include <string>
#include <vector>

namespace tessera {
namespace platform {

// Stand-in for the crash-report kit's synchronous multipart form upload, over libcurl: one POST of
// the form fields (in key order) and the attached files, waiting for the answer at most the
// timeout (10 seconds unless changed). Server certificates and host names are always checked.
// Any thread; one object per upload.
class HTTPMultipartUpload
{
public:
    static constexpr long DEFAULT_TIMEOUT_SECONDS = 10;

    explicit HTTPMultipartUpload(std::string url);

    const std::string& getURL() const { return _url; }
    void setParameters(const std::map<std::string, std::string>& parameters) { _parameters = parameters; }
    const std::map<std::string, std::string>& getParameters() const { return _parameters; }
    // Attaches bytes as a file part under the field name (also its file name).
    void addFileContents(const std::string& data, const std::string& name);
    void setTimeout(long seconds) { _timeoutSeconds = seconds; }

    // Sends the form and returns the answer's body. On a transport failure or a status other than
    // 200, *error (when given) gets a description and the body is what arrived; otherwise *error is
    // cleared.
    std::string send(std::string* error);

private:
    std::string _url;
    std::map<std::string, std::string> _parameters;
    std::vector<std::pair<std::string, std::string>> _files; // name, bytes
    long _timeoutSeconds = DEFAULT_TIMEOUT_SECONDS;
};

} // namespace platform
} // namespace tessera
