// Running build/bin/wpg as a user does, for the tool's tests: a command
// line through the shell, its exit status, stdout and stderr.
#ifndef WPG_TEST_TOOL_RUN_H
#define WPG_TEST_TOOL_RUN_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/wpg_builder.h"

extern char** environ;

namespace wpgtooltest {

inline std::string toolPath() {
    const char* binary = std::getenv("WPG_BINARY_DIR");
    return std::string(binary ? binary : "build") + "/bin/wpg";
}

// What the tests of output targets write: a blue polyline, WPG2.
inline wpgtest::Bytes bluePolylinePicture() {
    wpgtest::ByteWriter points;
    points.u16(0x8000).u16(3).i16(0).i16(0).i16(1200).i16(600).i16(2400).i16(0);
    return wpgtest::Wpg2Builder()
        .startWpg()
        .formSettings()
        .penForeColor(0, 0, 255)
        .record(0x15, points.bytes)
        .endWpg()
        .finish();
}

inline bool isWpg2File(const wpgtest::Bytes& b) { return b.size() > 26 && b[0] == 0xFF && b[1] == 'W' && b[10] == 2; }

// The folder's names without the files runWpg keeps its output in.
inline std::vector<std::string> namesBesideOutput(const wpgtest::TempDir& dir) {
    std::vector<std::string> names;
    for (const std::string& n : wpgtest::namesIn(dir.path()))
        if (n != ".stdout" && n != ".stderr") names.push_back(n);
    return names;
}

inline std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ToolResult {
    int status = -1;
    std::string out;
    std::string err;
};

// `arguments` are pasted into a shell command line: quote file names.
inline ToolResult runWpg(const wpgtest::TempDir& dir, const std::string& arguments) {
    const std::string out = dir.file(".stdout"), err = dir.file(".stderr");
    const std::string command = quoted(toolPath()) + " " + arguments + " >" + quoted(out) + " 2>" + quoted(err);
    ToolResult r;
    const int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

struct MeasuredRun {
    int status = -1;
    long peakKb = -1;
    long pageFaults = -1; // minor and major
    double cpuSeconds = -1; // user and system, every thread
    std::string err;
};

// Where the tool's standard input comes from: the file `input` opened, or
// copied into a pipe by a process of its own.
enum class MeasuredInput { None, File, Pipe };

// The tool with these arguments, its output thrown away, its errors kept,
// and what the child itself used, from wait4.
inline MeasuredRun runMeasured(const wpgtest::TempDir& dir, const std::vector<std::string>& arguments,
                               MeasuredInput from = MeasuredInput::None, const std::string& input = "") {
    const std::string errPath = dir.file("stderr.txt");
    const pid_t pid = fork();
    if (pid == 0) {
        if (from == MeasuredInput::File) {
            const int source = open(input.c_str(), O_RDONLY);
            if (source < 0 || dup2(source, 0) < 0) _exit(127);
        } else if (from == MeasuredInput::Pipe) {
            int ends[2];
            if (pipe(ends) != 0) _exit(127);
            if (fork() == 0) {
                close(ends[0]);
                const int source = open(input.c_str(), O_RDONLY);
                char chunk[1 << 16];
                ssize_t n;
                while (source >= 0 && (n = read(source, chunk, sizeof chunk)) > 0)
                    if (write(ends[1], chunk, static_cast<size_t>(n)) != n) break;
                _exit(0);
            }
            close(ends[1]);
            if (dup2(ends[0], 0) < 0) _exit(127);
        }
        // Under AddressSanitizer freed blocks wait in a quarantine (256 MB by
        // default) before they are reused, which would count as the tool's
        // peak; a small one keeps the measure the tool's own.
        std::string asan = "quarantine_size_mb=4";
        if (const char* given = getenv("ASAN_OPTIONS")) asan = std::string(given) + ":" + asan;
        setenv("ASAN_OPTIONS", asan.c_str(), 1);
        const int null = open("/dev/null", O_WRONLY);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(null, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        const std::string tool = toolPath();
        argv.push_back(const_cast<char*>(tool.c_str()));
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(tool.c_str(), argv.data());
        _exit(127);
    }
    MeasuredRun run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
        run.peakKb = usage.ru_maxrss;
        run.pageFaults = usage.ru_minflt + usage.ru_majflt;
        run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    }
    run.err = slurp(errPath);
    return run;
}

// Starts the tool with `arguments` under the kernel's test hook that stops
// the process (SIGSTOP) with its complete temporary on disk, just before the
// rename; answers its pid once it has stopped, or -1.
inline pid_t startStoppedBeforeRename(const std::vector<std::string>& arguments) {
    const std::string tool = toolPath();
    std::vector<std::string> args = {tool};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"WPG_TEST_STOP_BEFORE_RENAME=1"};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, tool.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, WUNTRACED) != child || !WIFSTOPPED(status)) return -1;
    return child;
}

// Sends `signal` to a stopped child, lets it go on, and answers the signal
// that ended it (0 when it exited instead).
inline int interruptStopped(pid_t child, int signal) {
    int status = 0;
    if (kill(child, signal) != 0 || kill(child, SIGCONT) != 0 || waitpid(child, &status, 0) != child) return 0;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

} // namespace wpgtooltest

#endif
