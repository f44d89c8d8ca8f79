#include "TestDisplay.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(__linux__)
 #include <fcntl.h>
 #include <poll.h>
 #include <signal.h>
 #include <sys/prctl.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace kelvane::testing
{
bool& programNeedsDisplay()
{
    static bool needs = false;
    return needs;
}

namespace
{
    std::string& displayName()
    {
        static std::string name;
        return name;
    }
}

const std::string& privateDisplayName()
{
    return displayName();
}

#if defined(__linux__)
namespace
{
    pid_t serverPid = -1;

    void stopServer()
    {
        if (serverPid > 0)
        {
            kill (serverPid, SIGTERM);
            waitpid (serverPid, nullptr, 0);
            serverPid = -1;
        }
    }

    // Starts Xvfb on the display number; true once it accepts clients. It
    // tells us through -displayfd, so nothing waits on a guessed delay.
    bool startServer (int number)
    {
        int fds[2];

        if (pipe2 (fds, O_CLOEXEC) != 0)
            return false;

        const pid_t parent = getpid();
        const pid_t pid = fork();

        if (pid < 0)
        {
            close (fds[0]);
            close (fds[1]);
            return false;
        }

        if (pid == 0)
        {
            // The server goes with the test process, even when that crashes.
            prctl (PR_SET_PDEATHSIG, SIGTERM);

            if (getppid() != parent)
                _exit (1);

            const int ready = dup (fds[1]); // without close-on-exec
            const int quiet = open ("/dev/null", O_WRONLY);

            if (quiet >= 0)
            {
                dup2 (quiet, STDOUT_FILENO);
                dup2 (quiet, STDERR_FILENO);
            }

            const std::string display = ":" + std::to_string (number);
            const std::string readyText = std::to_string (ready);
            execl (KELVANE_XVFB, "Xvfb", display.c_str(), "-displayfd", readyText.c_str(), "-nolisten", "tcp",
                   "-screen", "0", "1280x1024x24", "-nocursor", static_cast<char*> (nullptr));
            _exit (127);
        }

        close (fds[1]);

        std::string answer;
        pollfd waiting { fds[0], POLLIN, 0 };

        // Generous: a loaded machine starts servers slowly. A server that
        // cannot take the number exits, and the pipe closes.
        while (answer.find ('\n') == std::string::npos && poll (&waiting, 1, 60000) > 0)
        {
            char buffer[32];
            const auto got = read (fds[0], buffer, sizeof (buffer));

            if (got <= 0)
                break;

            answer.append (buffer, (size_t) got);
        }

        close (fds[0]);

        if (answer.find ('\n') == std::string::npos)
        {
            kill (pid, SIGTERM);
            waitpid (pid, nullptr, 0);
            return false;
        }

        serverPid = pid;
        displayName() = ":" + std::to_string (number);
        return true;
    }
}

void settleDisplay()
{
    if (! programNeedsDisplay())
    {
        setenv ("DISPLAY", headlessDisplayName, 1);
        return;
    }

    // Far from the numbers desktops and xvfb-run take, and spread by process
    // so that programs running at once rarely try the same one.
    const int first = 300 + (int) (getpid() % 4000);

    for (int attempt = 0; attempt < 64; ++attempt)
    {
        if (startServer (first + attempt * 37))
        {
            setenv ("DISPLAY", displayName().c_str(), 1);
            std::atexit (stopServer);
            return;
        }
    }

    std::fprintf (stderr, "Could not start a virtual X display (%s)\n", KELVANE_XVFB);
    std::exit (1);
}
#else
void settleDisplay() {}
#endif
}
