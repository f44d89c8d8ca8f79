// The Windows modules' editor opened and closed many times in a host's window
// under Wine, as a Windows host does: the VST3 module through the SDK's
// interfaces and the CLAP module through our CLAP host, with GUI acceleration
// off and on.

#include "ClapHost.h"
#include "EditorRounds.h"
#include "HostWindow.h"
#include "Vst3Instance.h"

#include <gtest/gtest.h>

namespace windows_editor_round_tests
{
    using namespace kelvane::testing;
    using namespace kelvane::testing::editorrounds;

    // Under Wine a round takes about twice as long as on Linux and the four
    // cases share one process: 50 rounds, memory compared over 45 of them.
    constexpr int windowsRounds = 50;
    // The first five rounds only warm up; if roundCount gives fewer rounds, the test clamps this
    // value to the round count.
    constexpr int windowsFirstMeasuredRound = 5;

    // Whether this Wine (and the X display below it) gives OpenGL contexts.
    bool openGlWorks()
    {
        // The window exists only to lend a device context to the probe, and it is destroyed when
        // the function returns.
        HostWindow window;
        auto* dc = GetDC (window.handle);

        // The probe asks for a double-buffered RGBA format with 24 colour bits that can draw to a
        // window and support OpenGL.
        PIXELFORMATDESCRIPTOR format {};
        format.nSize = sizeof (format);
        format.nVersion = 1;
        format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        format.iPixelType = PFD_TYPE_RGBA;
        format.cColorBits = 24;

        bool works = false;
        // ChoosePixelFormat returns 0 when nothing matches, and SetPixelFormat can still refuse a
        // chosen format; either case leaves works false.
        const int chosen = ChoosePixelFormat (dc, &format);

        if (chosen != 0 && SetPixelFormat (dc, chosen, &format))
        {
            if (auto* context = wglCreateContext (dc))
            {
                // A context counts as working only if it can also be made current, because
                // creating it is not enough.
                works = wglMakeCurrent (dc, context) != FALSE;
                // Releasing the current context before deleting it leaves no context bound on this
                // thread after the probe.
                wglMakeCurrent (nullptr, nullptr);
                wglDeleteContext (context);
            }
        }

        // The device context goes back to the window it came from, before that window is
        // destroyed.
        ReleaseDC (window.handle, dc);
        return works;
    }

    //==============================================================================
    class Vst3EditorHost final : public EditorHost
    {
    public:
        // Members are built in declaration order, so the module exists before the instance that is
        // built from it, and they are torn down in reverse: view, window, instance, module.
        Vst3EditorHost() : module (KELVANE_VST3_BINARY), instance (module) {}

        ::testing::AssertionResult open() override
        {
            // A module that failed to load makes open report a failure with module.error rather
            // than go on.
            if (! instance.isReady() || window.handle == nullptr)
                return ::testing::AssertionFailure() << "the module did not load (" << module.error << ") or no host window";

            view = instance.createEditor();

            if (! view)
                return ::testing::AssertionFailure() << "createView gave no view";

            ViewRect rect;

            if (view->getSize (&rect) != kResultOk)
                return ::testing::AssertionFailure() << "getSize failed";

            // The size from getSize is kept so editorSize can report what the view asked for, and
            // the client area is fitted to it before attaching.
            size = { rect.getWidth(), rect.getHeight() };
            window.fitClientArea (size.first, size.second);

            if (view->attached (window.handle, kPlatformTypeHWND) != kResultOk)
                return ::testing::AssertionFailure() << "attached failed";

            return ::testing::AssertionSuccess();
        }

        void close() override
        {
            // close dereferences view, so it may only follow an open that succeeded.
            EXPECT_EQ (view->removed(), kResultOk);
            // Dropping the reference after removed releases the view before the next round creates
            // another.
            view.reset();
        }

        void pump() override                            { window.pump(); }
        std::pair<int, int> editorSize() const override { return size; }
        int windowsInside() override                    { return window.windowsInside(); }
        std::pair<int, int> embeddedSize() override     { return window.embeddedSize(); }

    private:
        Vst3Module module;
        Vst3Instance instance;
        HostWindow window;
        Ref<IPlugView> view;
        std::pair<int, int> size;
    };

    class ClapEditorHost final : public EditorHost
    {
    public:
        // host is declared before instance, so it is built first and can be handed to the
        // instance.
        ClapEditorHost() : module (KELVANE_CLAP_BINARY), instance (module, host)
        {
            // If the plugin was not created, gui stays null and open reports the failure.
            if (instance.plugin != nullptr)
                gui = instance.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        }

        ::testing::AssertionResult open() override
        {
            if (gui == nullptr || window.handle == nullptr)
                return ::testing::AssertionFailure() << "no gui extension or no host window";

            // The false argument asks for an embedded editor, not a floating one.
            if (! gui->create (instance.plugin, CLAP_WINDOW_API_WIN32, false))
                return ::testing::AssertionFailure() << "create refused";

            uint32_t width = 0, height = 0;

            if (! gui->get_size (instance.plugin, &width, &height))
                return ::testing::AssertionFailure() << "no size";

            size = { (int) width, (int) height };
            window.fitClientArea (size.first, size.second);

            clap_window_t parent {};
            parent.api = CLAP_WINDOW_API_WIN32;
            parent.win32 = window.handle;

            // Because || short-circuits, show is not called when set_parent refuses.
            if (! gui->set_parent (instance.plugin, &parent) || ! gui->show (instance.plugin))
                return ::testing::AssertionFailure() << "set_parent or show refused";

            return ::testing::AssertionSuccess();
        }

        void close() override
        {
            // The editor is hidden before its GUI is destroyed.
            gui->hide (instance.plugin);
            gui->destroy (instance.plugin);
        }

        void pump() override
        {
            // Each pump ticks the host's timers for the plugin, then handles the window's
            // messages.
            host.tickTimers (instance.plugin);
            window.pump();
        }

        std::pair<int, int> editorSize() const override { return size; }
        int windowsInside() override                    { return window.windowsInside(); }
        std::pair<int, int> embeddedSize() override     { return window.embeddedSize(); }

    private:
        ClapModule module;
        ClapTestHost host;
        ClapInstance instance;
        const clap_plugin_gui_t* gui = nullptr;
        HostWindow window;
        std::pair<int, int> size;
    };

    //==============================================================================
    struct Case
    {
        bool clap;
        bool accelerated;
    };

    std::string caseName (const ::testing::TestParamInfo<Case>& info)
    {
        // For example, { true, true } gives "ClapAccelerated" and { false, false } gives "Vst3".
        return std::string (info.param.clap ? "Clap" : "Vst3") + (info.param.accelerated ? "Accelerated" : "");
    }

    class WindowsEditorRounds : public ::testing::TestWithParam<Case> {};

    TEST_P (WindowsEditorRounds, OpenAndCloseLeaveNothingBehind)
    {
        const auto [clap, accelerated] = GetParam();

        // Without an OpenGL context, an accelerated case skips rather than fails.
        if (accelerated && ! openGlWorks())
            GTEST_SKIP() << "Wine gives no OpenGL context on this display, so GUI acceleration cannot be tried";

        if (accelerated && ! acceleratedRoundsAskedFor())
            GTEST_SKIP() << acceleratedRoundsSkipped();

        // Both settings are written before either host is built.
        writeMakerSettings (accelerated);
        writeStoredScale ("1.25");

        RoundsOptions options;
        options.rounds = roundCount (windowsRounds);
        // Example: if roundCount returned 3, the first measured round would become 3 rather than
        // 5.
        options.firstMeasuredRound = std::min (windowsFirstMeasuredRound, options.rounds);

        std::pair<int, int> firstSize;

        {
            // The host lives only in this block, so it and its module are gone before the second
            // host is built.
            std::unique_ptr<EditorHost> host;

            if (clap)
                host = std::make_unique<ClapEditorHost>();
            else
                host = std::make_unique<Vst3EditorHost>();

            runRounds (*host, options);
            // The size is read after all rounds, so it is what the last open reported.
            firstSize = host->editorSize();
        }

        // The size the editor stored as it closed is the size a new instance opens at.
        if (! HasFailure())
        {
            // A fresh host checks that a new instance opens at the size the last one closed at.
            std::unique_ptr<EditorHost> host;

            if (clap)
                host = std::make_unique<ClapEditorHost>();
            else
                host = std::make_unique<Vst3EditorHost>();

            // ASSERT stops the test here, so close is never called on a view that did not open.
            ASSERT_TRUE (host->open());
            EXPECT_EQ (host->editorSize(), firstSize);
            // The window's embedded child must reach the stored size, and then after close no
            // windows may remain inside.
            EXPECT_TRUE (settle (*host, [&] { return host->embeddedSize() == firstSize; }));
            host->close();
            EXPECT_TRUE (settle (*host, [&] { return host->windowsInside() == 0; }));
        }
    }

    // Every combination of module and acceleration runs as its own named case.
    INSTANTIATE_TEST_SUITE_P (Modules, WindowsEditorRounds,
                              ::testing::Values (Case { false, false }, Case { true, false }, Case { false, true }, Case { true, true }),
                              caseName);
}
