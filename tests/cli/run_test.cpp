// zelta-cli run on the simulated keyboard: it sleeps while nothing happens
// and ends cleanly on each stop signal, saving the current map.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/cli/cli_runner.h"

namespace zelta::testing {
namespace {

// zelta-cli run in a process of its own, its standard error in a pipe.
class RunProcess {
  public:
    explicit RunProcess(const std::string& ini) {
        int err[2];
        if (pipe(err) != 0) return;
        std::string program = CliPath();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // dies with the test
            dup2(err[1], 2);
            close(err[0]);
            close(err[1]);
            execl(program.c_str(), program.c_str(), "run", "--keyboard", "sim", "--ini",
                  ini.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(err[1]);
        err_fd_ = err[0];
    }
    ~RunProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (err_fd_ >= 0) close(err_fd_);
    }

    pid_t pid() const { return pid_; }

    // Reads standard error until it holds text (or ends); returns what came.
    std::string WaitForStderr(const std::string& text) {
        char buffer[256];
        while (errors_.find(text) == std::string::npos) {
            ssize_t n = read(err_fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            errors_.append(buffer, static_cast<std::size_t>(n));
        }
        return errors_;
    }

    // The exit code once the process has ended by itself, -1 when it has not
    // within a minute (it is then killed) or ended by a signal.
    int Wait() {
        for (int i = 0; i < 6000; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(10000);
        }
        return -1;
    }

  private:
    pid_t pid_ = -1;
    int err_fd_ = -1;
    std::string errors_;
};

// Times the threads of a process have gone to sleep and woken up again.
long VoluntarySwitches(pid_t pid) {
    long total = 0;
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) return -1;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream status(tasks + "/" + entry->d_name + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                total += std::atol(line.c_str() + 24);
        }
    }
    closedir(dir);
    return total;
}

// "02" reads as map 2 and is written back as " 2".
constexpr char kConfig[] = "[MAPS]\nMain=\nOther=\n[Other]\n30_N=a\n[ZELTA]\nSelected=02\n";

TEST(Run, SleepsWhileNothingHappens) {
    ScratchFolder folder;
    std::string ini = folder / "zelta.ini";
    WriteFile(ini, kConfig);
    RunProcess run(ini);
    ASSERT_NE(run.WaitForStderr("translating").find("translating"), std::string::npos);
    long before = VoluntarySwitches(run.pid());
    ASSERT_GE(before, 0);
    sleep(1);
    // Waiting in a loop with a pause would wake many times a second.
    EXPECT_LE(VoluntarySwitches(run.pid()) - before, 2);
}

TEST(Run, EveryStopSignalEndsItAndSavesTheMap) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ScratchFolder folder;
        std::string ini = folder / "zelta.ini";
        WriteFile(ini, kConfig);
        RunProcess run(ini);
        ASSERT_NE(run.WaitForStderr("translating").find("map \"Other\""), std::string::npos)
            << signal;
        kill(run.pid(), signal);
        EXPECT_EQ(run.Wait(), 0) << signal;
        // Written again by the library as it ends: the number in a field of two.
        EXPECT_NE(ReadFile(ini).find("Selected= 2\n"), std::string::npos) << signal << "\n"
                                                                          << ReadFile(ini);
    }
}

}  // namespace
}  // namespace zelta::testing
