// The Windows modules as a Windows host drives them, under Wine: the fixed
// piece through each module against the Linux module's output, state saved on
// one platform and restored on the other, and the editor in a host's window.

#include "HostRender.h"
#include "HostWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace kelvane::testing;

namespace
{
    // The folder comes from KELVANE_LINUX_REFERENCE; if it is unset, "vst3.f32" resolves to
    // "./vst3.f32".
    std::string referenceFile (const char* name)
    {
        const char* folder = std::getenv ("KELVANE_LINUX_REFERENCE");
        return std::string (folder != nullptr ? folder : ".") + "/" + name;
    }

    struct Comparison
    {
        // peak measures the reference, not the sample under test.
        double peak = 0.0, largestError = 0.0, rmsError = 0.0;
        bool finite = true;
    };

    Comparison compare (const std::vector<float>& samples, const std::vector<float>& reference)
    {
        Comparison result;
        double sum = 0.0;

        // Only the overlap of the two vectors is compared, which is why the callers assert equal
        // sizes first.
        for (size_t i = 0; i < samples.size() && i < reference.size(); ++i)
        {
            // Only the tested samples are checked for NaN or infinity.
            result.finite = result.finite && std::isfinite (samples[i]);
            const double error = std::abs ((double) samples[i] - (double) reference[i]);
            result.peak = std::max (result.peak, std::abs ((double) reference[i]));
            result.largestError = std::max (result.largestError, error);
            sum += error * error;
        }

        // The divisor is the sample count, at least 1, so an empty vector gives an RMS of 0 rather
        // than a division by zero.
        result.rmsError = std::sqrt (sum / (double) std::max<size_t> (1, samples.size()));
        return result;
    }

    //==============================================================================
    struct ModuleCase
    {
        const char* name;
        // The renderer takes the module's path and returns samples together with an error text.
        render::Output (*renderPiece) (const char*);
        const char* modulePath;
        const char* referenceName;
    };

    // Each test below loops over both entries, and SCOPED_TRACE names the module whose check
    // fails.
    const ModuleCase moduleCases[] = {
        { "VST3", render::renderVst3, KELVANE_VST3_BINARY, "vst3.f32" },
        { "CLAP", render::renderClap, KELVANE_CLAP_BINARY, "clap.f32" },
    };
}

//==============================================================================
TEST (WindowsModules, PlayThePieceAsTheLinuxModulesDoWithinTheRuntimesRounding)
{
    for (const auto& c : moduleCases)
    {
        SCOPED_TRACE (c.name);
        const auto reference = render::readItems<float> (referenceFile (c.referenceName));
        // The reference must hold exactly 2 * numSamples items; on a mismatch the message shows
        // the path that was read.
        ASSERT_EQ (reference.size(), (size_t) 2 * render::numSamples) << referenceFile (c.referenceName);

        const auto output = c.renderPiece (c.modulePath);
        ASSERT_TRUE (output.error.empty()) << output.error;
        ASSERT_EQ (output.samples.size(), reference.size());

        const auto comparison = compare (output.samples, reference);
        // The figures are printed whether or not the test passes.
        std::printf ("%s: peak %.6f, largest difference %.3g, RMS difference %.3g\n",
                     c.name, comparison.peak, comparison.largestError, comparison.rmsError);
        EXPECT_TRUE (comparison.finite);
        // A peak above 0.05 shows the piece is not silence, so a near-zero error cannot come from
        // two silent outputs.
        EXPECT_GT (comparison.peak, 0.05) << "the piece is heard";

        // The C runtimes' sin, exp and tanh differ in their last bits, and the
        // filters carry such differences along; anything audible is a fault.
        EXPECT_LT (comparison.largestError, 1.0e-4 * comparison.peak);
        // The limits scale with the peak: for a peak of 0.5, the largest difference must stay
        // below 5e-5 and the RMS difference below 5e-6.
        EXPECT_LT (comparison.rmsError, 1.0e-5 * comparison.peak);
    }
}

TEST (WindowsModules, TheSamePieceTwiceGivesTheSameSamples)
{
    for (const auto& c : moduleCases)
    {
        SCOPED_TRACE (c.name);
        // Two separate renders must match exactly, sample for sample, with no tolerance.
        const auto first = c.renderPiece (c.modulePath);
        const auto second = c.renderPiece (c.modulePath);
        ASSERT_TRUE (first.error.empty()) << first.error;
        EXPECT_EQ (first.samples, second.samples);
    }
}

//==============================================================================
TEST (WindowsVst3, StateIsTheLinuxModulesToTheByteAndRestoresEitherWay)
{
    const auto linuxState = render::readItems<uint8_t> (referenceFile ("vst3-state.bin"));
    // An empty read means the reference state file is missing or empty, and the test stops there.
    ASSERT_FALSE (linuxState.empty());

    const auto windowsState = render::vst3StateWithValues (KELVANE_VST3_BINARY);
    ASSERT_FALSE (windowsState.empty());
    // The state bytes are compared one by one, so Windows and Linux must serialise identically.
    EXPECT_EQ (windowsState, linuxState);

    // A project saved on Linux opens on Windows with its values.
    Vst3Module module (KELVANE_VST3_BINARY);
    Vst3Instance instance (module);
    ASSERT_TRUE (instance.isReady());
    // The Linux bytes are then loaded into a fresh Windows instance.
    ASSERT_EQ (instance.loadState (linuxState), kResultOk);

    // Each stored value is looked up by parameter name and checked as a normalised value within
    // 1e-6.
    for (const auto& v : render::stateValues)
        EXPECT_NEAR (instance.controller->getParamNormalized (instance.parameterId (v.name)), v.value, 1.0e-6) << v.name;

    // Saving right after loading must give back the Linux bytes unchanged.
    EXPECT_EQ (instance.saveState(), linuxState);
}

TEST (WindowsClap, StateIsTheLinuxModulesToTheByteAndRestoresEitherWay)
{
    const auto linuxState = render::readItems<uint8_t> (referenceFile ("clap-state.bin"));
    ASSERT_FALSE (linuxState.empty());

    const auto windowsState = render::clapStateWithValues (KELVANE_CLAP_BINARY);
    ASSERT_FALSE (windowsState.empty());
    EXPECT_EQ (windowsState, linuxState);

    ClapModule module (KELVANE_CLAP_BINARY);
    ClapTestHost host;
    ClapInstance instance (module, host);
    // Without the state extension, loading cannot be tried at all.
    ASSERT_NE (instance.state, nullptr);
    ASSERT_TRUE (instance.load (linuxState));

    const auto ids = render::clapParameterIds (instance);
    // The ids are matched to stateValues by position, so both lists must have the same length and
    // order.
    ASSERT_EQ (ids.size(), std::size (render::stateValues));

    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_NEAR (instance.value (ids[i]), render::stateValues[i].value, 1.0e-6) << render::stateValues[i].name;

    EXPECT_EQ (instance.save(), linuxState);
}

//==============================================================================
TEST (WindowsVst3, EditorOpensInTheHostsWindowAndLeavesIt)
{
    Vst3Module module (KELVANE_VST3_BINARY);
    Vst3Instance instance (module);
    ASSERT_TRUE (instance.isReady());

    HostWindow window (700);
    ASSERT_NE (window.handle, nullptr);

    // Two rounds on one instance show that a second editor opens after the first has been removed.
    for (int round = 0; round < 2; ++round)
    {
        auto view = instance.createEditor();
        ASSERT_TRUE (view);
        EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeHWND), kResultTrue);

        ASSERT_EQ (view->attached (window.handle, kPlatformTypeHWND), kResultOk);
        window.pump (20, 5);

        ViewRect size;
        ASSERT_EQ (view->getSize (&size), kResultOk);
        EXPECT_GT (size.getWidth(), 0);
        EXPECT_GT (size.getHeight(), 0);
        // While the editor is attached, at least one window must sit inside the host's window.
        EXPECT_GE (window.windowsInside(), 1);

        EXPECT_EQ (view->removed(), kResultOk);
        view.reset();
        window.pump (20, 5);
        // The round number goes into the failure message to tell the rounds apart.
        EXPECT_EQ (window.windowsInside(), 0) << round;
    }
}

TEST (WindowsClap, EditorOpensInTheHostsWindowAndLeavesIt)
{
    ClapModule module (KELVANE_CLAP_BINARY);
    ClapTestHost host;
    ClapInstance instance (module, host);
    ASSERT_NE (instance.plugin, nullptr);

    const auto* gui = instance.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    // Only Win32 embedding may be offered; X11 must be refused.
    EXPECT_TRUE (gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_WIN32, false));
    EXPECT_FALSE (gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_X11, false));

    HostWindow window (700);
    ASSERT_NE (window.handle, nullptr);

    for (int round = 0; round < 2; ++round)
    {
        // Each round creates the GUI afresh and destroys it at the end of the round.
        ASSERT_TRUE (gui->create (instance.plugin, CLAP_WINDOW_API_WIN32, false));

        uint32_t width = 0, height = 0;
        ASSERT_TRUE (gui->get_size (instance.plugin, &width, &height));
        EXPECT_GT (width, 0u);
        EXPECT_GT (height, 0u);

        clap_window_t parent {};
        parent.api = CLAP_WINDOW_API_WIN32;
        parent.win32 = window.handle;
        ASSERT_TRUE (gui->set_parent (instance.plugin, &parent));
        EXPECT_TRUE (gui->show (instance.plugin));
        window.pump (20, 5);
        EXPECT_GE (window.windowsInside(), 1);

        EXPECT_TRUE (gui->hide (instance.plugin));
        // destroy returns nothing, so the empty window afterwards is the only sign that it worked.
        gui->destroy (instance.plugin);
        window.pump (20, 5);
        EXPECT_EQ (window.windowsInside(), 0) << round;
    }
}
