/*
 * Checks how a CLAP editor's size is fitted to a JUCE ComponentBoundsConstrainer. fitToConstrainer
 * takes a host's unsigned width and height plus the constrainer and returns an EditorSize, and
 * ClapEditorWindow's adjustSize, setSize and getSize answer the host through it. The
 * productProposals table pins exact answers for the product's 960:530 limits, while expectAFitFor
 * checks general rules over grids of proposals and several limit sets. SizedProcessor builds
 * editors that are resizable with a ratio, resizable without one, or fixed. ResizeCountingHost
 * counts the editor's request_resize calls, so a test can check that a size the host set is never
 * asked back.
 */
#include "ClapEditorWindow.h"

#include "PluginIdentity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>

using namespace kelvane::clap;

namespace kelvane::clap
{
    // Readable failures.
    inline void PrintTo (const EditorSize& size, std::ostream* out) { *out << size.width << " x " << size.height; }
}

namespace
{
    // The largest proposal a host can send; it is far above int's range, so every path has to
    // clamp before converting.
    constexpr auto huge = std::numeric_limits<uint32_t>::max();
    // About 1.811; the constrainer and SizedEditor both use this value, so the table rows hold for
    // both.
    constexpr double productAspect = 960.0 / 530.0;

    // The limits and the fixed aspect ratio the product's editor keeps.
    void constrainAsTheProduct (juce::ComponentBoundsConstrainer& constrainer)
    {
        using namespace kelvane::identity;
        // The table below expects these limits to be 480 x 265 and 1920 x 1060, the same values
        // SizedEditor sets by hand; if the identity constants change, both must follow.
        constrainer.setSizeLimits (minimumEditorWidth, minimumEditorHeight, maximumEditorWidth, maximumEditorHeight);
        constrainer.setFixedAspectRatio (productAspect);
    }

    // One host proposal, the size that must come back for it, and a label printed when the row
    // fails.
    struct Proposal
    {
        uint32_t width, height;
        // Example for 1920 x 600: width 1087 gives height round(1087 * 530 / 960) = round(600.1) =
        // 600, which fits; width 1088 gives 601, which does not, so the answer is 1087 x 600. For
        // 960 x 529, width 960 needs 530, so it drops to 959 and 529.4, rounded to 529.
        EditorSize expected;
        const char* what;
    };

    // Worked out apart from the code, by trying every width in exact
    // fractions: the largest size on 960:530 (the height rounded from the
    // width) inside the proposal, within the limits; a proposal already within
    // a pixel of the ratio stays.
    const Proposal productProposals[] = {
        { 960, 530, { 960, 530 }, "the design size" },
        { 1200, 662, { 1200, 662 }, "scale 1.25, truncated as the editor opens" },
        { 720, 397, { 720, 397 }, "scale 0.75, truncated" },
        { 1087, 600, { 1087, 600 }, "its own answer to 1920 x 600" },
        { 1086, 600, { 1086, 600 }, "a pixel narrower, still within a pixel of the ratio" },
        { 961, 530, { 961, 530 }, "a pixel wider, within a pixel of the ratio" },
        { 960, 531, { 960, 530 }, "one pixel too high" },
        { 960, 529, { 959, 529 }, "one pixel too low" },
        { 962, 530, { 960, 530 }, "two pixels too wide" },
        { 1920, 600, { 1087, 600 }, "wide: the height decides" },
        { 600, 1920, { 600, 331 }, "tall: the width decides" },
        { huge, 600, { 1087, 600 }, "endless width" },
        { 600, huge, { 600, 331 }, "endless height" },
        { 1001, 1001, { 1001, 553 }, "square and odd" },
        { 1920, 1059, { 1919, 1059 }, "one pixel below the maximum height" },
        { 480, 265, { 480, 265 }, "the minimum" },
        { 479, 264, { 480, 265 }, "just below the minimum" },
        { 100, 50, { 480, 265 }, "far below the minimum" },
        { 1920, 0, { 480, 265 }, "no height" },
        { 0, 1060, { 480, 265 }, "no width" },
        { 0, 0, { 480, 265 }, "nothing" },
        { 1920, 1060, { 1920, 1060 }, "the maximum" },
        { 4000, 3000, { 1920, 1060 }, "above the maximum" },
        { huge, huge, { 1920, 1060 }, "the largest a host can ask" },
    };

    // What every answer must be, for any limits and ratio: within the limits,
    // within a pixel of the ratio, inside the proposal (unless that is below
    // the minimum), the largest such size, and its own answer.
    void expectAFitFor (uint32_t width, uint32_t height, const juce::ComponentBoundsConstrainer& c)
    {
        // No window is smaller than a pixel, whatever the limits say.
        const auto minW = juce::jmax (1, c.getMinimumWidth()), minH = juce::jmax (1, c.getMinimumHeight());
        // Called with the raw proposal, so unsigned values above INT_MAX reach fitToConstrainer as
        // they would from a host.
        const auto size = fitToConstrainer (width, height, &c);
        const auto trace = std::to_string (width) + " x " + std::to_string (height) + " -> "
                         + std::to_string (size.width) + " x " + std::to_string (size.height);

        // The ASSERTs return only from this helper; the caller checks HasFatalFailure to stop.
        ASSERT_GE (size.width, minW) << trace;
        ASSERT_LE (size.width, c.getMaximumWidth()) << trace;
        ASSERT_GE (size.height, minH) << trace;
        ASSERT_LE (size.height, c.getMaximumHeight()) << trace;

        // The division is always by the long-per-short ratio, which is at least 1, so a 530:960
        // limit set is checked the same way as 960:530. For 1087 x 600: 600 - 1087 / 1.811 =
        // -0.14, inside a pixel.
        const auto ratio = c.getFixedAspectRatio();
        const bool wide = ratio >= 1.0;
        const double longSide = wide ? size.width : size.height, shortSide = wide ? size.height : size.width;
        const double longPerShort = wide ? ratio : 1.0 / ratio;
        ASSERT_LT (std::abs (shortSide - longSide / longPerShort), 1.0) << trace;

        // Clamped in int64 because huge does not fit an int. This gives the largest size the
        // proposal could allow within the limits.
        const auto clampedWidth = juce::jlimit<int64_t> (minW, c.getMaximumWidth(), width);
        const auto clampedHeight = juce::jlimit<int64_t> (minH, c.getMaximumHeight(), height);
        // At a minimum the answer may be larger than a proposal below the limits, such as 100 x 50
        // giving 480 x 265, so the containment check is skipped there.
        const bool atMinimum = size.width == minW || size.height == minH;

        if (! atMinimum)
        {
            ASSERT_LE (size.width, clampedWidth) << trace;
            ASSERT_LE (size.height, clampedHeight) << trace;
        }

        // One step further along the longer side would not fit (or not be on the ratio).
        if (size.width != clampedWidth || size.height != clampedHeight)
        {
            // For 1920 x 600 giving 1087 x 600: next long 1088 makes short llround(1088 / 1.811) =
            // 601, which exceeds the clamped height of 600, so 1087 was the largest. The check
            // runs only when the answer differs from the clamped proposal, because an exact match
            // cannot be beaten.
            const auto nextLong = (int64_t) longSide + 1;
            const auto nextShort = std::llround ((double) nextLong / longPerShort);
            const auto nextWidth = wide ? nextLong : nextShort, nextHeight = wide ? nextShort : nextLong;
            ASSERT_TRUE (nextWidth > clampedWidth || nextHeight > clampedHeight
                         || nextWidth > c.getMaximumWidth() || nextHeight > c.getMaximumHeight()) << trace;
        }

        // Idempotence: feeding the answer back must return it unchanged, or a host repeating
        // adjust_size would see the window creep.
        ASSERT_EQ (fitToConstrainer ((uint32_t) size.width, (uint32_t) size.height, &c), size) << trace;
    }

    // A processor whose editor keeps the given limits.
    class SizedProcessor : public juce::AudioProcessor
    {
    public:
        // likeTheProduct copies the product editor's limits and ratio, freeRatio is resizable with
        // no ratio, and fixedSize is not resizable.
        enum class Editor { likeTheProduct, freeRatio, fixedSize };

        explicit SizedProcessor (Editor kind) : editorKind (kind) {}

        const juce::String getName() const override { return "sized"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        using juce::AudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        // True, so the window under test can build an editor through createEditor.
        bool hasEditor() const override { return true; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

        juce::AudioProcessorEditor* createEditor() override
        {
            struct SizedEditor : juce::AudioProcessorEditor
            {
                SizedEditor (juce::AudioProcessor& p, Editor kind) : juce::AudioProcessorEditor (p)
                {
                    // As the product's editor sets itself up.
                    if (kind == Editor::likeTheProduct)
                    {
                        // Limits and ratio are set before setSize, so the starting size is already
                        // constrained by them.
                        setResizable (true, false);
                        setResizeLimits (480, 265, 1920, 1060);
                        getConstrainer()->setFixedAspectRatio (productAspect);
                        // The design size at scale 1.25 with truncation: 1.25 * 530 = 662.5
                        // becomes 662. The first window test expects getSize to report exactly
                        // this.
                        setSize (1200, 662);
                    }
                    else if (kind == Editor::freeRatio)
                    {
                        setResizable (true, false);
                        setResizeLimits (200, 100, 3000, 2000);
                        setSize (400, 300);
                    }
                    else
                    {
                        // No setResizable call, so the window reports it cannot resize and refuses
                        // adjust and set requests.
                        setSize (300, 200);
                    }
                }
            };

            return new SizedEditor (*this, editorKind);
        }

    private:
        Editor editorKind;
    };

    // A host whose gui extension counts the plug-in's resize requests.
    struct ResizeCountingHost
    {
        // host_data holds this, and the captureless lambdas recover the object from it, so the
        // object must not be copied or moved after construction.
        ResizeCountingHost()
        {
            host.clap_version = CLAP_VERSION;
            host.host_data = this;
            host.name = "test";
            host.vendor = "test";
            host.url = "";
            host.version = "1";
            host.get_extension = [] (const clap_host_t* h, const char* id) -> const void*
            {
                // Only the gui extension is offered; any other id gets nullptr.
                return std::strcmp (id, CLAP_EXT_GUI) == 0 ? &static_cast<ResizeCountingHost*> (h->host_data)->gui : nullptr;
            };
            host.request_restart = [] (const clap_host_t*) {};
            host.request_process = [] (const clap_host_t*) {};
            host.request_callback = [] (const clap_host_t*) {};

            gui.resize_hints_changed = [] (const clap_host_t*) {};
            // Every request is counted and granted; the size asked for is ignored.
            gui.request_resize = [] (const clap_host_t* h, uint32_t, uint32_t)
            {
                ++static_cast<ResizeCountingHost*> (h->host_data)->resizeRequests;
                return true;
            };
            gui.request_show = [] (const clap_host_t*) { return false; };
            gui.request_hide = [] (const clap_host_t*) { return false; };
            gui.closed = [] (const clap_host_t*, bool) {};
        }

        clap_host_t host {};
        clap_host_gui_t gui {};
        int resizeRequests = 0;
    };
}

// Each row is checked for its exact answer and then fed back in to confirm it is its own answer.
TEST (ClapEditorSize, HostProposalsKeepTheProductsRatioWithinItsLimits)
{
    juce::ComponentBoundsConstrainer constrainer;
    constrainAsTheProduct (constrainer);

    for (const auto& p : productProposals)
    {
        const auto size = fitToConstrainer (p.width, p.height, &constrainer);
        EXPECT_EQ (size, p.expected) << p.width << " x " << p.height << ": " << p.what;
        EXPECT_EQ (fitToConstrainer ((uint32_t) size.width, (uint32_t) size.height, &constrainer), size)
            << "not its own answer: " << p.what;
    }
}

// The limit sets cover the product's ratio, the same ratio upright, a square, a height limit that
// stops a 16:9 range early, and JUCE's default limits, which start at 0.
TEST (ClapEditorSize, EveryAnswerIsTheLargestFitOnTheRatio)
{
    struct Limits { int minW, minH, maxW, maxH; double ratio; };
    const Limits kinds[] = {
        { 480, 265, 1920, 1060, productAspect },
        { 265, 480, 1060, 1920, 530.0 / 960.0 },  // the same, standing up
        { 100, 100, 1000, 1000, 1.0 },
        { 1, 1, 4000, 400, 16.0 / 9.0 },          // the height limit cuts the ratio's range short
        { 0, 0, 0x3fffffff, 0x3fffffff, 4.0 / 3.0 }, // JUCE's own default limits
    };

    for (const auto& k : kinds)
    {
        juce::ComponentBoundsConstrainer c;
        c.setSizeLimits (k.minW, k.minH, k.maxW, k.maxH);
        c.setFixedAspectRatio (k.ratio);

        // Step 7 for width and 11 for height give 315 x 201 proposals per set, spread between 0
        // and 2200.
        for (uint32_t w = 0; w <= 2200; w += 7)
            for (uint32_t h = 0; h <= 2200; h += 11)
                expectAFitFor (w, h, c);

        // The values straddle INT_MAX (0x7fffffff and 0x80000000) and the uint32 maximum, where a
        // signed conversion would go wrong.
        for (auto w : { 0u, 1u, 999u, 1000u, 1001u, 65535u, 0x7fffffffu, 0x80000000u, huge })
            for (auto h : { 0u, 1u, 999u, 1000u, 1001u, 65535u, 0x7fffffffu, 0x80000000u, huge })
                expectAFitFor (w, h, c);

        // Stops after the first limit set with a failed ASSERT, because those only left
        // expectAFitFor and the loops would otherwise keep going.
        if (HasFatalFailure())
            return;
    }
}

// The editor asks the host for the sizes it takes itself (its stored scale,
// the grip): a host that passes them back through adjust_size must not
// move the editor by a pixel.
TEST (ClapEditorSize, SizesTheEditorTakesItselfAreKept)
{
    juce::ComponentBoundsConstrainer c;
    constrainAsTheProduct (c);

    // Every scale from 0.5 to 2.0 in steps of 0.001.
    for (int permille = 500; permille <= 2000; ++permille)
    {
        const auto scale = permille / 1000.0;
        // Truncated as the editor opens, for example 1.25 giving 1200 x 662. fitToConstrainer must
        // keep such a size even if rounding the height would pick 663.
        const EditorSize opened { (int) (scale * 960), (int) (scale * 530) };
        EXPECT_EQ (fitToConstrainer ((uint32_t) opened.width, (uint32_t) opened.height, &c), opened) << scale;
    }

    // JUCE's own corner and edges, dragged from the design size every way.
    const juce::Rectangle<int> old { 0, 0, 960, 530 };
    // The three drag cases: corner (bottom and right), right edge only, and bottom edge only.
    const struct { bool bottom, right; } edges[] = { { true, true }, { false, true }, { true, false } };

    for (const auto& edge : edges)
        for (int dx = -600; dx <= 1100; dx += 3)
            for (int dy = -300; dy <= 600; dy += 5)
            {
                auto bounds = old.withSize (old.getWidth() + dx, old.getHeight() + dy);
                // Lets JUCE's own constrainer settle the dragged bounds inside a 10000-pixel area.
                // The result is then what the editor would ask the host for.
                c.checkBounds (bounds, old, { 0, 0, 10000, 10000 }, false, false, edge.bottom, edge.right);
                const EditorSize dragged { bounds.getWidth(), bounds.getHeight() };
                ASSERT_EQ (fitToConstrainer ((uint32_t) dragged.width, (uint32_t) dragged.height, &c), dragged)
                    << dx << ", " << dy << (edge.bottom ? " bottom" : "") << (edge.right ? " right" : "");
            }
}

// With no fixed ratio, each side is clamped on its own; for example 5000 x 50 becomes 3000 x 100.
TEST (ClapEditorSize, WithoutARatioWidthAndHeightAreClampedApart)
{
    juce::ComponentBoundsConstrainer c;
    c.setSizeLimits (200, 100, 3000, 2000);

    EXPECT_EQ (fitToConstrainer (1920, 600, &c), (EditorSize { 1920, 600 }));
    EXPECT_EQ (fitToConstrainer (0, 0, &c), (EditorSize { 200, 100 }));
    EXPECT_EQ (fitToConstrainer (huge, huge, &c), (EditorSize { 3000, 2000 }));
    EXPECT_EQ (fitToConstrainer (5000, 50, &c), (EditorSize { 3000, 100 }));

    // No constrainer at all: only what fits an int.
    EXPECT_EQ (fitToConstrainer (1920, 600, nullptr), (EditorSize { 1920, 600 }));
    // Without a constrainer the only floor is one pixel per side.
    EXPECT_EQ (fitToConstrainer (0, 0, nullptr), (EditorSize { 1, 1 }));

    // JUCE's default limits start at nothing; a window does at one pixel.
    const juce::ComponentBoundsConstrainer jucesDefault;
    EXPECT_EQ (fitToConstrainer (0, 0, &jucesDefault), (EditorSize { 1, 1 }));
    // Both sides exceed int, so each clamps to INT_MAX rather than wrapping negative.
    EXPECT_EQ (fitToConstrainer (huge, 0x80000000u, nullptr),
               (EditorSize { std::numeric_limits<int>::max(), std::numeric_limits<int>::max() }));
}

// On 3:1, heights of 100 to 110 would need widths of 300 to 330, beyond the 200 maximum, so the
// answer falls back to clamping each side: 150 x 105 stays, and huge x 0 becomes 200 x 100.
TEST (ClapEditorSize, RatiosNoSizeCanHoldLeaveTheLimitsAlone)
{
    // No size on 3:1 lies within 100 x 100 .. 200 x 110.
    juce::ComponentBoundsConstrainer c;
    c.setSizeLimits (100, 100, 200, 110);
    c.setFixedAspectRatio (3.0);
    EXPECT_EQ (fitToConstrainer (150, 105, &c), (EditorSize { 150, 105 }));
    EXPECT_EQ (fitToConstrainer (huge, 0, &c), (EditorSize { 200, 100 }));

    // Ratios at the ends of double's range divide by nothing.
    for (const auto ratio : { std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::max(), std::numeric_limits<double>::min(), 1.0e-300 })
    {
        // The ratios are infinite, denormal, or at double's extremes, so dividing by them, or by
        // their inverse, gives infinity or zero. The answer must still land inside the limits and
        // be its own answer.
        juce::ComponentBoundsConstrainer odd;
        odd.setSizeLimits (1, 1, 5000, 5000);
        odd.setFixedAspectRatio (ratio);

        for (auto w : { 0u, 1u, 4999u, huge })
            for (auto h : { 0u, 1u, 4999u, huge })
            {
                const auto size = fitToConstrainer (w, h, &odd);
                EXPECT_TRUE (size.width >= 1 && size.width <= 5000 && size.height >= 1 && size.height <= 5000)
                    << ratio << ": " << w << " x " << h;
                EXPECT_EQ (fitToConstrainer ((uint32_t) size.width, (uint32_t) size.height, &odd), size) << ratio;
            }
    }
}

// Runs the same table through the window's host calls. adjustSize must give the table's answer,
// and setSize with the raw proposal must end at the same size.
TEST (ClapEditorWindow, AdjustAndSetSizeGiveTheSameSizeOnTheEditorsRatio)
{
    SizedProcessor processor (SizedProcessor::Editor::likeTheProduct);
    ResizeCountingHost host;
    // The window takes the host struct, so its gui extension is the counting one.
    ClapEditorWindow window (processor, host.host);
    ASSERT_TRUE (window.isValid());
    ASSERT_TRUE (window.canResize());

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (window.getSize (width, height));
    EXPECT_EQ (width, 1200u);
    EXPECT_EQ (height, 662u);

    for (const auto& p : productProposals)
    {
        // adjustSize rewrites its arguments in place.
        uint32_t w = p.width, h = p.height;
        ASSERT_TRUE (window.adjustSize (w, h));
        EXPECT_EQ ((EditorSize { (int) w, (int) h }), p.expected) << p.width << " x " << p.height << ": " << p.what;

        uint32_t again = w, againH = h;
        ASSERT_TRUE (window.adjustSize (again, againH));
        EXPECT_EQ (again, w) << p.what;
        EXPECT_EQ (againH, h) << p.what;

        // setSize gets the raw proposal, not the adjusted one, so this checks that it applies the
        // same fitting.
        ASSERT_TRUE (window.setSize (p.width, p.height));
        ASSERT_TRUE (window.getSize (width, height));
        EXPECT_EQ (width, w) << "set_size ends where adjust_size said: " << p.what;
        EXPECT_EQ (height, h) << "set_size ends where adjust_size said: " << p.what;
    }

    // setSize comes from the host, so the window must not call request_resize for it.
    EXPECT_EQ (host.resizeRequests, 0) << "a size the host set is not asked back";
}

// The first block is resizable without a ratio; the second is fixed and must refuse every size.
TEST (ClapEditorWindow, AnEditorWithoutARatioIsClampedApartAndAFixedOneRefuses)
{
    {
        SizedProcessor processor (SizedProcessor::Editor::freeRatio);
        ResizeCountingHost host;
        ClapEditorWindow window (processor, host.host);
        ASSERT_TRUE (window.canResize());

        clap_gui_resize_hints_t hints {};
        ASSERT_TRUE (window.getResizeHints (hints));
        EXPECT_FALSE (hints.preserve_aspect_ratio);

        // The last case has a width below the minimum: 100 is raised to 200, and the height of
        // 1500 is kept.
        const struct { uint32_t w, h, expectedW, expectedH; } cases[] = {
            { 1920, 600, 1920, 600 }, { 0, 0, 200, 100 }, { huge, huge, 3000, 2000 }, { 100, 1500, 200, 1500 }
        };

        for (const auto& c : cases)
        {
            uint32_t w = c.w, h = c.h;
            ASSERT_TRUE (window.adjustSize (w, h));
            EXPECT_EQ (w, c.expectedW);
            EXPECT_EQ (h, c.expectedH);
            ASSERT_TRUE (window.setSize (c.w, c.h));
            ASSERT_TRUE (window.getSize (w, h));
            EXPECT_EQ (w, c.expectedW);
            EXPECT_EQ (h, c.expectedH);
        }
    }

    {
        SizedProcessor processor (SizedProcessor::Editor::fixedSize);
        ResizeCountingHost host;
        ClapEditorWindow window (processor, host.host);
        ASSERT_TRUE (window.isValid());
        EXPECT_FALSE (window.canResize());

        uint32_t w = 1920, h = 600;
        // Refused, and getSize below shows the editor kept its 300 x 200.
        EXPECT_FALSE (window.adjustSize (w, h));
        EXPECT_FALSE (window.setSize (1920, 600));
        ASSERT_TRUE (window.getSize (w, h));
        EXPECT_EQ (w, 300u);
        EXPECT_EQ (h, 200u);
    }
}
