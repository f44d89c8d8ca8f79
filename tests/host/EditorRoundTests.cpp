// The modules' editor opened and closed many times on a virtual X display, as
// hosts do: the VST3 module through JUCE's hosting and through a raw host
// that embeds the view in an X11 window of its own, and the CLAP module
// through our CLAP host. With GUI acceleration off and on.

#include "ClapHost.h"
#include "EditorRounds.h"
#include "JuceHostedPlugin.h"
#include "Vst3Instance.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <cstdlib>
#include <malloc.h>
#include <poll.h>

namespace juce
{
    // JUCE's own dispatch step, as its message loop calls it.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace editor_round_tests
{
    using namespace kelvane::testing;
    using namespace kelvane::testing::editorrounds;

    // Like a real host's toolkit, ours reports X errors rather than ending the
    // process; the editor's windows may be gone by the time we ask about them.
    int ignoreXError (Display*, XErrorEvent*) { return 0; }

    // A connection of the test's own to the display, to ask the X server
    // what windows there are.
    class XServer
    {
    public:
        XServer()
        {
            XSetErrorHandler (ignoreXError);
            display = XOpenDisplay (nullptr);
            // On a busy machine a new client has now and then been refused;
            // it tries again for up to two seconds.
            for (int attempt = 0; attempt < 20 && display == nullptr; ++attempt)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
                display = XOpenDisplay (nullptr);
            }
        }

        ~XServer()
        {
            if (display != nullptr)
                XCloseDisplay (display);
        }

        XServer (const XServer&) = delete;
        XServer& operator= (const XServer&) = delete;

        bool hasGlx() const
        {
            int opcode = 0, event = 0, error = 0;
            return display != nullptr && XQueryExtension (display, "GLX", &opcode, &event, &error);
        }

        std::vector<Window> children (Window window) const
        {
            Window root = 0, parent = 0, *list = nullptr;
            unsigned int count = 0;
            std::vector<Window> result;

            if (XQueryTree (display, window, &root, &parent, &list, &count) != 0 && list != nullptr)
            {
                result.assign (list, list + count);
                XFree (list);
            }

            return result;
        }

        int descendants (Window window) const
        {
            XSync (display, False);
            int count = 0;

            for (auto child : children (window))
                count += 1 + descendants (child);

            return count;
        }

        // The size of the editor's window: the one window at that depth below
        // the host's window; -1 when there is not exactly one.
        std::pair<int, int> embeddedSize (Window window, int depth = 1) const
        {
            XSync (display, False);
            std::vector<Window> level { window };

            for (int i = 0; i < depth; ++i)
            {
                std::vector<Window> below;

                for (auto w : level)
                    for (auto child : children (w))
                        below.push_back (child);

                level = below;
            }

            XWindowAttributes attributes {};

            if (level.size() != 1 || XGetWindowAttributes (display, level[0], &attributes) == 0)
                return { -1, -1 };

            return { attributes.width, attributes.height };
        }

        // A plain top-level window standing in for the host's plug-in window.
        Window createHostWindow() const
        {
            const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 900, 700, 0, 0, 0);
            XMapWindow (display, window);
            XSync (display, False);
            return window;
        }

        void resize (Window window, int width, int height) const
        {
            XResizeWindow (display, window, (unsigned int) width, (unsigned int) height);
            XSync (display, False);
        }

        Display* display = nullptr;

    };

    void sleepBriefly() { std::this_thread::sleep_for (std::chrono::milliseconds (2)); }

    //==============================================================================
    // The CLAP module in our CLAP host, which drives JUCE's loop through its
    // timer and the descriptors the module hands it, as real hosts do.
    class ClapEditorHost final : public EditorHost
    {
    public:
        ClapEditorHost() : instance (module, host)
        {
            if (instance.plugin != nullptr)
            {
                gui = instance.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
                descriptors = instance.extension<clap_plugin_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT);
            }

            if (x.display != nullptr)
                parent = x.createHostWindow();
        }

        ~ClapEditorHost() override
        {
            if (x.display != nullptr)
                XDestroyWindow (x.display, parent);
        }

        ::testing::AssertionResult open() override
        {
            if (gui == nullptr || parent == 0)
                return ::testing::AssertionFailure() << (parent == 0 ? "cannot open the display" : "no gui extension");

            if (! gui->create (instance.plugin, CLAP_WINDOW_API_X11, false))
                return ::testing::AssertionFailure() << "create refused";

            uint32_t width = 0, height = 0;

            if (! gui->get_size (instance.plugin, &width, &height))
                return ::testing::AssertionFailure() << "no size";

            size = { (int) width, (int) height };
            x.resize (parent, size.first, size.second);

            clap_window_t window { CLAP_WINDOW_API_X11, {} };
            window.x11 = parent;

            if (! gui->set_parent (instance.plugin, &window) || ! gui->show (instance.plugin))
                return ::testing::AssertionFailure() << "set_parent or show refused";

            return ::testing::AssertionSuccess();
        }

        void close() override
        {
            gui->hide (instance.plugin);
            gui->destroy (instance.plugin);
        }

        void pump() override
        {
            host.tickTimers (instance.plugin);

            if (descriptors != nullptr)
            {
                for (auto fd : std::vector<int> (host.descriptors.begin(), host.descriptors.end()))
                {
                    pollfd ready { fd, POLLIN, 0 };

                    if (poll (&ready, 1, 0) > 0)
                        descriptors->on_fd (instance.plugin, fd, CLAP_POSIX_FD_READ);
                }
            }

            sleepBriefly();
        }

        std::pair<int, int> editorSize() const override { return size; }
        int windowsInside() override                    { return x.descendants (parent); }
        std::pair<int, int> embeddedSize() override     { return x.embeddedSize (parent); }

        bool calledOffMainThread() const { return host.mainThreadCallsOffMainThread.load() != 0; }

    private:
        XServer x;
        ClapModule module;
        ClapTestHost host;
        ClapInstance instance;
        const clap_plugin_gui_t* gui = nullptr;
        const clap_plugin_posix_fd_support_t* descriptors = nullptr;
        Window parent = 0;
        std::pair<int, int> size;
    };

    //==============================================================================
    // A host's frame for the view with the run loop the SDK asks Linux hosts
    // to offer: the module's JUCE then runs on the host's main thread.
    class HostFrame final : public IPlugFrame, public Linux::IRunLoop
    {
    public:
        tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
        {
            if (view == nullptr || newSize == nullptr)
                return kInvalidArgument;

            return view->onSize (newSize);
        }

        tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
        {
            if (handler == nullptr)
                return kInvalidArgument;

            handlers.push_back ({ handler, fd });
            return kResultTrue;
        }

        tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
        {
            handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (const auto& h) { return h.first == handler; }),
                            handlers.end());
            return kResultTrue;
        }

        tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
        {
            if (handler == nullptr || milliseconds == 0)
                return kInvalidArgument;

            timers.push_back ({ handler, std::chrono::milliseconds (milliseconds), std::chrono::steady_clock::now() });
            return kResultTrue;
        }

        tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
        {
            timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (const auto& t) { return t.handler == handler; }),
                          timers.end());
            return kResultTrue;
        }

        // One turn of the main loop: descriptors that are ready, timers that are due.
        void run()
        {
            for (const auto& [handler, fd] : std::vector<std::pair<Linux::IEventHandler*, int>> (handlers))
            {
                pollfd ready { fd, POLLIN, 0 };

                if (poll (&ready, 1, 0) > 0 && isRegistered (handler))
                    handler->onFDIsSet (fd);
            }

            const auto now = std::chrono::steady_clock::now();

            for (size_t i = 0; i < timers.size(); ++i)
            {
                if (now - timers[i].last >= timers[i].period)
                {
                    timers[i].last = now;
                    timers[i].handler->onTimer();
                }
            }
        }

        bool isRegistered (Linux::IEventHandler* handler) const
        {
            return std::any_of (handlers.begin(), handlers.end(), [handler] (const auto& h) { return h.first == handler; });
        }

        bool idle() const { return handlers.empty() && timers.empty(); }

        tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
        {
            if (sameUid (iid, IPlugFrame_iid) || sameUid (iid, FUnknown_iid))
            {
                *obj = static_cast<IPlugFrame*> (this);
                return kResultOk;
            }

            if (sameUid (iid, Linux::IRunLoop_iid))
            {
                *obj = static_cast<Linux::IRunLoop*> (this);
                return kResultOk;
            }

            *obj = nullptr;
            return kNoInterface;
        }

        // The frame outlives every view the test makes.
        uint32 PLUGIN_API addRef() override  { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

    private:
        struct Timer
        {
            Linux::ITimerHandler* handler;
            std::chrono::milliseconds period;
            std::chrono::steady_clock::time_point last;
        };

        std::vector<std::pair<Linux::IEventHandler*, int>> handlers;
        std::vector<Timer> timers;
    };

    // The VST3 module through the SDK's interfaces alone: a view attached to
    // an X11 window of the host's and removed again.
    class RawVst3EditorHost final : public EditorHost
    {
    public:
        RawVst3EditorHost() : module (KELVANE_VST3_BINARY), instance (module)
        {
            if (x.display != nullptr)
                parent = x.createHostWindow();
        }

        ~RawVst3EditorHost() override
        {
            if (x.display != nullptr)
                XDestroyWindow (x.display, parent);
        }

        ::testing::AssertionResult open() override
        {
            if (parent == 0)
                return ::testing::AssertionFailure() << "cannot open the display " << (std::getenv ("DISPLAY") ? std::getenv ("DISPLAY") : "(none)");

            if (! instance.isReady())
                return ::testing::AssertionFailure() << "the module did not load: " << (module.error.empty() ? "its instance did not initialise" : module.error);

            view = instance.createEditor();

            if (! view)
                return ::testing::AssertionFailure() << "createView gave no view";

            if (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
                return ::testing::AssertionFailure() << "no X11 embedding";

            view->setFrame (&frame);
            ViewRect rect;

            if (view->getSize (&rect) != kResultOk)
                return ::testing::AssertionFailure() << "getSize failed";

            size = { rect.getWidth(), rect.getHeight() };
            x.resize (parent, size.first, size.second);

            if (view->attached (reinterpret_cast<void*> (parent), kPlatformTypeX11EmbedWindowID) != kResultOk)
                return ::testing::AssertionFailure() << "attached failed";

            return ::testing::AssertionSuccess();
        }

        void close() override
        {
            EXPECT_EQ (view->removed(), kResultOk);
            view->setFrame (nullptr);
            view.reset();
            EXPECT_TRUE (frame.idle()) << "the module keeps handlers on the host's run loop after the view is gone";
        }

        void pump() override
        {
            frame.run();
            sleepBriefly();
        }

        std::pair<int, int> editorSize() const override { return size; }
        int windowsInside() override                    { return x.descendants (parent); }
        std::pair<int, int> embeddedSize() override     { return x.embeddedSize (parent); }

    private:
        XServer x;
        Vst3Module module;
        Vst3Instance instance;
        HostFrame frame;
        Ref<IPlugView> view;
        Window parent = 0;
        std::pair<int, int> size;
    };

    //==============================================================================
    // The VST3 module as a JUCE-based DAW sees it: JUCE's hosting creates the
    // editor, which the host puts into a window of its own on the desktop.
    class JuceHostedEditorHost final : public EditorHost
    {
    public:
        JuceHostedEditorHost() : instance (loadVst3())
        {
            window.setOpaque (true);
            window.setSize (900, 700);
            window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            window.setVisible (true);
        }

        ~JuceHostedEditorHost() override
        {
            editor.reset();
            window.removeFromDesktop();
        }

        ::testing::AssertionResult open() override
        {
            if (x.display == nullptr)
                return ::testing::AssertionFailure() << "cannot open the display " << (std::getenv ("DISPLAY") ? std::getenv ("DISPLAY") : "(none)");

            if (instance == nullptr)
                return ::testing::AssertionFailure() << "JUCE's hosting did not load the module";

            editor.reset (instance->createEditorIfNeeded());

            if (editor == nullptr)
                return ::testing::AssertionFailure() << "no editor";

            size = { editor->getWidth(), editor->getHeight() };
            window.setSize (size.first, size.second);
            window.addAndMakeVisible (*editor);
            return ::testing::AssertionSuccess();
        }

        void close() override
        {
            window.removeChildComponent (editor.get());
            editor.reset();
        }

        void pump() override
        {
            while (juce::dispatchNextMessageOnSystemQueue (true))
            {
            }

            sleepBriefly();
        }

        std::pair<int, int> editorSize() const override { return size; }
        int windowsInside() override                    { return x.descendants (parentWindow()); }

        // Hidden, the host's window does not repaint where the editor was.
        void showWindow (bool shouldShow)               { window.setVisible (shouldShow); }

        // JUCE's hosting embeds the editor's window in one of its own (with
        // a focus proxy beside it).
        std::pair<int, int> embeddedSize() override     { return x.embeddedSize (parentWindow(), 2); }

    private:
        Window parentWindow() const { return (Window) reinterpret_cast<uintptr_t> (window.getWindowHandle()); }

        XServer x;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::Component window;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::pair<int, int> size;
    };

    //==============================================================================
    enum class Host { juceVst3, rawVst3, clap };

    struct Case
    {
        Host host;
        bool accelerated;
    };

    std::string caseName (const ::testing::TestParamInfo<Case>& info)
    {
        static const char* const names[] = { "Vst3ThroughJuceHosting", "Vst3ThroughRawHost", "ClapThroughOurHost" };
        return std::string (names[(int) info.param.host]) + (info.param.accelerated ? "Accelerated" : "");
    }

    std::unique_ptr<EditorHost> makeHost (Host host)
    {
        switch (host)
        {
            case Host::juceVst3: return std::make_unique<JuceHostedEditorHost>();
            case Host::rawVst3:  return std::make_unique<RawVst3EditorHost>();
            case Host::clap:     return std::make_unique<ClapEditorHost>();
        }

        return nullptr;
    }

    class EditorRounds : public ::testing::TestWithParam<Case> {};

    // The editor opens at its stored size, embeds in the host's window and
    // leaves it, 100 times; each round leaves no window, and the threads that
    // ran before; memory stays flat.
    TEST_P (EditorRounds, OpenAndCloseLeaveNothingBehind)
    {
        const auto [which, accelerated] = GetParam();

        if (accelerated && ! XServer().hasGlx())
            GTEST_SKIP() << "the virtual X display offers no GLX, so GUI acceleration cannot be tried";

        if (accelerated && ! acceleratedRoundsAskedFor())
            GTEST_SKIP() << acceleratedRoundsSkipped();

        // Mesa's software renderer otherwise starts worker threads (one set a
        // core) and a shader cache thread with the first context, and keeps
        // them as long as the module's display connection: without them,
        // every thread the first open leaves is the editor's or JUCE's.
        setenv ("LP_NUM_THREADS", "0", 1);
        setenv ("MESA_SHADER_CACHE_DISABLE", "true", 1);

        // Threads that come and go with each editor (OpenGL's renderer among
        // them) would each take a malloc arena of their own, whose leftovers
        // move the resident size by megabytes; one arena keeps it to what is
        // really held.
        mallopt (M_ARENA_MAX, 1);

        // Before the module loads: the maker-wide switch, and a stored scale
        // other than the design size.
        writeMakerSettings (accelerated);
        writeStoredScale ("1.25");

        RoundsOptions options;
        options.rounds = roundCount (100);
        std::pair<int, int> firstSize;

        {
            auto host = makeHost (which);
            runRounds (*host, options);
            firstSize = host->editorSize();

            if (auto* clap = dynamic_cast<ClapEditorHost*> (host.get()))
                EXPECT_FALSE (clap->calledOffMainThread());
        }

        // The size the editor stored as it closed is the size a new instance opens at.
        if (! HasFailure())
        {
            auto host = makeHost (which);
            ASSERT_TRUE (host->open());
            EXPECT_EQ (host->editorSize(), firstSize);
            EXPECT_TRUE (settle (*host, [&] { return host->embeddedSize() == firstSize; }));
            host->close();
            EXPECT_TRUE (settle (*host, [&] { return host->windowsInside() == 0; }));
        }
    }

    INSTANTIATE_TEST_SUITE_P (Hosts, EditorRounds,
                              ::testing::Values (Case { Host::juceVst3, false }, Case { Host::rawVst3, false }, Case { Host::clap, false },
                                                 Case { Host::juceVst3, true }, Case { Host::rawVst3, true }, Case { Host::clap, true }),
                              caseName);
}

namespace editor_round_tests
{
    // KELVANE_MANY_EDITORS sets another count of editors and
    // KELVANE_MANY_EDITOR_CYCLES another count of cycles (at least three).
    int countFromEnvironment (const char* name, int fallback, int least)
    {
        if (const char* text = std::getenv (name))
            if (const int count = std::atoi (text); count > 0)
                return std::max (count, least);

        return fallback;
    }

    // The host's loop for many windows at once: with 64 editors painting, new
    // messages come as fast as they are taken, so each turn takes a bounded few.
    void turnLoop()
    {
        for (int i = 0; i < 64 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }

        sleepBriefly();
    }

    bool turnLoopUntil (const std::function<bool()>& condition, int milliseconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

        while (! condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;

            turnLoop();
        }

        return true;
    }

    // A session with many tracks: 64 instances of the VST3 module in one host
    // through JUCE's hosting, each showing its editor in a window of the
    // host's, all opened, then all closed, three times. While they show, the
    // process runs no thread per editor; once they are closed, no thread an
    // editor started runs on; and what the editors took is given back, so the
    // resident memory after the last cycle is that after the first (within 5 %).
    TEST (ManyEditorsInOneHost, OpenedAndClosedTogetherTheyLeaveNoThreadAndGiveTheirMemoryBack)
    {
        writeMakerSettings (false);

        const int editors = countFromEnvironment ("KELVANE_MANY_EDITORS", 64, 2);
        const int cycles = countFromEnvironment ("KELVANE_MANY_EDITOR_CYCLES", 3, 3);

        std::vector<std::unique_ptr<JuceHostedEditorHost>> hosts;

        for (int i = 0; i < editors; ++i)
            hosts.push_back (std::make_unique<JuceHostedEditorHost>());

        const auto allHosts = [&hosts] (auto&& condition)
        {
            return std::all_of (hosts.begin(), hosts.end(), [&] (const auto& host) { return condition (*host); });
        };

        // What the instances start and the host's loop had queued, before any editor.
        turnLoopUntil ([] { return false; }, 300);

        const auto threadsBefore = threadNames();
        std::vector<size_t> resident;

        for (int cycle = 1; cycle <= cycles; ++cycle)
        {
            SCOPED_TRACE ("cycle " + std::to_string (cycle));
            const auto start = std::chrono::steady_clock::now();

            for (auto& host : hosts)
            {
                host->showWindow (true);
                ASSERT_TRUE (host->open());
            }

            EXPECT_TRUE (turnLoopUntil ([&] { return allHosts ([] (auto& host) { return host.embeddedSize() == host.editorSize(); }); },
                                        60000))
                << "not every editor shows in its host's window";

            // Long enough for the windows' timers to run.
            turnLoopUntil ([] { return false; }, 200);

            const auto threadsOpen = threadNames();
            EXPECT_LE (threadsOpen.size(), threadsBefore.size() + 1)
                << editors << " editors open run " << threadsOpen.size() << " threads, " << threadsBefore.size()
                << " ran before; more: " << beyond (threadsOpen, threadsBefore);

            // As a host closes its plug-in windows: the window goes, then the editor.
            for (auto& host : hosts)
            {
                host->showWindow (false);
                host->close();
            }

            EXPECT_TRUE (turnLoopUntil ([&] { return allHosts ([] (auto& host) { return host.windowsInside() == 0; }); }, 60000))
                << "windows are left in the host's windows";

            // Joined threads leave the task list in their own time.
            const auto onlyThoseBefore = [&]
            {
                const auto now = threadNames();
                return std::includes (threadsBefore.begin(), threadsBefore.end(), now.begin(), now.end());
            };

            turnLoopUntil (onlyThoseBefore, 5000);
            const auto threadsAfter = threadNames();
            EXPECT_LE (threadsAfter.size(), threadsBefore.size() + 1);
            EXPECT_TRUE (onlyThoseBefore()) << "threads the editors started still run: " << beyond (threadsAfter, threadsBefore);

            // The host's windows painted into buffers of their own, which JUCE
            // lets go 3 s after their last use.
            turnLoopUntil ([] { return false; }, 3500);
            resident.push_back (residentBytes());
            std::printf ("cycle %d: %d editors opened and closed in %.1f s; %d threads (%d before the first open, %d while open); "
                         "resident memory %.1f MB\n",
                         cycle, editors, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(),
                         (int) threadsAfter.size(), (int) threadsBefore.size(), (int) threadsOpen.size(),
                         (double) resident.back() / 1048576.0);
            std::fflush (stdout);

            if (HasFatalFailure())
                return;
        }

        // Allocator and font caches settle in the first cycle; pictures kept
        // for every editor that was open would show here by far more.
        EXPECT_LE ((double) resident.back(), (double) resident.front() * 1.05)
            << "resident memory grew from " << resident.front() / 1048576 << " MB after the first cycle to "
            << resident.back() / 1048576 << " MB after the last";
    }
}
