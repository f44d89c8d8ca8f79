// Writes what the Linux modules make of the fixed piece and the states they
// save, for the Windows modules' tests to compare with:
//   kelvane_reference_render FOLDER

#include "FreshHome.h"
#include "HostRender.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace kelvane::testing;

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }

    const std::string folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories (folder, error);

    // The modules' processors read and write the maker's files below a home
    // of this run's own, with notifications off.
    freshHome();
    writeNotificationsOffSettings();

    const auto vst3 = render::renderVst3 (KELVANE_VST3_BINARY);
    const auto clap = render::renderClap (KELVANE_CLAP_BINARY);

    for (const auto* output : { &vst3, &clap })
    {
        if (! output->error.empty())
        {
            std::fprintf (stderr, "%s\n", output->error.c_str());
            return 1;
        }
    }

    const auto vst3State = render::vst3StateWithValues (KELVANE_VST3_BINARY);
    const auto clapState = render::clapStateWithValues (KELVANE_CLAP_BINARY);

    if (vst3State.empty() || clapState.empty())
    {
        std::fprintf (stderr, "a module saved no state\n");
        return 1;
    }

    if (! render::writeItems (folder + "/vst3.f32", vst3.samples) || ! render::writeItems (folder + "/clap.f32", clap.samples)
        || ! render::writeItems (folder + "/vst3-state.bin", vst3State) || ! render::writeItems (folder + "/clap-state.bin", clapState))
    {
        std::fprintf (stderr, "cannot write into %s\n", folder.c_str());
        return 1;
    }

    return 0;
}
