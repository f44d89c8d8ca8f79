// A host process whose whole life is one use of the CLAP module, ended the
// way the named host ends it; the tests run it and look at how it exits.
//
//   static-module   the module is a static object made on first use, as a
//                   plug-in cache is; its destructor (deinit, unload) runs
//                   among the exit handlers, after the module's own statics
//                   made since have gone
//   never-deinit    the module stays loaded and initialised: exit without
//                   deinit or unload, as many hosts quit
//   deinit-unload   deinit and unload before main returns
//
// With "timers" the host drives JUCE's message loop through timer support;
// without, the module's own message thread runs it. Exits 0 when every step
// worked, 2 when one failed.

#include "ClapHost.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace kelvane::testing;

namespace
{
    const ClapModule& staticModule()
    {
        static const ClapModule module;
        return module;
    }

    // Made, activated, given a few blocks and destroyed again.
    bool useOnce (const ClapModule& module, ClapTestHost& host)
    {
        if (module.factory == nullptr)
            return false;

        const auto* plugin = module.factory->create_plugin (module.factory, host.get(), "com.Ovaltrix.Kelvane");

        if (plugin == nullptr || ! plugin->init (plugin))
            return false;

        if (! plugin->activate (plugin, 48000.0, 1, 512))
            return false;

        StereoBlock block (256);
        InputEvents events;
        OutputEvents sent;
        bool processed = plugin->start_processing (plugin);

        for (int i = 0; i < 4 && processed; ++i)
        {
            processed = block.run (plugin, events, sent) != CLAP_PROCESS_ERROR;
            host.tickTimers (plugin);
        }

        plugin->stop_processing (plugin);
        plugin->deactivate (plugin);
        plugin->destroy (plugin);
        return processed;
    }
}

int main (int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool timers = argc > 2 && std::strcmp (argv[2], "timers") == 0;

    HostOffers offers;
    offers.timers = offers.descriptors = timers;
    ClapTestHost host (offers);

    if (mode == "static-module")
        return useOnce (staticModule(), host) ? 0 : 2;

    if (mode == "never-deinit")
        return useOnce (*new ClapModule(), host) ? 0 : 2;

    if (mode == "deinit-unload")
    {
        ClapModule module;
        const bool used = useOnce (module, host);
        module.unload();
        return used ? 0 : 2;
    }

    std::fprintf (stderr, "usage: %s static-module|never-deinit|deinit-unload [timers]\n", argv[0]);
    return 2;
}
