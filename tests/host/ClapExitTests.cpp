// How a host process that used the CLAP module ends: whichever way the host
// lets go of the module (a static module object whose destructor calls
// deinit among the exit handlers, no deinit at all, or deinit and unload
// before returning), the process exits normally with its own status.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ostream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace
{
    struct Ending
    {
        const char* mode;
        bool hostTimers;
    };

    void PrintTo (const Ending& ending, std::ostream* out)
    {
        *out << ending.mode << (ending.hostTimers ? ", host timers" : ", own message thread");
    }

    std::string describe (int status)
    {
        if (WIFEXITED (status))
            return "exit status " + std::to_string (WEXITSTATUS (status));

        if (WIFSIGNALED (status))
            return std::string ("signal ") + strsignal (WTERMSIG (status));

        return "wait status " + std::to_string (status);
    }

    // The exit host's wait status, or -1 when it could not be started.
    int runExitHost (const Ending& ending)
    {
        std::string program = KELVANE_CLAP_EXIT_HOST, mode = ending.mode, timers = ending.hostTimers ? "timers" : "own-thread";
        char* arguments[] = { program.data(), mode.data(), timers.data(), nullptr };
        pid_t child = 0;

        if (posix_spawn (&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0)
            return -1;

        int status = 0;

        while (waitpid (child, &status, 0) < 0)
            if (errno != EINTR)
                return -1;

        return status;
    }

    class ClapHostExit : public ::testing::TestWithParam<Ending> {};
}

TEST_P (ClapHostExit, TheProcessExitsNormally)
{
    const auto status = runExitHost (GetParam());
    ASSERT_NE (status, -1) << "the exit host did not start";
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << describe (status);
}

INSTANTIATE_TEST_SUITE_P (Endings, ClapHostExit,
    ::testing::Values (Ending { "static-module", false },
                       Ending { "static-module", true },
                       Ending { "never-deinit", false },
                       Ending { "never-deinit", true },
                       Ending { "deinit-unload", false },
                       Ending { "deinit-unload", true }),
    [] (const auto& info)
    {
        std::string name = info.param.mode;

        for (auto& c : name)
            if (c == '-')
                c = '_';

        return name + (info.param.hostTimers ? "_HostTimers" : "_OwnMessageThread");
    });
