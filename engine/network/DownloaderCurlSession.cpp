// The downloader's transfers: one libcurl multi handle driven by one worker thread.
//
// [SECTION] Transfer state and curl callbacks
// [SECTION] Starting, resuming and restarting a transfer
// [SECTION] Ending a transfer (finished, failed, cancelled)
// [SECTION] The worker loop and the owner's side

#include "network/DownloaderCurlSession.h"

#include "core/Log.h"
#include "network/DownloadResumeRecord.h"
#include "network/TransferIdleTimer.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tessera {
namespace network {

// 256 << 20 is 256 MiB, 268,435,456 bytes; onBody refuses a memory body once it would pass this.
const int64_t DownloaderCurlSession::MAX_DATA_BYTES = int64_t(256) << 20;

namespace {

// Used when the hints leave the timeout to the back end.
const long kDefaultTimeoutSeconds = 60;
// Passed to CURLOPT_MAXREDIRS; curl ends the transfer with an error when a chain of redirects is
// longer than this.
const long kMaxRedirects = 16;

void initCurlOnce()
{
    // The function-local static runs curl_global_init only on the first call. resume also calls
    // this under _mutex.
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)result;
}

bool startsWithNoCase(const std::string& line, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    // A line shorter than the prefix never matches. Case is ignored because header names and
    // "HTTP/" status lines may come in any case.
    return line.size() >= length && strncasecmp(line.c_str(), prefix, length) == 0;
}

std::string trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    // Example: " abc\r\n" gives first 1 and last 3, so substr(1, 3) is "abc". An all-blank string
    // gives an empty result.
    return text.substr(first, last - first + 1);
}

// "bytes 100-199/200" -> 100; -1 when it is not a byte range.
int64_t parseContentRangeStart(const std::string& value)
{
    if (!startsWithNoCase(value, "bytes "))
        return -1;
    const char* digits = value.c_str() + 6;
    while (*digits == ' ')
        ++digits;
    char* end = nullptr;
    errno = 0;
    const long long start = std::strtoll(digits, &end, 10);
    if (errno != 0 || end == digits || *end != '-' || start < 0)
        return -1;
    return start;
}

bool writeAll(int fd, const char* data, size_t length)
{
    while (length > 0)
    {
        // write may take only part of the buffer, so the loop goes on from where it stopped. An
        // interrupted call (EINTR) is simply tried again.
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // A zero-byte write sets no errno, so EIO is set here; the caller stores errno as
            // fileError.
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Adds the extra certificates to the connection's trust store; the system's stay trusted.
CURLcode addExtraCertificates(CURL*, void* sslContext, void* userData)
{
    const std::string* file = static_cast<const std::string*>(userData);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    // A missing store or an unreadable file is logged and the handshake goes on with the system's
    // certificates only. CURLE_OK is returned either way.
    if (!store || X509_STORE_load_file(store, file->c_str()) != 1)
    {
        // Clears OpenSSL's per-thread error queue so this failure does not show up in later TLS
        // checks on the worker thread.
        ERR_clear_error();
        tessera::log("DownloaderCurl: cannot load the certificates in %s", file->c_str());
    }
    return CURLE_OK;
}

} // namespace

// [SECTION] Transfer state and curl callbacks

struct DownloaderCurlSession::Worker
{
    // Each Transfer sits behind a unique_ptr, so its address stays fixed while the vector grows.
    // curl keeps that address as callback data and as CURLOPT_PRIVATE.
    struct Transfer
    {
        // Lets the static curl callbacks reach the worker's methods, such as beginFileBody.
        Worker* worker = nullptr;
        DownloaderCurlRequest request;
        // Null once the handle is cleaned up; endIdleTransfers skips such transfers and remove
        // tolerates them.
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        char errorBuffer[CURL_ERROR_SIZE] = {};
        TransferIdleTimer idle;

        // Resuming from the record: the offset asked for, and whether Range was sent.
        int64_t resumeOffset = 0;
        bool rangeSent = false;
        // Set by beginFileBody when a 206 starts at another offset; complete then fetches the
        // whole file instead of ending.
        bool restart = false;

        // The response whose headers are being read: counted by status lines, since
        // interim and redirect responses come first.
        int responses = 0;
        // Equals responses once beginFileBody has run for the current response. onBody compares
        // the two, so each response's body is decided on exactly once.
        int decided = 0;
        std::string etag;
        std::string lastModified;
        // -1 unless the current response carried a Content-Range that parsed.
        int64_t rangeStart = -1;
        // The body of an error status (400 and up) is read from the wire but not written.
        bool discard = false;

        // File body.
        std::string filePath;
        int fd = -1;
        // Stays true after closeBody, so discardBody can still unlink filePath. It means a body
        // file of this transfer exists on disk.
        bool opened = false;
        // Bytes in the file, including a resumed offset; keepOrDiscardPartial records it as the
        // resume offset.
        int64_t written = 0;
        // The part of written already reported in WRITE or RESUME events.
        int64_t reported = 0;
        // Bytes written when the body began, plus Content-Length; -1 when the length is unknown.
        int64_t expected = -1;
        // errno of a failed open, seek or write. complete reports it in place of curl's code.
        int fileError = 0;
        // The validators of the response whose body is in the file. They are copied at
        // beginFileBody because every status line clears etag and lastModified.
        std::string bodyEtag;
        std::string bodyLastModified;

        // Memory body.
        std::vector<unsigned char> pending;
        // Not reset when pending is handed out in a DATA event, so the size cap covers the whole
        // body.
        int64_t received = 0;
        bool tooLarge = false;
    };

    // The session's multi handle; the Worker does not own it, and invalidateAndCancel cleans it
    // up.
    CURLM* multi = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers;
    // Events gathered during one pass of run, handed to _deliver together.
    std::vector<DownloaderCurlEvent> batch;

    static size_t onHeader(char* buffer, size_t size, size_t count, void* userData);
    static int onTotals(void* userData, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent);
    // Ends the transfers that have been idle for their limit; the longest wait before the next look.
    int endIdleTransfers(int cap);
    static size_t onBody(char* buffer, size_t size, size_t count, void* userData);

    void start(DownloaderCurlRequest request);
    // A curl code: CURLE_OK when the transfer was added to the multi handle.
    int configure(Transfer* transfer, bool allowResume);
    void failStart(Transfer* transfer, int code);
    void restart(Transfer* transfer);
    bool openBody(Transfer* transfer);
    bool beginFileBody(Transfer* transfer);
    void closeBody(Transfer* transfer);
    void discardBody(Transfer* transfer);
    void keepOrDiscardPartial(Transfer* transfer);
    void flushProgress(Transfer* transfer);
    void complete(Transfer* transfer, CURLcode code);
    void remove(Transfer* transfer);
    void cancelAll();

    DownloaderCurlEvent& push(DownloaderCurlEvent::Kind kind, const Transfer* transfer)
    {
        batch.emplace_back();
        batch.back().kind = kind;
        batch.back().taskId = transfer->request.taskId;
        return batch.back();
    }
};

size_t DownloaderCurlSession::Worker::onHeader(char* buffer, size_t size, size_t count, void* userData)
{
    auto* transfer = static_cast<Transfer*>(userData);
    const size_t length = size * count;
    // Any header byte counts as activity for the idle timeout.
    transfer->idle.touch();
    const std::string line(buffer, length);
    // A status line starts a new response, such as an interim or redirect reply. Its validators
    // and range are cleared so the earlier response's values do not carry over.
    if (startsWithNoCase(line, "HTTP/"))
    {
        ++transfer->responses;
        transfer->etag.clear();
        transfer->lastModified.clear();
        transfer->rangeStart = -1;
        // Returning any count other than length makes curl abort the transfer.
        return length;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return length;
    // The name keeps its colon, so "etag:" matches "ETag:" but not a longer name such as "etagx:".
    const std::string name = line.substr(0, colon + 1);
    // trim also drops the trailing CRLF that curl passes with each header line.
    const std::string value = trim(line.substr(colon + 1));
    if (startsWithNoCase(name, "etag:"))
        transfer->etag = value;
    else if (startsWithNoCase(name, "last-modified:"))
        transfer->lastModified = value;
    else if (startsWithNoCase(name, "content-range:"))
        transfer->rangeStart = parseContentRangeStart(value);
    return length;
}

int DownloaderCurlSession::Worker::onTotals(void* userData, curl_off_t, curl_off_t received, curl_off_t,
                                            curl_off_t sent)
{
    // Returning 0 lets the transfer go on; a nonzero return would abort it.
    static_cast<Transfer*>(userData)->idle.noteTotals(received, sent);
    return 0;
}

size_t DownloaderCurlSession::Worker::onBody(char* buffer, size_t size, size_t count, void* userData)
{
    auto* transfer = static_cast<Transfer*>(userData);
    const size_t length = size * count;
    transfer->idle.touch();
    if (!transfer->request.toFile)
    {
        // A chunk that would pass the cap is refused whole. Example: 10 bytes short of 256 MiB
        // plus a 16-byte chunk fails. Returning 0 makes curl stop with a write error, which
        // complete reports as CURLE_FILESIZE_EXCEEDED.
        if (transfer->received + static_cast<int64_t>(length) > MAX_DATA_BYTES)
        {
            transfer->tooLarge = true;
            return 0;
        }
        transfer->pending.insert(transfer->pending.end(), buffer, buffer + length);
        transfer->received += static_cast<int64_t>(length);
        return length;
    }

    // The first body chunk of each response decides where that response's bytes go.
    if (transfer->decided != transfer->responses)
    {
        transfer->decided = transfer->responses;
        // A false return aborts through curl's write error. The restart flag or fileError then
        // tells complete what happened.
        if (!transfer->worker->beginFileBody(transfer))
            return 0;
    }
    // The body of an error status is swallowed so curl can finish reading the response.
    if (transfer->discard)
        return length;
    if (!writeAll(transfer->fd, buffer, length))
    {
        // errno is saved at once, before any other call can change it.
        transfer->fileError = errno;
        return 0;
    }
    transfer->written += static_cast<int64_t>(length);
    return length;
}

// [SECTION] Starting, resuming and restarting a transfer

void DownloaderCurlSession::Worker::start(DownloaderCurlRequest request)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->worker = this;
    transfer->request = std::move(request);
    Transfer* raw = transfer.get();
    // The Transfer is stored before configure so that failStart can find it in transfers and
    // remove it.
    transfers.push_back(std::move(transfer));
    const int code = configure(raw, true);
    if (code != CURLE_OK)
        failStart(raw, code);
}

void DownloaderCurlSession::Worker::failStart(Transfer* transfer, int code)
{
    DownloaderCurlEvent& event = push(DownloaderCurlEvent::Kind::COMPLETE, transfer);
    event.errorCode = code;
    // A start failure has no HTTP status and no curl error buffer, so the event gets the generic
    // text for the code.
    event.errorText = curl_easy_strerror(static_cast<CURLcode>(code));
    remove(transfer);
}

int DownloaderCurlSession::Worker::configure(Transfer* transfer, bool allowResume)
{
    const DownloaderCurlRequest& request = transfer->request;
    CURL* easy = curl_easy_init();
    if (!easy)
        return CURLE_FAILED_INIT;
    transfer->easy = easy;
    const long timeout =
        request.timeoutInSeconds > 0 ? static_cast<long>(request.timeoutInSeconds) : kDefaultTimeoutSeconds;

    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    // run reads this back from each finished message to find its Transfer.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer);
    // Stops curl from using signals, which would be unsafe on a worker thread of a multithreaded
    // process.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Only the web: a URL from outside must not read local files or reach other services.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A download asked for over https is not led back to plain http by a redirect.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                     startsWithNoCase(request.url, "https:") ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Worker::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Worker::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
    // The timeout bounds the wait for a connection and for each further byte, not the whole
    // transfer: a large file on a slow line is not cut off.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeout);
    // Progress must be on, or curl never calls onTotals.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Worker::onTotals);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer);
    // The idle limit equals the connect timeout; endIdleTransfers ends a transfer once it has gone
    // that long without a byte.
    transfer->idle.start(timeout);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.extraCAFile.empty())
    {
        // The shared store must not keep certificates a later setting no longer names.
        curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        // Points into the request held by the Transfer, which outlives the handle. restart moves
        // the request into the same Transfer and points the new handle at it again.
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &transfer->request.extraCAFile);
        const CURLcode code = curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &addExtraCertificates);
        if (code != CURLE_OK)
        {
            // Without the extra authority the transfer would fail later for a less clear reason.
            curl_easy_cleanup(easy);
            transfer->easy = nullptr;
            return code;
        }
    }

    DownloadResumeRecord record;
    struct stat info;
    // Resuming needs every one of these checks: a file transfer, resuming allowed (restart passes
    // false), a record that reads, the same URL, a positive offset, a validator, and a regular
    // temp file at least offset bytes long. Example: a record offset of 1000 with a 1500-byte file
    // sends "Range: bytes=1000-".
    if (request.toFile && allowResume && !request.recordPath.empty() && record.read(request.recordPath) &&
        record.url == request.url && record.offset > 0 && !record.validator().empty() &&
        ::stat(request.tempPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= record.offset)
    {
        const std::string range = std::to_string(record.offset) + "-";
        // curl copies string options, so the local range string may go out of scope.
        curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
        // If-Range makes the server send the whole body with 200 when the validator no longer
        // matches. beginFileBody then writes that body into a fresh file.
        transfer->headers = curl_slist_append(nullptr, ("If-Range: " + record.validator()).c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
        transfer->resumeOffset = record.offset;
        transfer->rangeSent = true;
    }

    // On failure both the handle and the header list are freed and nulled, so remove does not free
    // them again.
    if (curl_multi_add_handle(multi, easy) != CURLM_OK)
    {
        curl_easy_cleanup(easy);
        curl_slist_free_all(transfer->headers);
        transfer->easy = nullptr;
        transfer->headers = nullptr;
        return CURLE_FAILED_INIT;
    }
    return CURLE_OK;
}

// The server did not take the range (416, or a 206 at another offset): fetch the whole file.
void DownloaderCurlSession::Worker::restart(Transfer* transfer)
{
    closeBody(transfer);
    if (!transfer->request.recordPath.empty())
        ::unlink(transfer->request.recordPath.c_str());
    curl_multi_remove_handle(multi, transfer->easy);
    curl_easy_cleanup(transfer->easy);
    curl_slist_free_all(transfer->headers);
    transfer->easy = nullptr;
    transfer->headers = nullptr;

    // The fresh Transfer resets all response and body state and keeps only the request. The
    // object's address stays the same, so its slot in transfers remains valid.
    Transfer fresh;
    fresh.worker = this;
    fresh.request = std::move(transfer->request);
    *transfer = std::move(fresh);
    // allowResume is false, so this request sends no Range and cannot be refused again.
    const int code = configure(transfer, false);
    if (code != CURLE_OK)
        failStart(transfer, code);
}

// Decides where the body of a new response goes: nowhere for an error status, appended to the
// partial file for the asked range, else into a fresh temporary file.
bool DownloaderCurlSession::Worker::beginFileBody(Transfer* transfer)
{
    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    // A body file from an earlier response of this transfer is removed before the new response is
    // decided.
    if (transfer->opened)
        discardBody(transfer);
    if (status >= 400)
    {
        transfer->discard = true;
        return true;
    }
    transfer->discard = false;
    curl_off_t length = -1;
    curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);

    if (status == 206 && transfer->rangeSent)
    {
        // Example: asked for 1000, but "Content-Range: bytes 0-1999/2000" gives rangeStart 0, so
        // the transfer restarts instead of appending at the wrong offset.
        if (transfer->rangeStart != transfer->resumeOffset)
        {
            transfer->restart = true;
            return false;
        }
        transfer->filePath = transfer->request.tempPath;
        // Opened without O_CREAT: the partial file checked in configure must still exist.
        transfer->fd = ::open(transfer->filePath.c_str(), O_WRONLY | O_CLOEXEC);
        // Truncating to the offset drops any bytes past what the record vouched for before
        // appending.
        if (transfer->fd < 0 || ::ftruncate(transfer->fd, transfer->resumeOffset) != 0 ||
            ::lseek(transfer->fd, transfer->resumeOffset, SEEK_SET) < 0)
        {
            transfer->fileError = errno;
            if (transfer->fd >= 0)
                ::close(transfer->fd);
            transfer->fd = -1;
            return false;
        }
        transfer->opened = true;
        transfer->written = transfer->resumeOffset;
        push(DownloaderCurlEvent::Kind::RESUME, transfer).bytes = transfer->resumeOffset;
    }
    else if (!openBody(transfer))
    {
        return false;
    }
    transfer->reported = transfer->written;
    // Example: resumed at 1000 with a Content-Length of 500 gives an expected 1500.
    transfer->expected = length >= 0 ? transfer->written + static_cast<int64_t>(length) : -1;
    transfer->bodyEtag = transfer->etag;
    transfer->bodyLastModified = transfer->lastModified;
    return true;
}

// A fresh temporary file. The old record goes first: it described the bytes being replaced.
bool DownloaderCurlSession::Worker::openBody(Transfer* transfer)
{
    const DownloaderCurlRequest& request = transfer->request;
    if (!request.recordPath.empty())
        ::unlink(request.recordPath.c_str());
    if (request.recordPath.empty())
    {
        // No resume data: a name of its own, so nothing else is overwritten.
        transfer->filePath = request.tempPath + "XXXXXX";
        // mkostemp replaces the six X's and creates the file. filePath then holds the real name,
        // which is the path reported in FINISH.
        transfer->fd = ::mkostemp(&transfer->filePath[0], O_CLOEXEC);
        if (transfer->fd >= 0)
            ::fchmod(transfer->fd, 0644);
    }
    else
    {
        transfer->filePath = request.tempPath;
        // O_TRUNC drops whatever a previous attempt left at the fixed temporary path.
        transfer->fd = ::open(transfer->filePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    if (transfer->fd < 0)
    {
        transfer->fileError = errno;
        return false;
    }
    transfer->opened = true;
    transfer->written = 0;
    return true;
}

// [SECTION] Ending a transfer (finished, failed, cancelled)

void DownloaderCurlSession::Worker::closeBody(Transfer* transfer)
{
    if (transfer->fd >= 0)
        ::close(transfer->fd);
    // opened is left as it is, so a closed body can still be unlinked or kept.
    transfer->fd = -1;
}

// The partial body is of no further use.
void DownloaderCurlSession::Worker::discardBody(Transfer* transfer)
{
    closeBody(transfer);
    // Only a file this transfer opened is unlinked; a partial file it never touched is left.
    if (transfer->opened)
    {
        ::unlink(transfer->filePath.c_str());
        if (!transfer->request.recordPath.empty())
            ::unlink(transfer->request.recordPath.c_str());
    }
    transfer->opened = false;
    transfer->written = 0;
}

// A transfer that stops before its end keeps what it wrote when a later one can check it with
// the server; an earlier partial body it never touched stays as it was.
void DownloaderCurlSession::Worker::keepOrDiscardPartial(Transfer* transfer)
{
    // Without an opened body, any earlier partial file and its record stay untouched for a later
    // task.
    if (!transfer->opened)
        return;
    DownloadResumeRecord record;
    record.url = transfer->request.url;
    record.offset = transfer->written;
    record.etag = transfer->bodyEtag;
    record.lastModified = transfer->bodyLastModified;
    // The body is kept only with a record path, a body that was being written, at least one byte,
    // and an ETag or Last-Modified to send in If-Range.
    if (transfer->request.recordPath.empty() || transfer->discard || transfer->written <= 0 ||
        record.validator().empty())
    {
        discardBody(transfer);
        return;
    }
    // The bytes must be on disk before a record vouches for them.
    const bool synced = ::fdatasync(transfer->fd) == 0;
    closeBody(transfer);
    if (!synced || !record.write(transfer->request.recordPath))
    {
        tessera::log("DownloaderCurl: cannot keep resume data in %s: %s", transfer->request.recordPath.c_str(),
                     std::strerror(errno));
        transfer->opened = true;
        // discardBody unlinks both the temporary file and the record path.
        discardBody(transfer);
    }
}

void DownloaderCurlSession::Worker::flushProgress(Transfer* transfer)
{
    if (!transfer->request.toFile)
    {
        if (transfer->pending.empty())
            return;
        curl_off_t length = -1;
        curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        DownloaderCurlEvent& event = push(DownloaderCurlEvent::Kind::DATA, transfer);
        // The swap hands the bytes over and leaves pending empty for the next chunks.
        event.data.swap(transfer->pending);
        event.expected = length >= 0 ? static_cast<int64_t>(length) : -1;
        return;
    }
    // Discarded error bodies and bytes already reported produce no WRITE event.
    if (transfer->written > transfer->reported && !transfer->discard)
    {
        DownloaderCurlEvent& event = push(DownloaderCurlEvent::Kind::WRITE, transfer);
        event.bytes = transfer->written - transfer->reported;
        event.total = transfer->written;
        event.expected = transfer->expected;
    }
    transfer->reported = transfer->written;
}

void DownloaderCurlSession::Worker::complete(Transfer* transfer, CURLcode code)
{
    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    // The range fetch starts over as a full fetch in three cases: beginFileBody asked for it (the
    // transfer then ended with a write error), the server answered 416, or a 206 wrote no body. No
    // COMPLETE is sent for the task yet.
    if (transfer->request.toFile && transfer->rangeSent &&
        (transfer->restart || (code == CURLE_OK && (status == 416 || (status == 206 && !transfer->opened)))))
    {
        restart(transfer);
        return;
    }
    // Progress goes out first, so WRITE events come before FINISH and COMPLETE.
    flushProgress(transfer);

    int fileError = 0;
    if (transfer->request.toFile)
    {
        if (transfer->fileError != 0)
        {
            fileError = transfer->fileError;
            discardBody(transfer);
        }
        else if (code != CURLE_OK)
        {
            // A network failure or timeout may leave a resumable partial body.
            keepOrDiscardPartial(transfer);
        }
        else if (status < 400)
        {
            // An empty body still makes an (empty) file. The file is complete once written: a
            // killed process leaves it or the old destination, never a part (no flush to the
            // disk is waited for, it would cost more than the transfer).
            if (!transfer->opened && !openBody(transfer))
                fileError = transfer->fileError;
            else if (::close(transfer->fd) != 0)
            {
                fileError = errno;
                transfer->fd = -1;
                // fd is set to -1 first, so closeBody in discardBody does not close it a second
                // time.
                discardBody(transfer);
            }
            else
            {
                transfer->fd = -1;
                push(DownloaderCurlEvent::Kind::FINISH, transfer).path = transfer->filePath;
            }
        }
        else
        {
            // An error status wrote nothing; this clears any body left from an earlier response.
            discardBody(transfer);
        }
    }

    // COMPLETE is the last event for the task; remove frees the transfer right after.
    DownloaderCurlEvent& event = push(DownloaderCurlEvent::Kind::COMPLETE, transfer);
    event.status = status;
    event.fileError = fileError;
    if (transfer->tooLarge)
        code = CURLE_FILESIZE_EXCEEDED;
    // A file error replaces curl's code. Example: a write fails with ENOSPC, curl then reports a
    // write error, and the event carries fileError ENOSPC with errorCode 0.
    if (code != CURLE_OK && fileError == 0)
    {
        event.errorCode = static_cast<int>(code);
        event.errorText =
            transfer->errorBuffer[0] != '\0' && !transfer->tooLarge ? transfer->errorBuffer : curl_easy_strerror(code);
    }
    remove(transfer);
}

int DownloaderCurlSession::Worker::endIdleTransfers(int cap)
{
    // Expired transfers are collected first because complete erases from transfers, which would
    // break the loop.
    std::vector<Transfer*> idle;
    int wait = cap;
    for (const auto& transfer : transfers)
    {
        if (!transfer->easy)
            continue;
        if (transfer->idle.expired())
            idle.push_back(transfer.get());
        else
            wait = transfer->idle.waitMilliseconds(wait);
    }
    for (Transfer* transfer : idle)
    {
        std::snprintf(transfer->errorBuffer, sizeof(transfer->errorBuffer), "timed out: no byte for %ld s",
                      transfer->idle.limitSeconds());
        complete(transfer, CURLE_OPERATION_TIMEDOUT);
    }
    return wait;
}

// After this the Transfer is freed along with its unique_ptr, so the pointer must not be used
// again.
void DownloaderCurlSession::Worker::remove(Transfer* transfer)
{
    closeBody(transfer);
    if (transfer->easy)
    {
        curl_multi_remove_handle(multi, transfer->easy);
        curl_easy_cleanup(transfer->easy);
    }
    curl_slist_free_all(transfer->headers);
    auto it = std::find_if(transfers.begin(), transfers.end(),
                           [transfer](const std::unique_ptr<Transfer>& t) { return t.get() == transfer; });
    if (it != transfers.end())
        transfers.erase(it);
}

void DownloaderCurlSession::Worker::cancelAll()
{
    // Events pushed during cancellation are never delivered, because run ends right after this.
    while (!transfers.empty())
    {
        Transfer* transfer = transfers.back().get();
        if (transfer->request.toFile)
            keepOrDiscardPartial(transfer);
        remove(transfer);
    }
}

// [SECTION] The worker loop and the owner's side

DownloaderCurlSession::DownloaderCurlSession(Deliver deliver) : _deliver(std::move(deliver)) {}

// Joins the worker before the members it uses are destroyed.
DownloaderCurlSession::~DownloaderCurlSession() { invalidateAndCancel(); }

bool DownloaderCurlSession::resume(DownloaderCurlRequest request)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // After invalidateAndCancel, or a multi handle that failed to start, every request is refused.
    if (_stopping || _failed)
        return false;
    if (!_thread.joinable())
    {
        initCurlOnce();
        _multi = curl_multi_init();
        if (!_multi)
        {
            _failed = true;
            return false;
        }
        // _multi is set before the thread starts, so run sees it on its first pass.
        _thread = std::thread(&DownloaderCurlSession::run, this);
    }
    _incoming.push_back(std::move(request));
    // Makes a waiting curl_multi_poll return at once, so the request starts without waiting out
    // the poll.
    curl_multi_wakeup(static_cast<CURLM*>(_multi));
    return true;
}

void DownloaderCurlSession::invalidateAndCancel()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Set under the lock; run reads it at the start of each pass and then stops.
        _stopping = true;
        if (_multi)
            curl_multi_wakeup(static_cast<CURLM*>(_multi));
    }
    // Joined outside the lock, because the worker takes _mutex on each pass.
    if (_thread.joinable())
        _thread.join();
    // Cleaned up only after the join, when no thread uses the handle. A second call finds nothing
    // to join or clean up.
    if (_multi)
        curl_multi_cleanup(static_cast<CURLM*>(_multi));
    _multi = nullptr;
    // Requests the worker never took are dropped without any events.
    _incoming.clear();
}

void DownloaderCurlSession::run()
{
    // The Worker and all Transfer state live on this thread only; the mutex guards just _incoming
    // and _stopping.
    Worker worker;
    worker.multi = static_cast<CURLM*>(_multi);
    std::vector<DownloaderCurlRequest> incoming;
    for (;;)
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_stopping)
                break;
            incoming.swap(_incoming);
        }
        for (DownloaderCurlRequest& request : incoming)
            worker.start(std::move(request));
        incoming.clear();

        int running = 0;
        // Drives every transfer; curl calls onHeader, onBody and onTotals from inside this call.
        curl_multi_perform(worker.multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(worker.multi, &left))
        {
            if (message->msg != CURLMSG_DONE)
                continue;
            Worker::Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            const CURLcode code = message->data.result;
            if (transfer)
                worker.complete(transfer, code);
        }
        // With a 1000 ms cap, idle checks and progress run at least once a second.
        const int wait = worker.endIdleTransfers(1000);
        // Progress is gathered once per pass, so many chunks make one WRITE or DATA event.
        for (auto& transfer : worker.transfers)
            worker.flushProgress(transfer.get());
        if (!worker.batch.empty())
        {
            std::vector<DownloaderCurlEvent> batch;
            batch.swap(worker.batch);
            // Called without the lock held, on the worker thread.
            _deliver(std::move(batch));
        }
        // Returns on socket activity, when the wait runs out, or on a wake-up from resume or
        // invalidateAndCancel.
        curl_multi_poll(worker.multi, nullptr, 0, wait, nullptr);
    }
    worker.cancelAll();
}

} // namespace network
} // namespace tessera
