/*
 * Installs process-wide handlers for fatal signals that, on the first crash, write a text report
 * and then a record-format configuration file naming it, using only fixed buffers and
 * write(2)-based output. install works out the report id and every path ahead of time, because the
 * handler may not allocate. setConfiguration publishes the configuration text through an atomic
 * pointer that the handler reads. onCrash lets only one crash write, puts back the earlier
 * handlers and sends the signal again when it would not recur by itself. All state is file-scope
 * and shared by the static members, so install must run before a crash can be reported.
 */
#include "platform/linux/CrashHandler.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <list>
#include <mutex>
#include <random>

#include <libunwind.h>

#include "platform/AppPaths.h"

namespace tessera {
namespace platform {

namespace {

// Parallel to kSignalNames and s_previous: index i of each refers to the same signal, so the three
// must keep one order.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
constexpr const char* kSignalNames[] = {"SIGSEGV", "SIGBUS", "SIGFPE", "SIGILL", "SIGABRT", "SIGTRAP"};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr int kMaxFrames = 64;
// libunwind and (under the sanitizers) bigger frames need more than SIGSTKSZ.
constexpr size_t kAlternateStackSize = 256 * 1024;

// The handlers that were in place before install. restorePrevious puts them back, both on
// uninstall and in the crashing handler.
struct sigaction s_previous[kSignalCount];
bool s_installed = false;
// Set to 1 by the first handler run; install stores 0 again so a fresh install can report once
// more.
std::atomic<int> s_handling{0};

// Everything the handler needs is prepared here beforehand: it formats only numbers.
char s_folder[PATH_MAX];
// Room for the 36-character id plus its terminator.
char s_id[40];
// PATH_MAX plus room for the separator, prefix, id and suffix, so a folder that fits s_folder also
// fits here; copyInto refuses anything longer.
char s_dumpPath[PATH_MAX + 64];
char s_configPath[PATH_MAX + 64];
char s_configTempPath[PATH_MAX + 64];
// Taken at install; the report's uptime is measured from it.
timespec s_startMonotonic{};

// The configuration records as one text in the record format. Texts are never freed once
// published: a handler may be reading one while the main thread publishes the next.
std::atomic<const std::string*> s_records{nullptr};
// A list, so pushing a new text never moves the earlier ones that s_records or a running handler
// may still point at.
std::list<std::string> s_publishedRecords;

// A buffered writer to a descriptor using only write(2).
class SafeWriter
{
public:
    // Does not own the descriptor: the caller closes it after the destructor's final flush.
    explicit SafeWriter(int fd) : _fd(fd) {}
    ~SafeWriter() { flush(); }

    // Copies into the buffer in pieces and flushes whenever it is full, so data of any length
    // passes through 1024 bytes; 2500 bytes go out as two full flushes with 452 left buffered.
    void raw(const char* data, size_t length)
    {
        while (length > 0)
        {
            if (_used == sizeof(_buffer))
                flush();
            size_t take = sizeof(_buffer) - _used;
            if (take > length)
                take = length;
            std::memcpy(_buffer + _used, data, take);
            _used += take;
            data += take;
            length -= take;
        }
    }
    void text(const char* s) { raw(s, std::strlen(s)); }
    // Produces digits least-significant first, then emits them in reverse; 24 places cover the 20
    // digits of the largest 64-bit value, and the do-while writes "0" for zero.
    void decimal(unsigned long long value)
    {
        char digits[24];
        int n = 0;
        do
        {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0)
            raw(&digits[--n], 1);
    }
    // Negating in unsigned arithmetic keeps the most negative value in range, where negating the
    // signed value would overflow.
    void signedDecimal(long long value)
    {
        if (value < 0)
        {
            raw("-", 1);
            decimal(0ULL - static_cast<unsigned long long>(value));
        }
        else
            decimal(static_cast<unsigned long long>(value));
    }
    // Always writes exactly 18 characters, zero-padded: 255 becomes 0x00000000000000ff. The array
    // has no terminator; raw is given its length.
    void hex(unsigned long long value)
    {
        static const char kDigits[] = "0123456789abcdef";
        char out[18] = {'0', 'x'};
        for (int i = 0; i < 16; ++i)
            out[2 + i] = kDigits[(value >> (4 * (15 - i))) & 0xF];
        raw(out, sizeof(out));
    }
    // Retries writes interrupted by a signal and resumes after partial writes; any other failure
    // or a zero-byte write stops the loop, and the unwritten rest is dropped so the buffer is
    // empty afterwards.
    void flush()
    {
        size_t done = 0;
        while (done < _used)
        {
            const ssize_t n = ::write(_fd, _buffer + done, _used - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        _used = 0;
    }

private:
    int _fd;
    char _buffer[1024];
    size_t _used = 0;
};

// Counts decimal digits the way decimal writes them: 1200 gives 4, 0 gives 1.
size_t decimalLength(unsigned long long value)
{
    size_t n = 1;
    while (value >= 10)
    {
        value /= 10;
        ++n;
    }
    return n;
}

// key "\n" length "\n" value
void writeRecord(SafeWriter& out, const char* key, unsigned long long number)
{
    // Nothing separates a value from the next key; a reader relies on the length. An uptime of
    // 1200 becomes "BreakpadProcessUpTime\n4\n1200".
    out.text(key);
    out.raw("\n", 1);
    out.decimal(decimalLength(number));
    out.raw("\n", 1);
    out.decimal(number);
}

void writeRecord(SafeWriter& out, const char* key, const char* value)
{
    out.text(key);
    out.raw("\n", 1);
    out.decimal(std::strlen(value));
    out.raw("\n", 1);
    out.text(value);
}

// With no context nothing is written; on architectures other than x86-64 and AArch64 only the
// heading appears.
void writeRegisters(SafeWriter& out, const void* context)
{
    if (!context)
        return;
    const auto* uc = static_cast<const ucontext_t*>(context);
    out.text("registers\n");
#if defined(__x86_64__)
    static const struct
    {
        const char* name;
        int index;
    } kRegisters[] = {
        {"rip", REG_RIP}, {"rsp", REG_RSP}, {"rbp", REG_RBP}, {"rax", REG_RAX}, {"rbx", REG_RBX}, {"rcx", REG_RCX},
        {"rdx", REG_RDX}, {"rsi", REG_RSI}, {"rdi", REG_RDI}, {"r8", REG_R8},   {"r9", REG_R9},   {"r10", REG_R10},
        {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13}, {"r14", REG_R14}, {"r15", REG_R15}, {"eflags", REG_EFL},
    };
    for (const auto& reg : kRegisters)
    {
        out.text(" ");
        out.text(reg.name);
        out.text(" ");
        out.hex(static_cast<unsigned long long>(uc->uc_mcontext.gregs[reg.index]));
        out.text("\n");
    }
#elif defined(__aarch64__)
    // x0 to x30, followed by the stack pointer and program counter, which are separate fields of
    // the AArch64 context.
    for (int i = 0; i < 31; ++i)
    {
        out.text(" x");
        out.decimal(static_cast<unsigned>(i));
        out.text(" ");
        out.hex(uc->uc_mcontext.regs[i]);
        out.text("\n");
    }
    out.text(" sp ");
    out.hex(uc->uc_mcontext.sp);
    out.text("\n pc ");
    out.hex(uc->uc_mcontext.pc);
    out.text("\n");
#endif
}

void writeBacktrace(SafeWriter& out, void* context)
{
    out.text("backtrace\n");
#if defined(__x86_64__) || defined(__aarch64__)
    // The signal's context is libunwind's context type here: unwinding starts at the faulting frame.
    unw_cursor_t cursor;
    if (!context || unw_init_local2(&cursor, static_cast<unw_context_t*>(context), UNW_INIT_SIGNAL_FRAME) != 0)
        return;
    // Stops after kMaxFrames frames, when the instruction pointer cannot be read, or when unw_step
    // returns 0 (outermost frame) or a negative error; frame #0 is the faulting one.
    for (int frame = 0; frame < kMaxFrames; ++frame)
    {
        unw_word_t ip = 0;
        if (unw_get_reg(&cursor, UNW_REG_IP, &ip) != 0)
            break;
        out.text(" #");
        out.decimal(static_cast<unsigned>(frame));
        out.text(" ");
        out.hex(ip);
        out.text("\n");
        if (unw_step(&cursor) <= 0)
            break;
    }
#else
    (void)context;
#endif
}

void copyMemoryMap(SafeWriter& out)
{
    out.text("maps\n");
    // If the table cannot be opened, only the "maps" heading is written.
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char chunk[1024];
    for (;;)
    {
        const ssize_t n = ::read(fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.raw(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
}

// The dump is finished and synced before the configuration is started: the configuration marks a
// report as ready, so it must never name a dump still being written.
void writeReport(int signalNumber, const siginfo_t* info, void* context)
{
    const int dump = ::open(s_dumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (dump < 0)
        return;
    {
        // The inner scope ends the writer, whose destructor flushes, before fsync and close.
        SafeWriter out(dump);
        out.text("tessera crash report\nsignal ");
        out.decimal(static_cast<unsigned>(signalNumber));
        // A signal outside the table is printed by number only.
        for (int i = 0; i < kSignalCount; ++i)
        {
            if (kSignals[i] == signalNumber)
            {
                out.text(" (");
                out.text(kSignalNames[i]);
                out.text(")");
            }
        }
        out.text("\ncode ");
        // Without siginfo the code and address are written as 0.
        out.signedDecimal(info ? info->si_code : 0);
        out.text("\naddress ");
        out.hex(info ? reinterpret_cast<unsigned long long>(info->si_addr) : 0);
        out.text("\npid ");
        out.decimal(static_cast<unsigned long long>(::getpid()));
        out.text("\nthread ");
        out.decimal(static_cast<unsigned long long>(::syscall(SYS_gettid)));
        out.text("\n");
        writeRegisters(out, context);
        writeBacktrace(out, context);
        copyMemoryMap(out);
    }
    ::fsync(dump);
    ::close(dump);

    // Written under a dot-prefixed temporary name and renamed onto Config-<id> only once complete
    // and synced, so a scan for "Config-" sees either no file or the whole one.
    const int config = ::open(s_configTempPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (config < 0)
        return;
    {
        SafeWriter out(config);
        // Acquire pairs with the release in setConfiguration, so the whole text behind the pointer
        // is visible; with no configuration set, only the four records below are written.
        if (const std::string* records = s_records.load(std::memory_order_acquire))
            out.raw(records->data(), records->size());
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        timespec monotonic{};
        ::clock_gettime(CLOCK_MONOTONIC, &monotonic);
        // Seconds and nanoseconds are combined before dividing so a smaller nanosecond part
        // carries: start 100.9 s and now 102.1 s give 2000 + (-800) = 1200 ms. A negative result
        // is written as 0.
        const long long upMs = (monotonic.tv_sec - s_startMonotonic.tv_sec) * 1000LL +
                               (monotonic.tv_nsec - s_startMonotonic.tv_nsec) / 1000000LL;
        writeRecord(out, "BreakpadProcessCrashTime", static_cast<unsigned long long>(now.tv_sec));
        writeRecord(out, "BreakpadProcessUpTime", static_cast<unsigned long long>(upMs > 0 ? upMs : 0));
        writeRecord(out, "MinidumpDir", s_folder);
        writeRecord(out, "MinidumpID", s_id);
    }
    ::fsync(config);
    ::close(config);
    ::rename(s_configTempPath, s_configPath);
}

void restorePrevious()
{
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &s_previous[i], nullptr);
}

void onCrash(int signalNumber, siginfo_t* info, void* context)
{
    // One report per process: a second crash (another thread, or inside this handler) only
    // passes the signal on.
    if (s_handling.exchange(1) == 0)
    {
        // errno is kept because the signal can interrupt code between a failing call and its errno
        // check.
        const int savedErrno = errno;
        writeReport(signalNumber, info, context);
        errno = savedErrno;
    }
    restorePrevious();
    // A fault returns to its instruction and faults again into the previous handler; a signal that
    // was sent (raise, abort, kill) is sent again. It stays blocked until this handler returns.
    if (!info || info->si_code <= 0 || signalNumber == SIGABRT)
        ::raise(signalNumber);
}

// Copies the text with its terminator, or fails and leaves the target untouched when both together
// exceed size; a 40-byte target takes at most 39 characters.
bool copyInto(char* target, size_t size, const std::string& text)
{
    if (text.size() + 1 > size)
        return false;
    std::memcpy(target, text.c_str(), text.size() + 1);
    return true;
}

// Fills 16 bytes from four 32-bit draws, sets the version and variant bits of a version 4 UUID,
// and formats them as uppercase 8-4-4-4-12 hex, 36 characters.
std::string makeId()
{
    std::random_device device;
    unsigned char bytes[16];
    for (int i = 0; i < 16; i += 4)
    {
        const unsigned int word = device();
        std::memcpy(bytes + i, &word, 4);
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

} // namespace

bool CrashHandler::installAlternateStack()
{
    void* stack = ::mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack == MAP_FAILED)
        return false;
    stack_t alternate{};
    alternate.ss_sp = stack;
    alternate.ss_size = kAlternateStackSize;
    // Registering replaces the thread's previous alternate stack; the mapping stays in place for
    // every later signal on this thread.
    if (::sigaltstack(&alternate, nullptr) != 0)
    {
        ::munmap(stack, kAlternateStackSize);
        return false;
    }
    return true;
}

bool CrashHandler::install(const std::string& folder)
{
    // Putting the old handlers back first means s_previous below records the handlers from before,
    // not onCrash itself, when install runs twice.
    uninstall();
    std::string base = folder;
    // Trailing slashes go so paths join with one '/': "/tmp/r//" becomes "/tmp/r", while "/" stays
    // as is.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (!makeDirectories(base))
        return false;
    const std::string id = makeId();
    if (!copyInto(s_folder, sizeof s_folder, base) || !copyInto(s_id, sizeof s_id, id) ||
        !copyInto(s_dumpPath, sizeof s_dumpPath, base + "/" + id + ".dmp") ||
        !copyInto(s_configPath, sizeof s_configPath, base + "/Config-" + id) ||
        !copyInto(s_configTempPath, sizeof s_configTempPath, base + "/.Config-" + id + ".tmp"))
        return false;
    ::clock_gettime(CLOCK_MONOTONIC, &s_startMonotonic);
    s_handling.store(0);

    // Its result is not checked: without an alternate stack the handlers still run, on the
    // thread's own stack.
    installAlternateStack();
    struct sigaction action
    {};
    action.sa_sigaction = onCrash;
    // SA_ONSTACK lets a fault from an exhausted stack still reach the handler; SA_SIGINFO selects
    // the form that receives siginfo and the context. Without SA_NODEFER the signal being handled
    // stays blocked while onCrash runs.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
    {
        if (::sigaction(kSignals[i], &action, &s_previous[i]) != 0)
        {
            // Only the signals before index i were changed; the failing one kept its handler.
            for (int j = 0; j < i; ++j)
                ::sigaction(kSignals[j], &s_previous[j], nullptr);
            return false;
        }
    }
    s_installed = true;
    return true;
}

void CrashHandler::uninstall()
{
    if (!s_installed)
        return;
    restorePrevious();
    s_installed = false;
}

bool CrashHandler::isInstalled() { return s_installed; }

void CrashHandler::setConfiguration(const std::vector<std::pair<std::string, std::string>>& records)
{
    std::string text;
    for (const auto& record : records)
        text += record.first + "\n" + std::to_string(record.second.size()) + "\n" + record.second;
    s_publishedRecords.push_back(std::move(text));
    // Release pairs with the handler's acquire load, so a handler never sees a partly built text.
    s_records.store(&s_publishedRecords.back(), std::memory_order_release);
}

std::string CrashHandler::reportId() { return s_id; }

} // namespace platform
} // namespace tessera
