// Runs a program as a process in a folder, with its output captured.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Helpers that give a test its own folder, fill it with files and run a program there to its end.
// run_in() merges the environment, redirects the three standard streams, waits for the child and
// reads its output back from files. Those files lie beside the folder, not in it, so the program
// sees only what the test put there.
extern char** environ;

struct run_result {
    int status;  // exit status, or -1 when killed by a signal
    std::string out, err;
};

// Reads in binary, so line ends and zero bytes arrive unchanged; a file that cannot be opened
// gives an empty string.
inline std::string slurp(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Runs `program` in `dir` with the environment plus `env` ("NAME=value").
inline run_result run_in(const std::string& program, const std::filesystem::path& dir,
                         std::vector<std::string> env = {})
{
    namespace fs = std::filesystem;
    fs::path out = dir.parent_path() / (dir.filename().string() + ".out");
    fs::path err = dir.parent_path() / (dir.filename().string() + ".err");
    for (char** e = environ; *e; e++) {
        std::string v = *e;
        bool replaced = false;
        // The comparison includes the equals sign, so LANG does not also replace LANGUAGE.
        for (const std::string& mine : env)
            replaced |= v.substr(0, v.find('=') + 1) == mine.substr(0, mine.find('=') + 1);
        if (!replaced)
            env.push_back(v);
    }
    // Pointers are taken only once env has its final size, since a later push_back could move the
    // strings.
    std::vector<char*> envp;
    for (std::string& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in order, so relative output paths are opened before the folder changes.
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    // Made absolute here because the child looks the program up after changing folder.
    std::string prog = fs::absolute(program).string();
    char* argv[] = {prog.data(), nullptr};
    pid_t pid;
    // The status stays -1 if the program could not be started either.
    run_result r{-1, {}, {}};
    if (posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv, envp.data()) == 0) {
        int st = 0;
        waitpid(pid, &st, 0);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    posix_spawn_file_actions_destroy(&fa);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

// The locales of the messages' two languages. zh_CN.UTF-8 need not be
// installed: the language goes by the name, the encoding too.
inline const std::vector<std::string> ZH = {"LC_ALL=zh_CN.UTF-8"};
inline const std::vector<std::string> EN = {"LC_ALL=en_US.UTF-8"};

// The settings of a real GBK locale: the tests' own (tests/CMakeLists.txt).
inline std::vector<std::string> gbk_locale()
{
    return {"LOCPATH=" TAKEAWAY_TEST_LOCALES, "LC_ALL=zh_CN.GBK"};
}

// A fresh empty folder for one test.
inline std::filesystem::path scratch(const std::string& name)
{
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's folders.
    fs::path p = fs::temp_directory_path() / ("takeaway-test-" + std::to_string(getpid())) / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// The temporary stream is closed at the end of the statement, so a program started next sees the
// whole file.
inline void write_file(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}
