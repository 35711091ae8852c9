#pragma once

#include <filesystem>
#include <string>

namespace platform {

// A certificate for a loopback server that speaks https, made fresh each time: a new key and a
// self-signed certificate for the address 127.0.0.1, valid for a day. A client trusts it only
// through a CA file holding the certificate (`writeCertificateFile`), with verification on.
struct LoopbackCertificate {
    std::string certificatePEM;
    std::string privateKeyPEM;

    static LoopbackCertificate generate();
    // Writes the certificate (never the key) as a CA file; false when it cannot be written.
    bool writeCertificateFile(const std::filesystem::path&) const;
};

} // namespace platform
