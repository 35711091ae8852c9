// Every change to a file or folder is made by the file layer, whose writers ask the home's refusal
// first: a raw call anywhere else would write into a home that refuses writes. This reads the
// program's sources and fails on such a call outside the file layer's files.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The files that may change files and folders: each asks `Sandbox::writeRefusal` before a change in
// the home, or changes only what lies outside it (the process's own folders in TMPDIR).
constexpr std::array kFileLayer {
    "platform/base/FolderEntries.cpp",
    "platform/base/LogFile.cpp",
    "platform/base/ProcessFolder.cpp",
    // It holds the refusal and makes the home's standard folders.
    "platform/base/Sandbox.cpp",
    "platform/foundation/DamagedFile.cpp",
    "platform/foundation/FileChanges.cpp",
    "platform/foundation/FileManager.cpp",
    "platform/foundation/SecretFile.cpp",
    "platform/foundation/StreamedFile.cpp",
    // The stores' opener: SQLite makes the store and its companion files.
    "platform/store/SQLiteDatabase.cpp",
};

// The program's folders; tools/ holds the developers' programs and the sample data service, which
// keep no home.
constexpr std::array kScannedFolders { "app", "kzcore", "platform" };

// Left out of the scan, since none of them is part of the program: tests and their support (the
// test library in platform/testing, headers named "...Test...h" beside the code, fixtures in
// testdata folders) make their fixtures as they like, benchmarks make their inputs, and fuzz
// targets are separate programs. A program file that includes a left-out header fails the scan.
bool isLeftOut(const fs::path& relative)
{
    auto name = relative.filename().string();
    auto generic = relative.generic_string();
    return generic.starts_with("platform/testing/") || generic.find("/testdata/") != std::string::npos
        || name.ends_with("Tests.cpp") || name.ends_with("Benchmark.cpp") || name.ends_with("Fuzz.cpp")
        || (name.ends_with(".h") && name.find("Test") != std::string::npos);
}

// Bounds on what the scan reads: the tree holds a few thousand files of well under this size.
constexpr uintmax_t kLargestSource = 1024 * 1024;
constexpr size_t kMostSources = 20000;
constexpr int kDeepestFolder = 16;

struct Token {
    enum class Kind { Name, Punctuation, Text, Number };
    Kind kind;
    std::string_view text;
    int line;
};

struct Scan {
    std::vector<Token> tokens;
    // The headers the file includes in quotes, by their names.
    std::vector<std::string> includes;
};

// Splits C++ source into names, punctuation ("::" and "->" whole), string literals (their contents,
// raw ones too) and numbers, leaving out comments, character literals and #include lines. One pass.
Scan tokenize(std::string_view source)
{
    Scan scan;
    int line = 1;
    bool isLineStart = true;
    size_t at = 0;
    auto isNameCharacter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    while (at < source.size()) {
        char c = source[at];
        if (c == '\n') {
            ++line;
            isLineStart = true;
            ++at;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
            continue;
        }
        bool wasLineStart = std::exchange(isLineStart, false);
        auto rest = source.substr(at);
        if (rest.starts_with("//")) {
            at = std::min(source.find('\n', at), source.size());
            continue;
        }
        if (rest.starts_with("/*")) {
            auto end = source.find("*/", at + 2);
            end = end == std::string_view::npos ? source.size() : end + 2;
            line += static_cast<int>(std::count(source.begin() + at, source.begin() + end, '\n'));
            at = end;
            continue;
        }
        if (c == '#' && wasLineStart) {
            auto end = std::min(source.find('\n', at), source.size());
            auto directive = source.substr(at + 1, end - at - 1);
            directive.remove_prefix(std::min(directive.find_first_not_of(" \t"), directive.size()));
            if (directive.starts_with("include")) {
                auto open = directive.find('"');
                auto close = open == std::string_view::npos ? open : directive.find('"', open + 1);
                if (close != std::string_view::npos)
                    scan.includes.emplace_back(fs::path(directive.substr(open + 1, close - open - 1)).filename());
                at = end;
                continue;
            }
        }
        if (c == '"') {
            // A raw string's prefix ends in R right before the quote.
            bool isRaw = at > 0 && source[at - 1] == 'R' && !scan.tokens.empty()
                && scan.tokens.back().text.data() + scan.tokens.back().text.size() == source.data() + at;
            size_t end;
            size_t contentStart = at + 1;
            if (isRaw) {
                auto open = source.find('(', at);
                auto delimiter = ")"
                    + std::string(source.substr(at + 1, open == std::string_view::npos ? 0 : open - at - 1)) + "\"";
                contentStart = open == std::string_view::npos ? source.size() : open + 1;
                end = source.find(delimiter, contentStart);
                end = end == std::string_view::npos ? source.size() : end;
                scan.tokens.back() = { Token::Kind::Text, source.substr(contentStart, end - contentStart), line };
                line += static_cast<int>(std::count(source.begin() + at, source.begin() + end, '\n'));
                at = std::min(end + delimiter.size(), source.size());
                continue;
            }
            end = contentStart;
            while (end < source.size() && source[end] != '"' && source[end] != '\n')
                end += source[end] == '\\' ? 2 : 1;
            end = std::min(end, source.size());
            scan.tokens.push_back({ Token::Kind::Text, source.substr(contentStart, end - contentStart), line });
            at = end + 1;
            continue;
        }
        if (c == '\'') {
            size_t end = at + 1;
            while (end < source.size() && source[end] != '\'' && source[end] != '\n')
                end += source[end] == '\\' ? 2 : 1;
            at = end + 1;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            // Digit separators and suffixes belong to the number.
            size_t end = at + 1;
            while (end < source.size() && (isNameCharacter(source[end]) || source[end] == '\'' || source[end] == '.'))
                ++end;
            scan.tokens.push_back({ Token::Kind::Number, source.substr(at, end - at), line });
            at = end;
            continue;
        }
        if (isNameCharacter(c)) {
            size_t end = at + 1;
            while (end < source.size() && isNameCharacter(source[end]))
                ++end;
            scan.tokens.push_back({ Token::Kind::Name, source.substr(at, end - at), line });
            at = end;
            continue;
        }
        size_t length = rest.starts_with("::") || rest.starts_with("->") ? 2 : 1;
        scan.tokens.push_back({ Token::Kind::Punctuation, source.substr(at, length), line });
        at += length;
    }
    return scan;
}

// How a call of a name that changes files is told from a call of something else of that name.
enum class Rule {
    // std::filesystem's own names: any call but a member's.
    Filesystem,
    // Names that std::filesystem shares with the library (remove, rename, copy): only with a
    // std::filesystem qualifier, or as the C function with its own count of arguments.
    FilesystemQualified,
    // last_write_time: only the form that sets the time.
    LastWriteTime,
    // A C or POSIX function: written "::name", "std::name" or alone with its count of arguments.
    Posix,
    // open and openat: as Posix, with flags that may write.
    Open,
    // fopen and freopen: as Posix, with a mode that may write.
    OpenStream,
    // A call that always makes or changes a file.
    Always,
};

struct Watched {
    std::string_view name;
    Rule rule;
    // The C function's count of arguments; -1 for any.
    int arguments;
};

constexpr std::array kWatched {
    Watched { "create_directory", Rule::Filesystem, -1 },
    Watched { "create_directories", Rule::Filesystem, -1 },
    Watched { "create_hard_link", Rule::Filesystem, -1 },
    Watched { "create_symlink", Rule::Filesystem, -1 },
    Watched { "create_directory_symlink", Rule::Filesystem, -1 },
    Watched { "copy_file", Rule::Filesystem, -1 },
    Watched { "copy_symlink", Rule::Filesystem, -1 },
    Watched { "remove_all", Rule::Filesystem, -1 },
    Watched { "resize_file", Rule::Filesystem, -1 },
    Watched { "permissions", Rule::Filesystem, -1 },
    Watched { "copy", Rule::FilesystemQualified, -1 },
    Watched { "remove", Rule::FilesystemQualified, 1 },
    Watched { "rename", Rule::FilesystemQualified, 2 },
    Watched { "last_write_time", Rule::LastWriteTime, -1 },
    Watched { "open", Rule::Open, -1 },
    Watched { "open64", Rule::Open, -1 },
    Watched { "openat", Rule::Open, -1 },
    Watched { "fopen", Rule::OpenStream, 2 },
    Watched { "freopen", Rule::OpenStream, 3 },
    Watched { "creat", Rule::Posix, 2 },
    Watched { "unlink", Rule::Posix, 1 },
    Watched { "unlinkat", Rule::Posix, 3 },
    Watched { "renameat", Rule::Posix, 4 },
    Watched { "renameat2", Rule::Posix, 5 },
    Watched { "link", Rule::Posix, 2 },
    Watched { "linkat", Rule::Posix, 5 },
    Watched { "symlink", Rule::Posix, 2 },
    Watched { "symlinkat", Rule::Posix, 3 },
    Watched { "mkdir", Rule::Posix, 2 },
    Watched { "mkdirat", Rule::Posix, 3 },
    Watched { "rmdir", Rule::Posix, 1 },
    Watched { "mkdtemp", Rule::Posix, 1 },
    Watched { "mkstemp", Rule::Posix, 1 },
    Watched { "mkstemps", Rule::Posix, 2 },
    Watched { "mkostemp", Rule::Posix, 2 },
    Watched { "mkostemps", Rule::Posix, 3 },
    Watched { "tmpfile", Rule::Posix, 0 },
    Watched { "truncate", Rule::Posix, 2 },
    Watched { "ftruncate", Rule::Posix, 2 },
    Watched { "fallocate", Rule::Posix, 4 },
    Watched { "posix_fallocate", Rule::Posix, 3 },
    Watched { "chmod", Rule::Posix, 2 },
    Watched { "fchmod", Rule::Posix, 2 },
    Watched { "fchmodat", Rule::Posix, 4 },
    Watched { "chown", Rule::Posix, 3 },
    Watched { "fchown", Rule::Posix, 3 },
    Watched { "lchown", Rule::Posix, 3 },
    Watched { "fchownat", Rule::Posix, 5 },
    Watched { "utime", Rule::Posix, 2 },
    Watched { "utimes", Rule::Posix, 2 },
    Watched { "lutimes", Rule::Posix, 2 },
    Watched { "futimes", Rule::Posix, 2 },
    Watched { "futimens", Rule::Posix, 2 },
    Watched { "utimensat", Rule::Posix, 4 },
    Watched { "setxattr", Rule::Posix, 5 },
    Watched { "lsetxattr", Rule::Posix, 5 },
    Watched { "fsetxattr", Rule::Posix, 5 },
    Watched { "removexattr", Rule::Posix, 2 },
    Watched { "lremovexattr", Rule::Posix, 2 },
    Watched { "fremovexattr", Rule::Posix, 2 },
    Watched { "mkfifo", Rule::Posix, 2 },
    Watched { "mkfifoat", Rule::Posix, 3 },
    Watched { "mknod", Rule::Posix, 3 },
    Watched { "mknodat", Rule::Posix, 4 },
    Watched { "sqlite3_open", Rule::Always, -1 },
    Watched { "sqlite3_open16", Rule::Always, -1 },
    Watched { "sqlite3_open_v2", Rule::Always, -1 },
    Watched { "cairo_surface_write_to_png", Rule::Always, -1 },
    Watched { "png_image_write_to_file", Rule::Always, -1 },
};

// Streams that may write, named anywhere as a type.
constexpr std::array kWritingStreams { "ofstream", "fstream", "wofstream", "wfstream", "basic_ofstream",
    "basic_fstream" };

constexpr std::array kWritingOpenFlags { "O_CREAT", "O_WRONLY", "O_RDWR", "O_TRUNC", "O_APPEND", "O_TMPFILE" };

// Names after which a name followed by "(" is still a call, not a declaration of a function.
constexpr std::array kKeywordsBeforeCalls { "return", "co_return", "co_await", "throw", "else", "do", "case" };

struct Finding {
    int line;
    std::string call;
};

using Tokens = std::vector<Token>;

bool isPunctuation(const Token& token, std::string_view text)
{
    return token.kind == Token::Kind::Punctuation && token.text == text;
}

// The longest call the scan reads, in tokens, so that an unclosed one costs no more than this.
constexpr size_t kLongestCall = 4096;

// The arguments of the call whose "(" is at `open`, each as its range of tokens; `end` is left at
// the closing ")".
std::vector<std::pair<size_t, size_t>> callArguments(const Tokens& tokens, size_t open, size_t& end)
{
    std::vector<std::pair<size_t, size_t>> arguments;
    int depth = 0;
    size_t start = open + 1;
    for (end = open; end < tokens.size() && end < open + kLongestCall; ++end) {
        auto& token = tokens[end];
        if (token.kind != Token::Kind::Punctuation)
            continue;
        if (token.text == "(" || token.text == "[" || token.text == "{") {
            ++depth;
        } else if (token.text == ")" || token.text == "]" || token.text == "}") {
            if (--depth == 0) {
                if (end > start)
                    arguments.emplace_back(start, end);
                return arguments;
            }
        } else if (token.text == "," && depth == 1) {
            arguments.emplace_back(start, end);
            start = end + 1;
        }
    }
    return arguments;
}

bool argumentHasName(const Tokens& tokens, std::pair<size_t, size_t> argument, std::string_view name)
{
    for (size_t at = argument.first; at < argument.second; ++at) {
        if (tokens[at].kind == Token::Kind::Name && tokens[at].text == name)
            return true;
    }
    return false;
}

// The calls in `source` that change a file or folder, in the order they come.
std::vector<Finding> callsThatChangeFiles(std::string_view source)
{
    auto scan = tokenize(source);
    auto& tokens = scan.tokens;
    // The names of std::filesystem ("fs" as the project calls it, and any other a file declares) and
    // the names of error codes, which tell last_write_time's reading form from its setting one.
    std::set<std::string_view> filesystemNames { "filesystem", "fs" };
    std::set<std::string_view> errorCodes;
    for (size_t at = 0; at + 1 < tokens.size(); ++at) {
        if (tokens[at].text == "namespace" && tokens[at + 1].kind == Token::Kind::Name && at + 2 < tokens.size()
            && isPunctuation(tokens[at + 2], "=")) {
            for (size_t next = at + 3; next < tokens.size() && !isPunctuation(tokens[next], ";"); ++next) {
                if (tokens[next].text == "filesystem")
                    filesystemNames.insert(tokens[at + 1].text);
            }
        }
        if (tokens[at].text == "error_code") {
            size_t name = at + 1;
            while (name < tokens.size() && (isPunctuation(tokens[name], "&") || tokens[name].text == "const"))
                ++name;
            if (name < tokens.size() && tokens[name].kind == Token::Kind::Name)
                errorCodes.insert(tokens[name].text);
        }
    }

    std::vector<Finding> findings;
    for (size_t at = 0; at < tokens.size(); ++at) {
        auto& token = tokens[at];
        if (token.kind != Token::Kind::Name)
            continue;
        auto before = at > 0 ? &tokens[at - 1] : nullptr;
        bool isMember = before && (isPunctuation(*before, ".") || isPunctuation(*before, "->"));
        if (!isMember && std::ranges::find(kWritingStreams, token.text) != kWritingStreams.end()) {
            findings.push_back({ token.line, std::string(token.text) });
            continue;
        }
        if (isMember || at + 1 >= tokens.size() || !isPunctuation(tokens[at + 1], "("))
            continue;
        auto watched = std::ranges::find(kWatched, token.text, &Watched::name);
        if (watched == kWatched.end())
            continue;
        // "::name" (the global one), "qualifier::name", or the name alone; alone after another name
        // or a template's ">" it is a declaration.
        enum class Qualifier { Global, Std, Filesystem, Other, None } qualifier = Qualifier::None;
        if (before && isPunctuation(*before, "::")) {
            auto* name = at > 1 && tokens[at - 2].kind == Token::Kind::Name
                    && std::ranges::find(kKeywordsBeforeCalls, tokens[at - 2].text) == kKeywordsBeforeCalls.end()
                ? &tokens[at - 2]
                : nullptr;
            if (!name)
                qualifier = Qualifier::Global;
            else if (name->text == "std")
                qualifier = Qualifier::Std;
            else if (filesystemNames.contains(name->text))
                qualifier = Qualifier::Filesystem;
            else
                qualifier = Qualifier::Other;
        } else if (before
            && ((before->kind == Token::Kind::Name
                    && std::ranges::find(kKeywordsBeforeCalls, before->text) == kKeywordsBeforeCalls.end())
                || isPunctuation(*before, ">") || isPunctuation(*before, "~"))) {
            continue;
        }
        if (qualifier == Qualifier::Other)
            continue;
        size_t end;
        auto arguments = callArguments(tokens, at + 1, end);
        int count = static_cast<int>(arguments.size());
        bool isCAlike = qualifier == Qualifier::Global
            || ((qualifier == Qualifier::Std || qualifier == Qualifier::None)
                && (watched->arguments < 0 || watched->arguments == count));
        bool changes = false;
        switch (watched->rule) {
        case Rule::Filesystem:
        case Rule::Always:
            changes = true;
            break;
        case Rule::FilesystemQualified:
            changes = qualifier == Qualifier::Filesystem || (watched->arguments >= 0 && isCAlike);
            break;
        case Rule::LastWriteTime: {
            bool isReadingWithError = count == 2 && arguments[1].second == arguments[1].first + 1
                && errorCodes.contains(tokens[arguments[1].first].text);
            changes = count >= 2 && !isReadingWithError;
            break;
        }
        case Rule::Posix:
            changes = isCAlike;
            break;
        case Rule::Open: {
            // The flags come second (third for openat); flags given by a variable may write.
            size_t flags = token.text == "openat" ? 2 : 1;
            bool isOpenLike = qualifier == Qualifier::Global || count == static_cast<int>(flags) + 1
                || count == static_cast<int>(flags) + 2;
            if (isOpenLike && arguments.size() > flags) {
                bool namesFlags = false;
                for (size_t flag = arguments[flags].first; flag < arguments[flags].second; ++flag)
                    namesFlags = namesFlags || tokens[flag].text.starts_with("O_");
                changes = !namesFlags || std::ranges::any_of(kWritingOpenFlags, [&](std::string_view flag) {
                    return argumentHasName(tokens, arguments[flags], flag);
                });
            }
            break;
        }
        case Rule::OpenStream:
            if (isCAlike && count >= 2) {
                auto mode = arguments[1];
                bool isText = mode.second == mode.first + 1 && tokens[mode.first].kind == Token::Kind::Text;
                changes = !isText || tokens[mode.first].text.find_first_of("wa+") != std::string_view::npos;
            }
            break;
        }
        if (changes)
            findings.push_back({ token.line, std::string(token.text) });
    }
    return findings;
}

std::vector<std::string> callNames(std::string_view source)
{
    std::vector<std::string> names;
    for (auto& finding : callsThatChangeFiles(source))
        names.push_back(finding.call);
    return names;
}

TEST(FileLayerSourceScan, FindsEveryFormOfACallThatChangesFiles)
{
    struct Case {
        const char* source;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        { "std::ofstream out(path);", { "ofstream" } },
        { "std::fstream both(path, std::ios::in | std::ios::out);", { "fstream" } },
        { "auto* stream = new std::basic_ofstream<char>(path);", { "basic_ofstream" } },
        { "int f = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);", { "open" } },
        { "int f = open(path, O_RDWR);", { "open" } },
        { "int f = ::openat(folder, \".\", O_TMPFILE | O_RDWR, 0600);", { "openat" } },
        { "int f = ::open(path, flags);", { "open" } },
        { "FILE* f = fopen(path, \"w\");", { "fopen" } },
        { "FILE* f = std::fopen(path, \"a+\");", { "fopen" } },
        { "FILE* f = ::fopen(path, \"r+\");", { "fopen" } },
        { "FILE* f = fopen(path, mode);", { "fopen" } },
        { "std::filesystem::remove(path);", { "remove" } },
        { "namespace fs = std::filesystem;\nvoid f() { fs::remove_all(path, error); }", { "remove_all" } },
        { "std::filesystem::rename(from, to, error);", { "rename" } },
        { "std::filesystem::copy(from, to, options, error);", { "copy" } },
        { "create_directories(path);", { "create_directories" } },
        { "if (!std::filesystem::create_directory(path, error)) return;", { "create_directory" } },
        { "std::filesystem::create_symlink(target, link);", { "create_symlink" } },
        { "std::filesystem::copy_file(from, to, error);", { "copy_file" } },
        { "std::filesystem::permissions(path, perms::owner_all);", { "permissions" } },
        { "std::filesystem::resize_file(path, 0);", { "resize_file" } },
        { "std::filesystem::last_write_time(path, time);", { "last_write_time" } },
        { "std::error_code error;\nfs::last_write_time(path, time, error);", { "last_write_time" } },
        { "::unlink(path.c_str());", { "unlink" } },
        { "if (unlinkat(folder, name, 0) != 0) return;", { "unlinkat" } },
        { "std::remove(path.c_str());", { "remove" } },
        { "return ::rename(from, to) == 0;", { "rename" } },
        { "if (!::mkdtemp(pattern.data())) return;", { "mkdtemp" } },
        { "::symlink(target, name); link(target, name);", { "symlink", "link" } },
        { "::chmod(folder.c_str(), 0700); ::ftruncate(file, 0);", { "chmod", "ftruncate" } },
        { "sqlite3_open_v2(path.c_str(), &database, flags, nullptr);", { "sqlite3_open_v2" } },
        // A character literal holding a quote starts no string, and digit separators end no number.
        { "char quote = '\"'; int n = 1'000; ::unlink(path);", { "unlink" } },
        { "auto text = R\"(\"x\")\"; ::rmdir(path);", { "rmdir" } },
    };
    for (auto& check : cases)
        EXPECT_EQ(callNames(check.source), check.calls) << check.source;
}

TEST(FileLayerSourceScan, PassesOverWhatOnlyLooksLikeSuchACall)
{
    const char* sources[] = {
        "// std::ofstream out(path); ::unlink(path);",
        "/* std::filesystem::remove_all(path);\n   ::rename(a, b); */",
        "auto text = \"std::ofstream out; ::unlink(p);\";",
        "auto text = R\"delimiter(::unlink(p); \")\" std::ofstream)delimiter\";",
        "#include <fstream>\n#include \"platform/foundation/StreamedFile.h\"",
        "std::ifstream in(path, std::ios::binary);",
        "int f = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);",
        "int f = ::openat(folder, name, O_RDONLY | O_DIRECTORY);",
        "FILE* f = fopen(path, \"rb\");",
        // Members, a class's own functions of those names, and declarations.
        "values.remove(key); list->remove(observer); file.open(path);",
        "remove(PushList, place);",
        "void remove(const Value& key);\nbool rename(int);",
        "std::optional<std::string> link() const { return text(); }",
        "auto mode = status.permissions();",
        "platform::SecretFile::remove(path); FileChanges::rename(from, to, error);",
        // The library's algorithms of the same names.
        "std::remove(items.begin(), items.end(), 3); std::copy(a, b, out); copy(a, b, out);",
        // last_write_time that reads.
        "auto time = std::filesystem::last_write_time(path);",
        "std::error_code error;\nauto time = std::filesystem::last_write_time(path, error);",
        // Names that merely contain the words.
        "removeAll(path); unlinked(path); makeFolder_mkdir(path); openFile(path, O_WRONLY); reopen(path);",
        "int ofstreams = 0; auto fstreamCount = 1;",
    };
    for (const char* source : sources)
        EXPECT_TRUE(callNames(source).empty()) << source;
}

// Where the source tree lies, which the build names whatever folder it builds in.
fs::path sourceRoot() { return NRV_SOURCE_DIR; }

struct SourceFile {
    fs::path relative;
    std::string text;
};

// The program's sources under the scanned folders (left-out files with them, marked by the caller),
// read within the bounds; a bound met fails the test.
std::vector<SourceFile> readSources()
{
    std::vector<SourceFile> files;
    for (auto folder : kScannedFolders) {
        // Links are not followed: the tree holds none that the program is built from.
        for (auto it = fs::recursive_directory_iterator(sourceRoot() / folder);
             it != fs::recursive_directory_iterator(); ++it) {
            if (it.depth() > kDeepestFolder) {
                ADD_FAILURE() << it->path() << " lies deeper than the scan goes";
                it.disable_recursion_pending();
                continue;
            }
            if (!it->is_regular_file() || it->is_symlink())
                continue;
            auto extension = it->path().extension();
            if (extension != ".cpp" && extension != ".h" && extension != ".c" && extension != ".cc")
                continue;
            if (it->file_size() > kLargestSource) {
                ADD_FAILURE() << it->path() << " is larger than the scan reads";
                continue;
            }
            if (files.size() == kMostSources) {
                ADD_FAILURE() << "more sources than the scan reads";
                return files;
            }
            std::ifstream input(it->path(), std::ios::binary);
            std::string text(static_cast<size_t>(it->file_size()), '\0');
            input.read(text.data(), static_cast<std::streamsize>(text.size()));
            text.resize(static_cast<size_t>(input.gcount()));
            files.push_back({ it->path().lexically_relative(sourceRoot()), std::move(text) });
        }
    }
    return files;
}

TEST(FileLayerSourceScan, NoCallOutsideTheFileLayerChangesAFile)
{
    auto files = readSources();
    ASSERT_FALSE(files.empty()) << "no sources under " << sourceRoot();
    std::set<std::string> leftOutHeaders;
    for (auto& file : files) {
        if (isLeftOut(file.relative) && file.relative.extension() == ".h")
            leftOutHeaders.insert(file.relative.filename().string());
    }
    std::string outside;
    size_t layerFilesSeen = 0;
    for (auto& file : files) {
        auto relative = file.relative.generic_string();
        if (isLeftOut(file.relative))
            continue;
        if (std::ranges::find(kFileLayer, relative) != kFileLayer.end()) {
            ++layerFilesSeen;
            continue;
        }
        for (auto& finding : callsThatChangeFiles(file.text))
            outside += relative + ":" + std::to_string(finding.line) + ": " + finding.call + "\n";
        for (auto& include : tokenize(file.text).includes) {
            if (leftOutHeaders.contains(include))
                outside += relative + " includes " + include + ", which the scan leaves out as a test's\n";
        }
    }
    EXPECT_EQ(layerFilesSeen, kFileLayer.size()) << "a file of the file layer's list is missing or moved";
    EXPECT_EQ(outside, "") << "These change files outside the file layer; make them through FileManager, "
                              "FileChanges or StreamedFile, which ask the home's refusal first.";
}

} // namespace
