#pragma once

#include <filesystem>
#include <memory>
#include <openssl/types.h>
#include <optional>
#include <string>

namespace platform {

// A certificate for a loopback server that speaks https: a new key and a self-signed certificate
// for the address 127.0.0.1 and, when one is given, the host name that clients reach the server by
// (a reserved name that their transport sends to loopback), valid for a day. A client trusts it
// only through a CA file holding the certificate (`writeCertificateFile`), with verification on.
struct LoopbackCertificate {
    std::string certificatePEM;
    std::string privateKeyPEM;

    // The pair as OpenSSL holds it, kept from `generate` and `fromPEM` so that a server takes it
    // without decoding the text again. Shared by copies; never changed once made.
    struct Decoded {
        X509* certificate { nullptr };
        EVP_PKEY* key { nullptr };
        Decoded(X509*, EVP_PKEY*);
        ~Decoded();
        Decoded(const Decoded&) = delete;
        Decoded& operator=(const Decoded&) = delete;
    };
    std::shared_ptr<const Decoded> decoded;

    static LoopbackCertificate generate(const std::string& hostName = {});
    // The pair when the key belongs to the certificate, the certificate names 127.0.0.1 (and
    // `hostName`, when given) and it is valid from now for at least `seconds` more (by the real
    // time, which the peer checks).
    static std::optional<LoopbackCertificate> fromPEM(
        std::string certificatePEM, std::string privateKeyPEM, double seconds, const std::string& hostName = {});
    // The pair kept in `folder` while it stays valid for `seconds` more and names `hostName`;
    // otherwise a new one, kept there for the next start. The folder and the files are the owner's
    // only, and a key file that others could read or write is not used.
    static LoopbackCertificate keptInFolder(
        const std::filesystem::path& folder, double seconds, const std::string& hostName = {});
    // Writes the certificate (never the key) as a CA file; false when it cannot be written.
    bool writeCertificateFile(const std::filesystem::path&) const;
};

} // namespace platform
