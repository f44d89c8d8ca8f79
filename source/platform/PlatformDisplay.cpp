/*
 * On Linux and BSD, loads Xlib at run time, opens a display connection and interns a fixed list of
 * window-manager atoms so that they exist before JUCE uses them. The connection and the library
 * stay open until destruction, which closes the display before unloading the library. On other
 * platforms both the constructor and the destructor do nothing.
 */
#include "PlatformDisplay.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
#endif

namespace tavric::platform
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
    // Xlib as JUCE loads it, at run time: the modules do not link it.
    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using Sync = int (*) (void*, int);
    using CloseDisplay = int (*) (void*);

    // The atoms JUCE's windows use without checking that they exist.
    const char* const windowManagerAtoms[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                               "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                               "_NET_WM_STATE_HIDDEN" };
}

WindowManagerAtoms::WindowManagerAtoms()
{
    // Without DISPLAY there is no server to create the atoms on.
    if (! juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
        return;

    library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (library == nullptr)
        return;

    const auto open = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
    const auto intern = reinterpret_cast<InternAtom> (dlsym (library, "XInternAtom"));
    const auto sync = reinterpret_cast<Sync> (dlsym (library, "XSync"));

    // Passing nullptr makes XOpenDisplay use DISPLAY; each failed lookup leaves display null, so
    // the destructor only unloads the library.
    if (open == nullptr || intern == nullptr || sync == nullptr || (display = open (nullptr)) == nullptr)
        return;

    // A zero third argument asks the server to create any atom that does not exist yet.
    for (auto* name : windowManagerAtoms)
        intern (display, name, 0);

    // Waits until the server has handled every request, so the atoms exist once the constructor
    // returns.
    sync (display, 0);
}

WindowManagerAtoms::~WindowManagerAtoms()
{
    // The library is still loaded here, so XCloseDisplay can be looked up before dlclose.
    if (display != nullptr)
        if (const auto close = reinterpret_cast<CloseDisplay> (dlsym (library, "XCloseDisplay")))
            close (display);

    if (library != nullptr)
        dlclose (library);
}
#else
WindowManagerAtoms::WindowManagerAtoms() = default;
WindowManagerAtoms::~WindowManagerAtoms() = default;
#endif
}
