// Throughput of the digest and cipher helpers next to a plain memcpy of the same
// buffer, measured in one run: MB/s (10^6 bytes per second).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "core/Base64.h"
#include "core/CCCrypto.h"
#include "core/MD5.h"
#include "core/QWAllocator.h"
#include "core/XXTEA.h"

namespace {

// Each row stores one output byte here, and being volatile keeps the measured work from being
// optimised away.
volatile unsigned s_sink;

// Repeats op until at least minSeconds have passed; returns MB/s of `bytes` per call.
double measure(size_t bytes, double minSeconds, const std::function<void()>& op)
{
    using clock = std::chrono::steady_clock;
    op(); // warm up
    size_t calls = 0;
    const auto start = clock::now();
    double elapsed = 0;
    do
    {
        op();
        ++calls;
        elapsed = std::chrono::duration<double>(clock::now() - start).count();
    } while (elapsed < minSeconds);
    return static_cast<double>(bytes) * static_cast<double>(calls) / elapsed / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // The defaults are 8 << 20 = 8,388,608 bytes and 0.5 s per row. The first two arguments
    // override them, and strtoul gives 0 for text that is not a number.
    size_t size = 8u << 20;
    double seconds = 0.5;
    if (argc > 1)
        size = std::strtoul(argv[1], nullptr, 10);
    if (argc > 2)
        seconds = std::atof(argv[2]);

    std::vector<unsigned char> input(size);
    // A fixed seed gives every run the same input bytes.
    std::mt19937 random(1);
    for (auto& b : input)
        b = static_cast<unsigned char>(random());
    std::vector<unsigned char> copy(size);
    const unsigned char key[16] = {'t', 'e', 's', 's', 'e', 'r', 'a', '-', 'b', 'e', 'n', 'c', 'h', 'k', 'e', 'y'};

    // The encoded text and the ciphertext are made once, outside any timing, so the decode and
    // decrypt rows time only the reverse step.
    char* encoded = nullptr;
    const int encodedLength = tessera::base64Encode(input.data(), static_cast<unsigned>(size), &encoded);
    uint32_t encryptedLength = 0;
    unsigned char* encrypted =
        tessera::xxtea_encrypt(input.data(), static_cast<uint32_t>(size), key, 16, &encryptedLength);

    struct Row
    {
        const char* name;
        std::function<void()> op;
    };
    // Each op frees the buffer its helper returned, so allocating and freeing the output count in
    // that row's time.
    const Row rows[] = {
        {"memcpy",
         [&] {
             std::memcpy(copy.data(), input.data(), size);
             s_sink = copy[size / 2];
         }},
        {"md5 (md5_append)",
         [&] {
             tessera::md5_state_t state;
             unsigned char digest[16];
             tessera::md5_init(&state);
             tessera::md5_append(&state, input.data(), static_cast<int>(size));
             tessera::md5_finish(&state, digest);
             s_sink = digest[0];
         }},
        {"md5 (CCCrypto::MD5)",
         [&] {
             unsigned char digest[16];
             tessera::CCCrypto::MD5(input.data(), static_cast<int>(size), digest);
             s_sink = digest[0];
         }},
        {"base64 encode",
         [&] {
             char* out = nullptr;
             tessera::base64Encode(input.data(), static_cast<unsigned>(size), &out);
             s_sink = static_cast<unsigned>(out[0]);
             ccFree(out);
         }},
        {"base64 decode",
         [&] {
             unsigned char* out = nullptr;
             tessera::base64Decode(reinterpret_cast<unsigned char*>(encoded), static_cast<unsigned>(encodedLength),
                                   &out);
             s_sink = out[0];
             ccFree(out);
         }},
        {"xxtea encrypt",
         [&] {
             uint32_t length = 0;
             unsigned char* out = tessera::xxtea_encrypt(input.data(), static_cast<uint32_t>(size), key, 16, &length);
             s_sink = out[0];
             ccFree(out);
         }},
        {"xxtea decrypt",
         [&] {
             uint32_t length = 0;
             unsigned char* out = tessera::xxtea_decrypt(encrypted, encryptedLength, key, 16, &length);
             s_sink = out[0];
             ccFree(out);
         }},
    };

    std::printf("bench_digest: buffer %zu bytes, >= %.2f s per row (base64 decode reads the %d-byte encoded text; "
                "MB/s counts the plain bytes)\n",
                size, seconds, encodedLength);
    double memcpyRate = 0;
    for (const auto& row : rows)
    {
        const double rate = measure(size, seconds, row.op);
        // memcpy is the first row, so its rate becomes the reference that every row, itself
        // included, is expressed against.
        if (memcpyRate == 0)
            memcpyRate = rate;
        std::printf("%-22s %10.1f MB/s   %6.2f%% of memcpy\n", row.name, rate, 100.0 * rate / memcpyRate);
    }
    // These are freed only after all rows, since the decode and decrypt rows read them.
    ccFree(encoded);
    ccFree(encrypted);
    return 0;
}
