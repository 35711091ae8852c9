// Run: build `app_benchmark` in a build without sanitizers (it builds `norvane` and the reference
// beside it) and start it with --benchmark_repetitions=10. A warm start of `norvane` on its
// embedded default against a reference process that only reads the cached places and prints their
// reports. Each side is timed on the wall clock from starting the process, on a fresh copy of a home
// whose cache one whole cold run has filled, until the first complete weather report has reached
// its standard output (a pipe). The copy is made and the process is ended outside the timing: the
// rest of `norvane`'s run is its screenshot run, which waits on the screens' own animations.
//
// The same two runs counted in instructions, whole and with each process's start-up (loading and
// linking its libraries, static initialisers: everything before `main`) taken off, since the
// reference spends most of its time starting: with valgrind installed, run
//   NRV_COUNT_INSTRUCTIONS=1 app/app_benchmark --benchmark_filter=instructionsUntilFirstReport
// Each program then runs once under callgrind (slowly), which writes what it counted before `main`
// and from `main` until the first report was made as two parts; the counters give both sides and
// their ratios.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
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

std::vector<char*> argumentVector(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Runs a program to its end with its output thrown away; answers its exit status, or -1.
int runProgram(const std::vector<std::string>& arguments)
{
    auto argv = argumentVector(arguments);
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

// A program started with its standard output on a pipe.
struct StartedProgram {
    pid_t pid { -1 };
    int output { -1 };
};

std::optional<StartedProgram> startProgram(const std::vector<std::string>& arguments)
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return std::nullopt;
    auto argv = argumentVector(arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return std::nullopt;
    }
    return StartedProgram { child, pipeEnds[0] };
}

// A report is a paragraph (ended by an empty line) whose second line holds the current conditions.
bool holdsCompleteReport(const std::string& output)
{
    for (size_t start = 0;;) {
        auto end = output.find("\n\n", start);
        if (end == std::string::npos)
            return false;
        auto firstLineEnd = output.find('\n', start);
        if (output.compare(firstLineEnd + 1, 7, "  Now: ") == 0)
            return true;
        start = end + 2;
    }
}

// Reads the program's output until it holds a whole report; false when the output ends first or
// nothing comes for a long while.
bool readUntilFirstReport(int output, int quietLimitMilliseconds = 30'000)
{
    std::string received;
    char buffer[4096];
    for (;;) {
        pollfd ready { output, POLLIN, 0 };
        int polled = poll(&ready, 1, quietLimitMilliseconds);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return false;
        auto count = read(output, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        received.append(buffer, static_cast<size_t>(count));
        if (holdsCompleteReport(received))
            return true;
    }
}

void endProgram(const StartedProgram& program)
{
    close(program.output);
    kill(program.pid, SIGKILL);
    int status = 0;
    waitpid(program.pid, &status, 0);
}

std::filesystem::path workPath()
{
    return std::filesystem::temp_directory_path() / ("nrv-warm-run-" + std::to_string(getpid()));
}

// A folder holding a home whose cache a whole cold run filled; removed when the benchmark ends.
const std::filesystem::path* workFolder()
{
    static const std::filesystem::path* folder = []() -> const std::filesystem::path* {
        auto* work = new std::filesystem::path(workPath());
        std::filesystem::remove_all(*work);
        std::filesystem::create_directories(*work);
        std::atexit([] { std::filesystem::remove_all(workPath()); });
        if (runProgram({ besideThisProgram("norvane").string(), "--home", (*work / "warm").string(), "--output",
                (*work / "cold-screenshots").string() })
            != 0)
            return nullptr;
        return work;
    }();
    return folder;
}

void timeUntilFirstReport(benchmark::State& state, const char* program, bool takesOutputFolder)
{
    auto* work = workFolder();
    if (!work) {
        state.SkipWithError("the cold run that fills the cache failed");
        return;
    }
    auto home = *work / "home";
    auto output = *work / "screenshots";
    std::vector<std::string> arguments { besideThisProgram(program).string(), "--home", home.string() };
    if (takesOutputFolder)
        arguments.insert(arguments.end(), { "--output", output.string() });
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(home);
        std::filesystem::remove_all(output);
        std::filesystem::copy(*work / "warm", home, std::filesystem::copy_options::recursive);
        state.ResumeTiming();
        auto started = startProgram(arguments);
        if (!started) {
            state.SkipWithError("the program could not be started");
            return;
        }
        bool isReported = readUntilFirstReport(started->output);
        state.PauseTiming();
        endProgram(*started);
        state.ResumeTiming();
        if (!isReported) {
            state.SkipWithError("the program printed no weather report");
            return;
        }
    }
}

// The instructions callgrind counted in one part of its output, or nothing.
std::optional<double> countedInstructions(const std::filesystem::path& part)
{
    std::ifstream file(part);
    std::string line;
    while (std::getline(file, line)) {
        for (const char* label : { "totals: ", "summary: " }) {
            if (line.rfind(label, 0) == 0)
                return std::stod(line.substr(std::string(label).size()));
        }
    }
    return std::nullopt;
}

struct CountedRun {
    double beforeMain { 0 };
    double fromMain { 0 };
    double whole() const { return beforeMain + fromMain; }
};

// Runs the program under callgrind on a fresh copy of the warm home until its first report; both
// programs make each report with the same function, and callgrind writes a part when it returns.
std::optional<CountedRun> countUntilFirstReport(const char* program, bool takesOutputFolder)
{
    auto* work = workFolder();
    if (!work)
        return std::nullopt;
    auto home = *work / "home";
    auto output = *work / "screenshots";
    auto countsFolder = *work / "counts" / program;
    std::filesystem::remove_all(countsFolder);
    std::filesystem::create_directories(countsFolder);
    auto counts = countsFolder / "callgrind.out";
    std::filesystem::remove_all(home);
    std::filesystem::remove_all(output);
    std::filesystem::copy(*work / "warm", home, std::filesystem::copy_options::recursive);
    std::vector<std::string> arguments { "valgrind", "--tool=callgrind", "--callgrind-out-file=" + counts.string(),
        "--dump-before=main", "--dump-after=NRVWeatherReport::reportForLocation*", besideThisProgram(program).string(),
        "--home", home.string() };
    if (takesOutputFolder)
        arguments.insert(arguments.end(), { "--output", output.string() });
    auto started = startProgram(arguments);
    if (!started)
        return std::nullopt;
    bool isReported = readUntilFirstReport(started->output, 600'000);
    endProgram(*started);
    auto beforeMain = countedInstructions(counts.string() + ".1");
    auto fromMain = countedInstructions(counts.string() + ".2");
    if (!isReported || !beforeMain || !fromMain)
        return std::nullopt;
    return CountedRun { *beforeMain, *fromMain };
}

void instructionsUntilFirstReport(benchmark::State& state)
{
    if (!std::getenv("NRV_COUNT_INSTRUCTIONS")) {
        state.SkipWithError("counted only with NRV_COUNT_INSTRUCTIONS set (it runs both programs under valgrind)");
        return;
    }
    for (auto _ : state) {
        auto program = countUntilFirstReport("norvane", true);
        auto reference = countUntilFirstReport("nrv_report_reference", false);
        if (!program || !reference) {
            state.SkipWithError("a program could not be counted until its first report (is valgrind installed?)");
            return;
        }
        state.counters["norvane_M"] = program->whole() / 1e6;
        state.counters["reference_M"] = reference->whole() / 1e6;
        state.counters["whole_ratio"] = program->whole() / reference->whole();
        state.counters["norvane_before_main_M"] = program->beforeMain / 1e6;
        state.counters["reference_before_main_M"] = reference->beforeMain / 1e6;
        state.counters["norvane_from_main_M"] = program->fromMain / 1e6;
        state.counters["reference_from_main_M"] = reference->fromMain / 1e6;
        state.counters["from_main_ratio"] = program->fromMain / reference->fromMain;
    }
}
BENCHMARK(instructionsUntilFirstReport)->Iterations(1)->Unit(benchmark::kSecond);

void warmRunUntilFirstReport(benchmark::State& state) { timeUntilFirstReport(state, "norvane", true); }
BENCHMARK(warmRunUntilFirstReport)->UseRealTime()->Unit(benchmark::kMillisecond);

void reportFromCacheOnly(benchmark::State& state) { timeUntilFirstReport(state, "nrv_report_reference", false); }
BENCHMARK(reportFromCacheOnly)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
