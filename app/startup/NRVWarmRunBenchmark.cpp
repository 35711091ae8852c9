// Run: build `app_benchmark` in a build without sanitizers (it builds `norvane` and the reference
// beside it) and start it with --benchmark_repetitions=10. A whole warm run of `norvane` on its
// embedded default, as a process on a home whose cache one cold run has just filled, against a
// reference process that only reads the cached places and prints their reports. Both are timed on
// the wall clock, from start to exit.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::filesystem::path besideThisProgram(const char* name)
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

// Runs a program with its output thrown away; answers its exit status, or -1.
int runProgram(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::filesystem::path warmHomePath()
{
    return std::filesystem::temp_directory_path() / ("nrv-warm-run-" + std::to_string(getpid()));
}

// A home folder whose cache a cold run filled; removed when the benchmark program ends.
const std::filesystem::path* warmHome()
{
    static const std::filesystem::path* home = []() -> const std::filesystem::path* {
        auto* folder = new std::filesystem::path(warmHomePath());
        std::filesystem::remove_all(*folder);
        std::atexit([] { std::filesystem::remove_all(warmHomePath()); });
        if (runProgram({ besideThisProgram("norvane").string(), "--home", folder->string() }) != 0)
            return nullptr;
        return folder;
    }();
    return home;
}

void timeProgram(benchmark::State& state, const char* program)
{
    auto* home = warmHome();
    if (!home) {
        state.SkipWithError("the cold run that fills the cache failed");
        return;
    }
    std::vector<std::string> arguments { besideThisProgram(program).string(), "--home", home->string() };
    for (auto _ : state) {
        if (runProgram(arguments) != 0) {
            state.SkipWithError("the program failed");
            return;
        }
    }
}

void warmRun(benchmark::State& state) { timeProgram(state, "norvane"); }
BENCHMARK(warmRun)->UseRealTime()->Unit(benchmark::kMillisecond);

void reportFromCacheOnly(benchmark::State& state) { timeProgram(state, "nrv_report_reference"); }
BENCHMARK(reportFromCacheOnly)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
