/*
 * Makes, checks and keeps a self-signed certificate and its key for 127.0.0.1. keptInFolder()
 * reads the stored pair with readOwnersFile(), lets fromPEM() decide whether it still fits, and
 * otherwise has generate() make a new one and tries to store it for the next call. Each result
 * holds both PEM texts and the decoded OpenSSL objects, which copies share through Decoded.
 * Failures while generating are caught by PLATFORM_CHECK, while an unusable kept pair is simply
 * replaced.
 */
#include "platform/net/LoopbackCertificate.h"

#include "platform/base/Check.h"
#include "platform/foundation/FileChanges.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SecretFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

struct Free {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(X509* certificate) const { X509_free(certificate); }
    void operator()(BIO* bio) const { BIO_free(bio); }
    void operator()(X509_EXTENSION* extension) const { X509_EXTENSION_free(extension); }
};

std::string bioText(BIO* bio)
{
    char* bytes = nullptr;
    // The bytes belong to the BIO and carry no closing zero, so they are copied by size.
    long size = BIO_get_mem_data(bio, &bytes);
    return std::string(bytes, static_cast<size_t>(size));
}

void addExtension(X509* certificate, int nid, const char* value)
{
    X509V3_CTX context;
    // There is no configuration database, so value must stand by itself, without references to
    // sections. Issuer and subject are the same certificate because it signs itself.
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    // X509_add_ext() stores a copy, so the extension is still freed here; -1 appends it.
    std::unique_ptr<X509_EXTENSION, Free> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    PLATFORM_CHECK(extension && X509_add_ext(certificate, extension.get(), -1) == 1);
}

constexpr const char* kCertificateFileName = "certificate.pem";
constexpr const char* kKeyFileName = "key.pem";
// Far above the few hundred bytes of a P-256 pair.
constexpr off_t kLargestKeptFile = 16 * 1024;

// A kept file's text when it is a small regular file of this user that no one else can read or
// write; nothing otherwise. Opened without blocking, as every kept file is read: a pipe in its place
// is refused at once rather than waited on.
std::optional<std::string> readOwnersFile(const std::filesystem::path& path)
{
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0)
        return std::nullopt;
    struct stat status;
    std::optional<std::string> text;
    // Checked on the open descriptor, so the answers are about the very file that is read. Mode
    // 0600 & 077 is 0 and passes; 0640 & 077 is 040 and does not.
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid()
        && (status.st_mode & 077) == 0 && status.st_size <= kLargestKeptFile) {
        std::string bytes(static_cast<size_t>(status.st_size), '\0');
        if (::read(descriptor, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()))
            text = std::move(bytes);
    }
    ::close(descriptor);
    return text;
}

// A file readable by its owner only. A file lost to a crash is harmless: the next start makes a
// new pair.
bool writeOwnersFile(const std::filesystem::path& path, const std::string& text)
{
    return SecretFile::write(path, text);
}

} // namespace

// Takes over both pointers; the destructor frees them once the last shared copy is gone.
LoopbackCertificate::Decoded::Decoded(X509* certificate, EVP_PKEY* key)
    : certificate(certificate)
    , key(key)
{
}

LoopbackCertificate::Decoded::~Decoded()
{
    X509_free(certificate);
    EVP_PKEY_free(key);
}

LoopbackCertificate LoopbackCertificate::generate(const std::string& hostName)
{
    std::unique_ptr<EVP_PKEY, Free> key(EVP_EC_gen("P-256"));
    PLATFORM_CHECK(key);
    std::unique_ptr<X509, Free> certificate(X509_new());
    PLATFORM_CHECK(certificate);
    // Versions count from zero: 2 is X.509 v3, which extensions need.
    X509_set_version(certificate.get(), 2);
    unsigned char serial[16];
    PLATFORM_CHECK(RAND_bytes(serial, sizeof serial) == 1);
    // Clears the top bit, so the number takes no extra leading zero byte when encoded: a first
    // byte of 0x9c becomes 0x1c.
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    // Starts an hour back, so a clock slightly behind still finds it valid; it ends a day from
    // now.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), name);
    X509_set_pubkey(certificate.get(), key.get());
    addExtension(certificate.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(certificate.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    // Letters, digits, dots and hyphens only: the names are read as a list in OpenSSL's own syntax.
    PLATFORM_CHECK(std::all_of(hostName.begin(), hostName.end(),
        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'; }));
    std::string names = "IP:127.0.0.1";
    if (!hostName.empty())
        names += ",DNS:" + hostName;
    addExtension(certificate.get(), NID_subject_alt_name, names.c_str());
    // Signed last, as the signature covers everything set above; X509_sign() returns the
    // signature's size, hence the comparison with 0.
    PLATFORM_CHECK(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0);

    LoopbackCertificate result;
    std::unique_ptr<BIO, Free> certificateText(BIO_new(BIO_s_mem()));
    PLATFORM_CHECK(PEM_write_bio_X509(certificateText.get(), certificate.get()) == 1);
    result.certificatePEM = bioText(certificateText.get());
    std::unique_ptr<BIO, Free> keyText(BIO_new(BIO_s_mem()));
    PLATFORM_CHECK(PEM_write_bio_PrivateKey(keyText.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1);
    result.privateKeyPEM = bioText(keyText.get());
    // release() hands both objects to Decoded, so they are not freed twice.
    result.decoded = std::make_shared<const Decoded>(certificate.release(), key.release());
    return result;
}

std::optional<LoopbackCertificate> LoopbackCertificate::fromPEM(
    std::string certificatePEM, std::string privateKeyPEM, double seconds, const std::string& hostName)
{
    if (certificatePEM.size() > INT_MAX || privateKeyPEM.size() > INT_MAX)
        return std::nullopt;
    // The BIOs read the strings in place, so these may be moved away only after both PEM reads.
    std::unique_ptr<BIO, Free> certificateText(
        BIO_new_mem_buf(certificatePEM.data(), static_cast<int>(certificatePEM.size())));
    std::unique_ptr<BIO, Free> keyText(BIO_new_mem_buf(privateKeyPEM.data(), static_cast<int>(privateKeyPEM.size())));
    if (!certificateText || !keyText)
        return std::nullopt;
    std::unique_ptr<X509, Free> certificate(PEM_read_bio_X509(certificateText.get(), nullptr, nullptr, nullptr));
    std::unique_ptr<EVP_PKEY, Free> key(PEM_read_bio_PrivateKey(keyText.get(), nullptr, nullptr, nullptr));
    if (!certificate || !key || X509_check_private_key(certificate.get(), key.get()) != 1
        || X509_check_ip_asc(certificate.get(), "127.0.0.1", 0) != 1
        || (!hostName.empty()
            && X509_check_host(
                   certificate.get(), hostName.c_str(), hostName.size(), X509_CHECK_FLAG_NO_WILDCARDS, nullptr)
                != 1))
        return std::nullopt;
    time_t now = std::time(nullptr);
    // The certificate must still be valid this many seconds from now. With a day of life and
    // seconds at 3600, a kept one is used until it is about 23 hours old.
    time_t until = now + static_cast<time_t>(seconds);
    // -1: the certificate's time is before the given one; 1: after it; 0: it could not be read.
    if (X509_cmp_time(X509_get0_notBefore(certificate.get()), &now) != -1
        || X509_cmp_time(X509_get0_notAfter(certificate.get()), &until) != 1)
        return std::nullopt;
    return LoopbackCertificate { std::move(certificatePEM), std::move(privateKeyPEM),
        std::make_shared<const Decoded>(certificate.release(), key.release()) };
}

LoopbackCertificate LoopbackCertificate::keptInFolder(
    const std::filesystem::path& folder, double seconds, const std::string& hostName)
{
    auto certificateText = readOwnersFile(folder / kCertificateFileName);
    auto keyText = readOwnersFile(folder / kKeyFileName);
    if (certificateText && keyText) {
        if (auto kept = fromPEM(std::move(*certificateText), std::move(*keyText), seconds, hostName))
            return *kept;
    }
    auto made = generate(hostName);
    // Kept only where the folder can be made: a fresh one serves this run alone.
    if (!FileManager::defaultManager()->createDirectoryAtPathWithIntermediateDirectories(folder, true))
        return made;
    // The folder is closed to others before the key goes in; if that fails, nothing is stored.
    std::error_code permissionError;
    FileChanges::setPermissions(folder, std::filesystem::perms::owner_all, permissionError);
    // Key first: if writing stops between the two, the new key does not match the old certificate,
    // fromPEM() refuses the pair and the next call makes another.
    if (!permissionError && writeOwnersFile(folder / kKeyFileName, made.privateKeyPEM))
        writeOwnersFile(folder / kCertificateFileName, made.certificatePEM);
    return made;
}

// Writes the certificate alone; the private key stays out of the file.
bool LoopbackCertificate::writeCertificateFile(const std::filesystem::path& path) const
{
    FileError error;
    return FileManager::defaultManager()->writeDataToPathAtomically(
        Value::Data(certificatePEM.begin(), certificatePEM.end()), path, true, &error);
}

} // namespace platform
