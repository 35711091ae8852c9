#include "platform/net/LoopbackCertificate.h"

#include "platform/base/Check.h"
#include "platform/foundation/FileManager.h"

#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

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
    long size = BIO_get_mem_data(bio, &bytes);
    return std::string(bytes, static_cast<size_t>(size));
}

void addExtension(X509* certificate, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, Free> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    PLATFORM_CHECK(extension && X509_add_ext(certificate, extension.get(), -1) == 1);
}

} // namespace

LoopbackCertificate LoopbackCertificate::generate()
{
    std::unique_ptr<EVP_PKEY, Free> key(EVP_EC_gen("P-256"));
    PLATFORM_CHECK(key);
    std::unique_ptr<X509, Free> certificate(X509_new());
    PLATFORM_CHECK(certificate);
    X509_set_version(certificate.get(), 2);
    unsigned char serial[16];
    PLATFORM_CHECK(RAND_bytes(serial, sizeof serial) == 1);
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), name);
    X509_set_pubkey(certificate.get(), key.get());
    addExtension(certificate.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(certificate.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(certificate.get(), NID_subject_alt_name, "IP:127.0.0.1");
    PLATFORM_CHECK(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0);

    LoopbackCertificate result;
    std::unique_ptr<BIO, Free> certificateText(BIO_new(BIO_s_mem()));
    PLATFORM_CHECK(PEM_write_bio_X509(certificateText.get(), certificate.get()) == 1);
    result.certificatePEM = bioText(certificateText.get());
    std::unique_ptr<BIO, Free> keyText(BIO_new(BIO_s_mem()));
    PLATFORM_CHECK(PEM_write_bio_PrivateKey(keyText.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1);
    result.privateKeyPEM = bioText(keyText.get());
    return result;
}

bool LoopbackCertificate::writeCertificateFile(const std::filesystem::path& path) const
{
    FileError error;
    return FileManager::defaultManager()->writeDataToPathAtomically(
        Value::Data(certificatePEM.begin(), certificatePEM.end()), path, true, &error);
}

} // namespace platform
