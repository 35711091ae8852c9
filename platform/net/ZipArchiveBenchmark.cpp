// What extracting a zip archive costs, against the library reading the same entries and the plain
// file calls writing them, with none of extraction's checks, staging or file layer.
// - ExtractEntries/N: N small files; ExtractDepth/D: one file D folders deep.
// - PlainEntries/N and PlainDepth/D: the baseline on the same archive, in the same run.
// Each tenfold of N, or of D, should cost about ten times as much in both, and the ratio of ours to
// the baseline stay about the same.
//
// Run: build the benchmark program in a tree without sanitizers (`cmake -S . -B build-rel -G Ninja
// -DCMAKE_BUILD_TYPE=Release -DNRV_TESTS=OFF -DNRV_BENCHMARKS=ON`, then `cmake --build build-rel
// --target platform_net_benchmark`) and start it. TMPDIR names where the archives are unpacked.
#include "platform/net/ZipArchive.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <unzip.h>
#include <vector>
#include <zip.h>

namespace {

namespace fs = std::filesystem;

struct Entry {
    std::string name;
    std::string content;
};

// A folder of this process for the archives and what comes out of them, removed at the end.
class Workspace {
public:
    explicit Workspace(const std::string& label)
        : m_root(fs::temp_directory_path() / ("nrv-zip-benchmark-" + std::to_string(::getpid()) + "-" + label))
    {
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }
    ~Workspace()
    {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    const fs::path& root() const { return m_root; }

private:
    fs::path m_root;
};

bool writeArchive(const fs::path& path, const std::vector<Entry>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool isWritten = true;
    for (auto& entry : entries) {
        zip_fileinfo info {};
        isWritten = isWritten
            && zipOpenNewFileInZip64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                   Z_DEFAULT_COMPRESSION, 0)
                == ZIP_OK
            && zipWriteInFileInZip(zip, entry.content.data(), static_cast<unsigned>(entry.content.size())) == ZIP_OK
            && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && isWritten;
}

// The library's reading of every entry, written where its name says by the plain file calls. The
// folder is made first, as extraction makes it, since the library's making of folders refuses a path
// of more than a thousand missing ones.
bool plainExtract(const fs::path& archive, const fs::path& folder)
{
    fs::create_directories(folder);
    unzFile zip = unzOpen64(archive.c_str());
    if (!zip)
        return false;
    std::vector<char> buffer(64 * 1024);
    bool isRead = true;
    for (int status = unzGoToFirstFile(zip); isRead && status == UNZ_OK; status = unzGoToNextFile(zip)) {
        unz_file_info64 info {};
        char name[4096];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK)
            return unzClose(zip), false;
        std::string entryName(name);
        auto target = folder / entryName;
        fs::create_directories(entryName.ends_with('/') ? target : target.parent_path());
        if (entryName.ends_with('/'))
            continue;
        if (unzOpenCurrentFile(zip) != UNZ_OK)
            return unzClose(zip), false;
        std::ofstream output(target, std::ios::binary | std::ios::trunc);
        int count;
        while ((count = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
            output.write(buffer.data(), count);
        isRead = count == 0 && unzCloseCurrentFile(zip) == UNZ_OK && output.flush();
    }
    unzClose(zip);
    return isRead;
}

template <typename Extract>
void extract(benchmark::State& state, const std::string& label, const std::vector<Entry>& entries, Extract&& run)
{
    Workspace workspace(label + "-" + std::to_string(state.range(0)));
    auto archive = workspace.root() / "archive.zip";
    if (!writeArchive(archive, entries)) {
        state.SkipWithError("the archive cannot be written");
        return;
    }
    auto folder = workspace.root() / "out";
    for (auto _ : state) {
        if (!run(archive, folder)) {
            state.SkipWithError("the archive was not extracted");
            break;
        }
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(entries.size()));
}

bool ours(const fs::path& archive, const fs::path& folder)
{
    return !platform::ZipArchive::extractAllToFolder(archive, folder);
}

std::vector<Entry> smallFiles(int64_t count)
{
    std::vector<Entry> entries;
    for (int64_t index = 0; index < count; ++index)
        entries.push_back({ "file-" + std::to_string(index) + ".txt", "entry " + std::to_string(index) });
    return entries;
}

std::vector<Entry> oneDeepFile(int64_t depth)
{
    std::string name;
    for (int64_t level = 0; level < depth; ++level)
        name += "d/";
    return { { name + "file.txt", "deep" } };
}

void ExtractEntries(benchmark::State& state) { extract(state, "entries", smallFiles(state.range(0)), ours); }
BENCHMARK(ExtractEntries)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void PlainEntries(benchmark::State& state)
{
    extract(state, "plain-entries", smallFiles(state.range(0)), plainExtract);
}
BENCHMARK(PlainEntries)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void ExtractDepth(benchmark::State& state) { extract(state, "depth", oneDeepFile(state.range(0)), ours); }
BENCHMARK(ExtractDepth)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void PlainDepth(benchmark::State& state) { extract(state, "plain-depth", oneDeepFile(state.range(0)), plainExtract); }
BENCHMARK(PlainDepth)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
