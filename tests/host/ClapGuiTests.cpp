// The CLAP module's editor embedded in a window of the host's, on a virtual X display.

#include "ClapHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

using namespace kelvane::testing;

namespace
{
    // Like any real host's toolkit, ours reports X errors instead of ending the
    // process (Xlib's default). JUCE sets properties on the embedded window
    // whose atoms a display without a window manager may lack.
    int ignoreXError (Display*, XErrorEvent*) { return 0; }

    // A plain top-level window standing in for the host's plug-in window.
    struct HostWindow
    {
        HostWindow()
        {
            XSetErrorHandler (ignoreXError);
            display = XOpenDisplay (nullptr);

            if (display != nullptr)
            {
                window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 900, 700, 0, 0, 0);
                XMapWindow (display, window);
                XSync (display, False);
            }
        }

        ~HostWindow()
        {
            if (display != nullptr)
            {
                XDestroyWindow (display, window);
                XCloseDisplay (display);
            }
        }

        unsigned int numChildren() const
        {
            XSync (display, False);
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;

            if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
                return 0;

            if (children != nullptr)
                XFree (children);

            return count;
        }

        Display* display = nullptr;
        Window window = 0;
    };

    // Lets the plug-in's message loop run: the host's timer, or JUCE's own thread.
    template <typename Condition>
    bool settle (ClapTestHost& host, const clap_plugin_t* plugin, Condition&& condition)
    {
        for (int attempt = 0; attempt < 500; ++attempt)
        {
            host.tickTimers (plugin);

            if (condition())
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        return false;
    }
}

TEST (ClapGui, TheEditorEmbedsInTheHostsX11WindowAndLeavesIt)
{
    ClapModule module;

    // A host that drives JUCE's loop, and one that leaves it to JUCE's own thread.
    for (auto offers : { HostOffers {}, HostOffers::none() })
    {
        offers.gui = true;
        ClapTestHost host (offers);
        ClapInstance instance (module, host);
        HostWindow parent;
        ASSERT_NE (parent.display, nullptr) << "needs an X display";

        const auto* gui = instance.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        ASSERT_NE (gui, nullptr);

        EXPECT_TRUE (gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_X11, false));
        EXPECT_FALSE (gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_X11, true));
        EXPECT_FALSE (gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_WIN32, false));
        EXPECT_FALSE (gui->is_api_supported (instance.plugin, nullptr, false));

        const char* api = nullptr;
        bool floating = true;
        ASSERT_TRUE (gui->get_preferred_api (instance.plugin, &api, &floating));
        EXPECT_STREQ (api, CLAP_WINDOW_API_X11);
        EXPECT_FALSE (floating);

        uint32_t width = 0, height = 0;
        EXPECT_FALSE (gui->get_size (instance.plugin, &width, &height)) << "no editor yet";

        ASSERT_TRUE (gui->create (instance.plugin, CLAP_WINDOW_API_X11, false));
        EXPECT_FALSE (gui->create (instance.plugin, CLAP_WINDOW_API_X11, false)) << "one editor at a time";

        ASSERT_TRUE (gui->get_size (instance.plugin, &width, &height));
        EXPECT_GT (width, 0u);
        EXPECT_GT (height, 0u);

        // Sizes a host asks for stay within what the editor takes.
        uint32_t w = 0xffffffffu, h = 0xffffffffu;

        if (gui->can_resize (instance.plugin))
        {
            ASSERT_TRUE (gui->adjust_size (instance.plugin, &w, &h));
            EXPECT_LE (w, (uint32_t) std::numeric_limits<int>::max());
            EXPECT_LE (h, (uint32_t) std::numeric_limits<int>::max());
            // The editor keeps its 960/530 aspect.
            w = 500;
            h = 400;
            ASSERT_TRUE (gui->adjust_size (instance.plugin, &w, &h));
            EXPECT_EQ (w, 500u);
            EXPECT_EQ (h, 276u);
            ASSERT_TRUE (gui->set_size (instance.plugin, 500, 400));
            ASSERT_TRUE (gui->get_size (instance.plugin, &w, &h));
            EXPECT_EQ (w, 500u);
            EXPECT_EQ (h, 276u);
        }

        clap_window_t wrongApi { CLAP_WINDOW_API_WIN32, {} };
        wrongApi.uptr = parent.window;
        EXPECT_FALSE (gui->set_parent (instance.plugin, &wrongApi));
        EXPECT_FALSE (gui->set_parent (instance.plugin, nullptr));

        clap_window_t window { CLAP_WINDOW_API_X11, {} };
        window.x11 = parent.window;
        ASSERT_TRUE (gui->set_parent (instance.plugin, &window));
        EXPECT_TRUE (gui->show (instance.plugin));
        EXPECT_TRUE (settle (host, instance.plugin, [&] { return parent.numChildren() == 1; }))
            << "the editor's window sits inside the host's";

        EXPECT_TRUE (gui->hide (instance.plugin));
        gui->destroy (instance.plugin);
        EXPECT_TRUE (settle (host, instance.plugin, [&] { return parent.numChildren() == 0; }))
            << "and is gone once the editor is";

        EXPECT_FALSE (gui->get_size (instance.plugin, &width, &height));
        EXPECT_EQ (host.mainThreadCallsOffMainThread.load(), 0);
    }
}

// Whatever a host proposes, adjust_size answers the size set_size then gives,
// and its answer is its own answer; embedded or not yet.
TEST (ClapGui, SetSizeEndsWhereAdjustSizeSaid)
{
    ClapModule module;
    ClapTestHost host;
    ClapInstance instance (module, host);
    HostWindow parent;
    ASSERT_NE (parent.display, nullptr);

    const auto* gui = instance.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    ASSERT_TRUE (gui->create (instance.plugin, CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE (gui->can_resize (instance.plugin));

    constexpr auto huge = std::numeric_limits<uint32_t>::max();
    const struct { uint32_t width, height; } proposals[] = {
        { 960, 530 }, { 1200, 662 }, { 1920, 600 }, { 600, 1920 }, { 961, 530 }, { 960, 531 },
        { 481, 266 }, { 1001, 1001 }, { 100, 50 }, { 0, 0 }, { 4000, 3000 }, { huge, 600 }, { huge, huge }
    };

    const auto check = [&] (const char* when)
    {
        for (const auto& p : proposals)
        {
            uint32_t w = p.width, h = p.height;
            ASSERT_TRUE (gui->adjust_size (instance.plugin, &w, &h)) << when;
            EXPECT_LE (w, (uint32_t) std::numeric_limits<int>::max());
            EXPECT_LE (h, (uint32_t) std::numeric_limits<int>::max());

            uint32_t again = w, againH = h;
            ASSERT_TRUE (gui->adjust_size (instance.plugin, &again, &againH));
            EXPECT_EQ (again, w) << when << ": " << p.width << " x " << p.height;
            EXPECT_EQ (againH, h) << when << ": " << p.width << " x " << p.height;

            // A window of a billion pixels a side is the host's own folly.
            if (w > 8192 || h > 8192)
                continue;

            ASSERT_TRUE (gui->set_size (instance.plugin, p.width, p.height)) << when;
            uint32_t width = 0, height = 0;
            ASSERT_TRUE (gui->get_size (instance.plugin, &width, &height));
            EXPECT_EQ (width, w) << when << ": " << p.width << " x " << p.height;
            EXPECT_EQ (height, h) << when << ": " << p.width << " x " << p.height;
        }
    };

    check ("before set_parent");

    clap_window_t window { CLAP_WINDOW_API_X11, {} };
    window.x11 = parent.window;
    ASSERT_TRUE (gui->set_parent (instance.plugin, &window));
    ASSERT_TRUE (gui->show (instance.plugin));
    ASSERT_TRUE (settle (host, instance.plugin, [&] { return parent.numChildren() == 1; }));
    check ("embedded");

    gui->destroy (instance.plugin);
}

// The hints give the ratio the editor keeps, 960 x 530, at every size it
// takes: a size on that ratio rounded to whole pixels (500 x 276, say) is a
// little off it, and a host that kept the current size's ratio would drift
// with every resize.
TEST (ClapGui, ResizeHintsGiveTheDesignRatioAtEverySize)
{
    ClapModule module;
    ClapTestHost host;
    ClapInstance instance (module, host);
    HostWindow parent;
    ASSERT_NE (parent.display, nullptr);

    const auto* gui = instance.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    ASSERT_TRUE (gui->create (instance.plugin, CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE (gui->can_resize (instance.plugin));

    clap_window_t window { CLAP_WINDOW_API_X11, {} };
    window.x11 = parent.window;
    ASSERT_TRUE (gui->set_parent (instance.plugin, &window));
    ASSERT_TRUE (gui->show (instance.plugin));

    // Proposals whose answers lie on the ratio, a pixel off it, or at a limit.
    const struct { uint32_t width, height; } sizes[] = {
        { 960, 530 }, { 500, 400 }, { 961, 530 }, { 1200, 662 }, { 481, 266 }, { 100, 50 }, { 1919, 1060 }, { 4000, 3000 }
    };

    for (const auto& size : sizes)
    {
        ASSERT_TRUE (gui->set_size (instance.plugin, size.width, size.height));
        uint32_t width = 0, height = 0;
        ASSERT_TRUE (gui->get_size (instance.plugin, &width, &height));

        clap_gui_resize_hints_t hints {};
        ASSERT_TRUE (gui->get_resize_hints (instance.plugin, &hints)) << width << " x " << height;
        EXPECT_TRUE (hints.can_resize_horizontally);
        EXPECT_TRUE (hints.can_resize_vertically);
        EXPECT_TRUE (hints.preserve_aspect_ratio);
        ASSERT_GT (hints.aspect_ratio_height, 0u);
        EXPECT_EQ ((uint64_t) hints.aspect_ratio_width * 530u, (uint64_t) hints.aspect_ratio_height * 960u)
            << "at " << width << " x " << height << " the hints give " << hints.aspect_ratio_width << " : "
            << hints.aspect_ratio_height;
    }

    gui->destroy (instance.plugin);
}

TEST (ClapGui, DestroyingThePluginWithItsEditorOpenClosesTheEditor)
{
    ClapModule module;
    ClapTestHost host;
    HostWindow parent;
    ASSERT_NE (parent.display, nullptr);

    {
        ClapInstance instance (module, host);
        const auto* gui = instance.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        ASSERT_TRUE (gui->create (instance.plugin, CLAP_WINDOW_API_X11, false));
        clap_window_t window { CLAP_WINDOW_API_X11, {} };
        window.x11 = parent.window;
        ASSERT_TRUE (gui->set_parent (instance.plugin, &window));
        ASSERT_TRUE (settle (host, instance.plugin, [&] { return parent.numChildren() == 1; }));
    }

    EXPECT_EQ (parent.numChildren(), 0u);
    EXPECT_TRUE (host.timers.empty());
    EXPECT_TRUE (host.descriptors.empty());
}

namespace
{
    int mapState (Display* display, Window window)
    {
        XSync (display, False);
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, window, &attributes) != 0 ? attributes.map_state : -1;
    }

    Window onlyChild (Display* display, Window window)
    {
        Window root = 0, parent = 0, *children = nullptr, child = 0;
        unsigned int count = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
        {
            if (count == 1)
                child = children[0];

            XFree (children);
        }

        return child;
    }
}

// The host hides and shows the editor: its window follows at once, not when
// JUCE's loop next runs (a host that drives the loop may not tick for a while).
TEST (ClapGui, HideAndShowReachTheDisplayAtOnce)
{
    ClapModule module;
    ClapTestHost host;
    ClapInstance instance (module, host);
    HostWindow parent;
    ASSERT_NE (parent.display, nullptr);

    const auto* gui = instance.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_TRUE (gui->create (instance.plugin, CLAP_WINDOW_API_X11, false));
    clap_window_t window { CLAP_WINDOW_API_X11, {} };
    window.x11 = parent.window;
    ASSERT_TRUE (gui->set_parent (instance.plugin, &window));
    ASSERT_TRUE (gui->show (instance.plugin));
    ASSERT_TRUE (settle (host, instance.plugin, [&]
    {
        const auto child = onlyChild (parent.display, parent.window);
        return child != 0 && mapState (parent.display, child) == IsViewable;
    }));

    const auto editorWindow = onlyChild (parent.display, parent.window);

    // The host's timer does not tick meanwhile: the requests must already be
    // on their way. The X server takes them from JUCE's connection in its own
    // time, so the test allows it a moment.
    const auto reaches = [&] (int state)
    {
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            if (mapState (parent.display, editorWindow) == state)
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        return false;
    };

    for (int round = 0; round < 5; ++round)
    {
        ASSERT_TRUE (gui->hide (instance.plugin));
        EXPECT_TRUE (reaches (IsUnmapped)) << round;

        ASSERT_TRUE (gui->show (instance.plugin));
        EXPECT_TRUE (reaches (IsViewable)) << round;
    }

    gui->destroy (instance.plugin);
}

namespace
{
    // The whole life of an editor under Xlib's default error handler; the
    // exit code says how far it got.
    [[noreturn]] void openEditorWithXlibsDefaultErrorHandler()
    {
        XSetErrorHandler (nullptr);
        Display* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            std::_Exit (3);

        const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 900, 700, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);

        {
            ClapModule module;
            ClapTestHost host;
            ClapInstance instance (module, host);
            const auto* gui = instance.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);

            if (gui == nullptr || ! gui->create (instance.plugin, CLAP_WINDOW_API_X11, false))
                std::_Exit (4);

            clap_window_t window { CLAP_WINDOW_API_X11, {} };
            window.x11 = parent;

            if (! gui->set_parent (instance.plugin, &window) || ! gui->show (instance.plugin))
                std::_Exit (5);

            for (int tick = 0; tick < 50; ++tick)
            {
                host.tickTimers (instance.plugin);
                XSync (display, False);
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }

            gui->hide (instance.plugin);
            gui->destroy (instance.plugin);
            XSync (display, False);
        }

        XDestroyWindow (display, parent);
        XCloseDisplay (display);
        std::exit (0);
    }
}

// A host that installs no X error handler keeps Xlib's default one, which
// ends the process on any error. On a display without a window manager the
// editor must still open, show, hide and close.
TEST (ClapGui, ADisplayWithoutAWindowManagerDoesNotEndTheHost)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (openEditorWithXlibsDefaultErrorHandler(), ::testing::ExitedWithCode (0), "");
}
