// HTTPS downloads check the peer and its host name: a private authority is trusted only when it
// is named as the extra CA file, and then only for the names its certificate carries.

#include "network/DownloadTestSupport.h"

#include "network/DownloaderCurl.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>

namespace download_test {
namespace {

using tessera::network::DownloaderCurl;

// Lets a std::unique_ptr release an OpenSSL key with EVP_PKEY_free rather than delete, so keys
// made in SetUpTestSuite are freed when its locals leave scope.
struct KeyDeleter
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
// The same for certificates, released with X509_free.
struct CertDeleter
{
    void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

// Adds one X.509 v3 extension, written in OpenSSL's configuration text form, to cert. The context
// names both issuer and subject so that values derived from either can be computed. A value
// OpenSSL cannot parse fails the test.
void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    // No configuration database is attached, so the value text must be complete in itself.
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    ASSERT_NE(extension, nullptr);
    // X509_add_ext stores its own copy, with -1 appending at the end, so the local extension is
    // freed right after.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for `commonName`, signed by the issuer (itself when none is given).
Cert makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, const char* altNames,
                     long serial)
{
    Cert cert(X509_new());
    // Version field 2 means X.509 v3, which the extensions below require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Valid from an hour ago to a day ahead, so a small clock difference does not fail
    // verification.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600 * 24);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // A certificate without an issuer names itself and gets the authority flags. A signed leaf
    // instead gets CA:FALSE and the subject alternative names that the host-name check compares
    // against.
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (!issuer)
    {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    else
    {
        addExtension(cert.get(), signer, NID_basic_constraints, "CA:FALSE");
        addExtension(cert.get(), signer, NID_subject_alt_name, altNames);
    }
    // Signed with the issuer's key when given, else with its own key, which makes the authority
    // self-signed.
    X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
}

// Writes the certificate, the key, or both as PEM to path, replacing the file; either pointer may
// be null.
void writePem(const std::string& path, X509* cert, EVP_PKEY* key)
{
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    if (cert)
        PEM_write_X509(file, cert);
    if (key)
        PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(file);
}

// A certificate authority made for the test run, and two server certificates it signed: one
// for 127.0.0.1, one for another name.
class DownloadTlsTest : public ::testing::Test
{
protected:
    // Only the PEM files outlive this function; the keys and certificates are freed when their
    // holders leave scope. Both leaves share server.key, so a test picks a certificate by file
    // name alone.
    static void SetUpTestSuite()
    {
        s_dir = new tessera_test::TempDir();
        Key caKey(EVP_EC_gen("P-256"));
        Cert ca = makeCertificate(caKey.get(), "Tessera test authority", nullptr, nullptr, nullptr, 1);
        writePem(s_dir->file("ca.pem"), ca.get(), nullptr);

        Key serverKey(EVP_EC_gen("P-256"));
        writePem(s_dir->file("server.key"), nullptr, serverKey.get());
        Cert good = makeCertificate(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), "IP:127.0.0.1", 2);
        writePem(s_dir->file("good.pem"), good.get(), nullptr);
        Cert other = makeCertificate(serverKey.get(), "elsewhere.test", ca.get(), caKey.get(), "DNS:elsewhere.test", 3);
        writePem(s_dir->file("other.pem"), other.get(), nullptr);
    }

    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override { tessera::Director::getInstance(); }
    // The extra CA file is set through a static on DownloaderCurl, so clearing it keeps one test's
    // trust from reaching the next.
    void TearDown() override { DownloaderCurl::setCAFile(""); }

    // The one task's error, or none.
    static Journal download(const std::string& url, const std::string& path)
    {
        // An empty path makes a download into memory; any other path, a download into that file.
        // Both use the identifier "tls".
        Downloader downloader;
        Journal journal;
        journal.attach(downloader);
        if (path.empty())
            downloader.createDownloadDataTask(url, "tls");
        else
            downloader.createDownloadFileTask(url, path, "tls");
        // Waits for the task's end; the returned journal then holds any error it reported.
        EXPECT_TRUE(pumpUntil([&] { return !journal.ended.empty(); }));
        return journal;
    }

    static tessera_test::TempDir* s_dir;
};

tessera_test::TempDir* DownloadTlsTest::s_dir = nullptr;

TEST_F(DownloadTlsTest, PeerIsCheckedAgainstSystemAndExtraAuthorities)
{
    DownloadTestServer server(s_dir->file("good.pem"), s_dir->file("server.key"));
    ASSERT_TRUE(server.running());
    const std::string url = server.url("/file/5000");

    // No extra CA is named yet, so the private authority is unknown; the failed download must
    // leave no file behind.
    Journal unknown = download(url, s_dir->file("unknown.bin"));
    ASSERT_EQ(unknown.errors.size(), 1u) << "a certificate of an unknown authority was accepted";
    EXPECT_EQ(unknown.errors[0].code, -3);
    EXPECT_EQ(unknown.errors[0].internal, CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_FALSE(fileExists(s_dir->file("unknown.bin")));

    // Naming ca.pem makes the same server trusted, for file and for in-memory downloads alike.
    DownloaderCurl::setCAFile(s_dir->file("ca.pem"));
    Journal trusted = download(url, s_dir->file("trusted.bin"));
    ASSERT_TRUE(trusted.errors.empty()) << trusted.errors[0].text;
    EXPECT_TRUE(readFile(s_dir->file("trusted.bin")) == DownloadTestServer::content(5000));
    Journal data = download(url, "");
    ASSERT_TRUE(data.errors.empty()) << data.errors[0].text;
    EXPECT_EQ(data.data["tls"].size(), 5000u);

    // Named no longer, trusted no longer.
    DownloaderCurl::setCAFile("");
    Journal dropped = download(url, "");
    ASSERT_EQ(dropped.errors.size(), 1u);
    EXPECT_EQ(dropped.errors[0].internal, CURLE_PEER_FAILED_VERIFICATION);
}

TEST_F(DownloadTlsTest, HostNameMustMatchTheCertificate)
{
    DownloadTestServer server(s_dir->file("other.pem"), s_dir->file("server.key"));
    ASSERT_TRUE(server.running());
    DownloaderCurl::setCAFile(s_dir->file("ca.pem"));
    Journal journal = download(server.url("/file/10"), "");
    ASSERT_EQ(journal.errors.size(), 1u) << "a certificate for another host was accepted";
    EXPECT_EQ(journal.errors[0].code, -3);
    EXPECT_EQ(journal.errors[0].internal, CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_NE(journal.errors[0].text.find("127.0.0.1"), std::string::npos) << journal.errors[0].text;
}

} // namespace
} // namespace download_test
