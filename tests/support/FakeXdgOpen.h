#pragma once

// A fake xdg-open first on PATH for the length of one call: it writes each
// argument it gets on a line of its own, so a test sees how the folder was
// handed over (one argument, never through a shell).

#include "TestFiles.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <sys/stat.h>

namespace kelvane::testing
{
    class FakeXdgOpen
    {
    public:
        explicit FakeXdgOpen (const juce::File& folder)
            : bin (folder.getChildFile ("fake-bin")), record (folder.getChildFile ("arguments.txt"))
        {
            const auto script = bin.getChildFile ("xdg-open");
            writeBytes (script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '"
                                    + record.getFullPathName().toStdString() + "'; done\n");
            installed = ::chmod (script.getFullPathName().toRawUTF8(), 0755) == 0;
        }

        bool isInstalled() const noexcept   { return installed; }

        // Runs the call with the fake first on PATH.
        template <typename Call>
        void run (Call&& call) const
        {
            const juce::String oldPath (std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "");
            ::setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
            call();
            ::setenv ("PATH", oldPath.toRawUTF8(), 1);
        }

        // The arguments the fake got, once it ran (it runs as a process of its own).
        juce::StringArray waitForArguments() const
        {
            for (int i = 0; i < 1000 && ! record.existsAsFile(); ++i)
                juce::Thread::sleep (10);

            juce::Thread::sleep (50);
            juce::StringArray lines;
            lines.addLines (record.loadFileAsString());
            lines.removeEmptyStrings();
            return lines;
        }

    private:
        juce::File bin, record;
        bool installed = false;
    };
}
