#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The core library's standard folders: its private folder "PrivateDocuments" in the Library folder,
// the user's Documents, the Caches and the temporary folder. Each is worked out once and kept.
namespace NSFileManagerKZ {

inline constexpr const char* kPrivateDocumentsFolderName = "PrivateDocuments";

// Made on first use; a folder that cannot be made is logged and its path answered all the same.
std::filesystem::path privateDocumentsPath();
std::filesystem::path documentsPath();
std::filesystem::path cachePath();
std::filesystem::path tempPath();
// A fresh name in the temporary folder on every call; nothing is created.
std::filesystem::path fullyQualifiedTemporaryFileName();
std::filesystem::path fullyQualifiedDocumentPathForNameInSubDirectory(const std::optional<std::string>& name,
    const std::optional<std::string>& subDirectory); // fullyQualifiedDocumentPathForName:inSubDirectory:
std::filesystem::path fullyQualifiedPrivatePathForNameInSubDirectory(const std::optional<std::string>& name,
    const std::optional<std::string>& subDirectory); // fullyQualifiedPrivatePathForName:inSubDirectory:
// The base folder, the sub-folder (made when missing) and the file name joined; the base folder
// itself and the file are never made here.
std::filesystem::path buildPathUsingBaseDirWithSubDirectoryAndFileName(const std::filesystem::path& baseDir,
    const std::optional<std::string>& subDirectory,
    const std::optional<std::string>& fileName); // buildPathUsingBaseDir:withSubDirectory:andFileName:

} // namespace NSFileManagerKZ
