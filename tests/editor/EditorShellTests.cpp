/*
 * Checks the editor shell that sits between a host and the plugin window: the size it opens at
 * from the stored scale, how its constrainer answers proposed sizes, the grip's double-click
 * reset, when the view settings reach the product settings file, what happens as it closes, and
 * how the grip, look, tooltip window and background are painted or shared. Each test writes
 * product settings first, then makes a processor that reads them, then an editor from that
 * processor. The fixture holds both, and the editor must always be destroyed before its processor.
 * Saves are observed by removing "WindowSize" from the file and waiting for it to reappear.
 */
#include "editor/KelvaneEditor.h"
#include "editor/KelvanePluginWindow.h"
#include "editor/Palettes.h"
#include "processor/Kelvane.h"

#include "GuiTestSupport.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

using namespace kelvane;
using namespace kelvane::testing;

namespace editor_shell_tests
{
    // "WindowSize" as the product settings file holds it now, if it holds one.
    static std::optional<double> savedWindowSize()
    {
        // Text that does not parse as XML and a root without the attribute both give no value, so
        // a half-written or absent save reads as "not saved yet".
        const auto text = readBytes (productSettingsFile());
        if (auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size())))
            if (xml->hasAttribute ("WindowSize"))
                return xml->getDoubleAttribute ("WindowSize");

        return std::nullopt;
    }

    // Takes "WindowSize" out of the file, so that the next save shows.
    static void forgetSavedWindowSize() { writeProductSettings ("Brightness=\"0.0\""); }

    // The start must come from the same hi-res millisecond counter, or the difference means
    // nothing.
    static double millisecondsSince (double start) { return juce::Time::getMillisecondCounterHiRes() - start; }

    // The limits come first, then the aspect. For example, 961 x 530 passes: 961 / (960 / 530) is
    // 530.55, and 530 is 0.55 from it.
    static ::testing::AssertionResult keepsLimitsAndAspect (const juce::Component& editor)
    {
        const int w = editor.getWidth(), h = editor.getHeight();

        if (w < KelvaneEditor::minimumWidth || w > KelvaneEditor::maximumWidth
            || h < KelvaneEditor::minimumHeight || h > KelvaneEditor::maximumHeight)
            return ::testing::AssertionFailure() << w << " x " << h << " is outside the limits";

        // Whole pixels: within one of the exact ratio.
        if (std::abs ((double) h - (double) w / KelvaneEditor::aspectRatio) > 1.0)
            return ::testing::AssertionFailure() << w << " x " << h << " is off the 960/530 aspect";

        return ::testing::AssertionSuccess();
    }

    // TearDown and every case that remakes the editor drop the editor first, while the processor
    // it was made from still exists: closing may save through the processor's view settings.
    struct EditorShellTest : public ::testing::Test
    {
        void SetUp() override
        {
            clearMakerFolder();
            switchNotificationsOff();
        }

        void TearDown() override
        {
            editor = nullptr;
            processor = nullptr;
        }

        // A processor reading the given product settings, then its editor.
        void open (const std::string& productAttributes = {})
        {
            // An empty string writes nothing, so the processor reads whatever the maker folder
            // holds after SetUp.
            if (! productAttributes.empty())
                writeProductSettings (productAttributes);

            // The settings are written before this, because the tests expect the new processor to
            // start from them.
            processor = std::make_unique<Kelvane>();
            openEditor();
        }

        void openEditor()
        {
            // reset calls createEditor before it deletes any earlier editor, so for a moment two
            // editors share the processor. A failed ASSERT here only returns from this helper.
            editor.reset (dynamic_cast<KelvaneEditor*> (processor->createEditor()));
            ASSERT_NE (editor, nullptr);
        }

        // Both dereference without a check, so they are only usable after openEditor has made an
        // editor.
        KelvaneResizeGrip& grip() { return *editor->getGrip(); }
        KelvanePluginWindow& window() { return *editor->getWindow(); }

        void doubleClickGrip()
        {
            // Goes straight to the editor's mouseDown with a click count of 2, bypassing any peer.
            // (30, 25) lies inside the grip's 40 x 30 box.
            editor->mouseDown (mouseEventAt (grip(), { 30.0f, 25.0f }, juce::ModifierKeys::leftButtonModifier, 2));
        }

        std::unique_ptr<Kelvane> processor;
        std::unique_ptr<KelvaneEditor> editor;
    };

    //==============================================================================
    TEST_F (EditorShellTest, OpensAtTheStoredScaleTruncatedToWholePixels)
    {
        // Heights are truncated. For example, 530 * 0.75 = 397.5 opens at 397, while 1.1 gives an
        // exact 1056 x 583.
        struct Case { const char* stored; int width, height; double scale; };
        const Case cases[] = {
            { "1.25", 1200, 662, 1.25 }, // 662.5
            { "0.75", 720, 397, 0.75 },  // 397.5
            { "1", 960, 530, 1.0 },
            { "2", 1920, 1060, 2.0 },
            { "0.5", 480, 265, 0.5 },
            { "1.1", 1056, 583, 1.1 },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.stored);
            // The old editor goes before the folder is cleared, so any save it makes on closing is
            // wiped and the next case starts from its own settings alone.
            editor = nullptr;
            clearMakerFolder();
            switchNotificationsOff();
            open (std::string ("WindowSize=\"") + c.stored + "\"");

            EXPECT_EQ (editor->getWidth(), c.width);
            EXPECT_EQ (editor->getHeight(), c.height);
            EXPECT_DOUBLE_EQ (processor->getViewSettings().windowScale, c.scale);

            // The window stays at the design size in its own space, scaled as a whole.
            EXPECT_EQ (window().getBounds(), juce::Rectangle<int> (0, 0, 960, 530));
            EXPECT_EQ (window().getTransform(), juce::AffineTransform::scale ((float) c.scale));
            // The window's area is rounded outward. At 1.25, 530 * 1.25 = 662.5 becomes 663, one
            // pixel more than the editor's own 662 height.
            EXPECT_EQ (editor->getLocalArea (&window(), window().getLocalBounds()),
                       juce::Rectangle<int> (0, 0, (int) std::ceil (960 * c.scale), (int) std::ceil (530 * c.scale)));

            // The grip is a child of the editor, not of the scaled window, so it stays 40 x 30 at
            // every scale. At 1.25 it sits at (1160, 632).
            EXPECT_EQ (grip().getBounds(), juce::Rectangle<int> (c.width - 40, c.height - 30, 40, 30));
            EXPECT_TRUE (editor->isOpaque());
            EXPECT_TRUE (window().isVisible());
            EXPECT_TRUE (grip().isVisible());
            EXPECT_TRUE (grip().isAlwaysOnTop());
        }
    }

    // What a host or a drag may propose; the editor's constrainer answers.
    TEST_F (EditorShellTest, HostSizesAndDragsKeepTheLimitsAndTheAspect)
    {
        struct Case { const char* what; int width, height; };
        const Case proposals[] = {
            { "tiny", 10, 5 },
            { "nothing", 0, 0 },
            { "huge", 100000, 80000 },
            { "wide", 1920, 600 },
            { "tall", 600, 1920 },
            { "square", 1000, 1000 },
            { "a pixel off", 961, 530 },
            { "just above the minimum", 481, 266 },
            { "negative", -300, -200 },
        };

        // What is stored when it opens must not matter either.
        const char* storedScales[] = { "", "WindowSize=\"nan\"", "WindowSize=\"5\"", "WindowSize=\"0.01\"" };

        // "" writes no settings at all. The other three are values the editor must pull back into
        // range.
        for (const auto* stored : storedScales)
        {
            editor = nullptr;
            clearMakerFolder();
            switchNotificationsOff();
            open (stored);
            EXPECT_TRUE (keepsLimitsAndAspect (*editor)) << stored;

            auto* constrainer = editor->getConstrainer();
            ASSERT_NE (constrainer, nullptr);
            // Compared exactly, so the ratio must be computed as 960.0 / 530.0 and not rounded.
            EXPECT_EQ (constrainer->getFixedAspectRatio(), 960.0 / 530.0);
            EXPECT_TRUE (editor->isResizable());

            for (const auto& p : proposals)
            {
                SCOPED_TRACE (juce::String (stored) + ", " + p.what);

                // A host's resize, as JUCE's wrappers apply it.
                editor->setBoundsConstrained ({ 0, 0, p.width, p.height });
                // Whatever the constrainer settles on, the stored scale follows the resulting
                // width over the design width.
                EXPECT_TRUE (keepsLimitsAndAspect (*editor));
                EXPECT_DOUBLE_EQ (processor->getViewSettings().windowScale, editor->getWidth() / 960.0);

                // The grip's drag: the bottom-right corner moves.
                constrainer->setBoundsForComponent (editor.get(), { 0, 0, p.width, p.height }, false, false, true, true);
                // The same proposal through setBoundsForComponent, with only the bottom and right
                // edges moving, as a grip drag does.
                EXPECT_TRUE (keepsLimitsAndAspect (*editor));
                EXPECT_DOUBLE_EQ (processor->getViewSettings().windowScale, editor->getWidth() / 960.0);
            }
        }
    }

    TEST_F (EditorShellTest, AScaleSetOutsideItsRangeStillOpensWithinTheLimits)
    {
        struct Case { double scale; int width, height; };
        const Case cases[] = {
            { std::numeric_limits<double>::quiet_NaN(), 960, 530 },
            { std::numeric_limits<double>::infinity(), 960, 530 },
            { 5.0, 1920, 1060 },
            { 0.1, 480, 265 },
            { -1.0, 480, 265 },
        };

        // One processor serves every case. The scale is written straight into its view settings,
        // without any file, before each new editor is made.
        processor = std::make_unique<Kelvane>();

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.scale);
            editor = nullptr;
            processor->getViewSettings().windowScale = c.scale;
            openEditor();
            EXPECT_EQ (editor->getWidth(), c.width);
            EXPECT_EQ (editor->getHeight(), c.height);
            // The editor writes back the scale it actually used. NaN and infinity open at 960, so
            // 960 / 960 = 1.0.
            EXPECT_TRUE (std::isfinite (processor->getViewSettings().windowScale));
            EXPECT_DOUBLE_EQ (processor->getViewSettings().windowScale, c.width / 960.0);
        }
    }

    TEST_F (EditorShellTest, AForcedSizeOutsideTheLimitsKeepsTheStoredScaleInRange)
    {
        open();

        struct Case { int width, height; double scale; };
        const Case cases[] = {
            { 4000, 2000, 2.0 },
            { 100, 60, 0.5 },
            { 3000, 530, 2.0 },
            { 1, 1, 0.5 },
            { 0, 0, 0.5 },
        };

        for (const auto& c : cases)
        {
            // Past the constrainer, as a host may do.
            editor->setSize (c.width, c.height);
            // setSize skips the constrainer, but the stored scale is still clamped to 0.5 to 2.0.
            // 4000 / 960 = 4.17 stores 2.0. 3000 x 530 also stores 2.0 despite a design-size
            // height, and 0 x 0 stores 0.5.
            EXPECT_EQ (processor->getViewSettings().windowScale, c.scale) << c.width << " x " << c.height;
            EXPECT_EQ (window().getTransform(), juce::AffineTransform::scale ((float) c.scale));
        }

        // Where the window does not reach, the editor's own background shows.
        editor->setSize (2400, 1200);
        // At 2400 x 1200 the window is scaled by 2 and covers 1920 x 1060. (2200, 600) lies to its
        // right and (1000, 1150) below it, while (1000, 600) is inside it.
        const auto image = paintToImage (*editor);
        EXPECT_TRUE (pixelIs (image, 2200, 600, juce::Colour (KelvaneEditor::backgroundColour), 0));
        EXPECT_TRUE (pixelIs (image, 1000, 1150, juce::Colour (KelvaneEditor::backgroundColour), 0));
        EXPECT_FALSE (pixelIs (image, 1000, 600, juce::Colour (KelvaneEditor::backgroundColour), 0)) << "the window covers this";
    }

    //==============================================================================
    TEST_F (EditorShellTest, AGripDoubleClickReturnsToTheDesignSizeAndSavesOneAfterAShortDelay)
    {
        open ("WindowSize=\"1.25\"");
        editor->setTopLeftPosition (30, 40);
        ASSERT_EQ (editor->getWidth(), 1200);

        const double start = juce::Time::getMillisecondCounterHiRes();
        doubleClickGrip();
        // The reset changes only the size: the top-left stays at (30, 40).
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (30, 40, 960, 530));
        EXPECT_EQ (processor->getViewSettings().windowScale, 1.0);
        EXPECT_EQ (editor->getPendingSaveDelay(), KelvaneEditor::resetDelayMilliseconds);

        // A host answering with a size of its own, and a resize of ours meanwhile,
        // leave the short timer as it is.
        editor->setSize (1300, 717);
        // A later resize must not swap the short reset delay for the ordinary save delay.
        EXPECT_EQ (editor->getPendingSaveDelay(), KelvaneEditor::resetDelayMilliseconds);

        // Cleared after the double-click, so only the reset's save can put the value back. The
        // 1200 ms bound sits below the ordinary 1500 ms delay.
        forgetSavedWindowSize();
        ASSERT_TRUE (runMessageLoopUntil ([] { return savedWindowSize().has_value(); }));
        EXPECT_LT (millisecondsSince (start), 1200.0) << "the short delay, not the resize's 1500 ms";

        EXPECT_EQ (*savedWindowSize(), 1.0);
        // The save applies the design size again, undoing the 1300 x 717 that came in between.
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (30, 40, 960, 530)) << "applied once more";
        EXPECT_EQ (processor->getViewSettings().windowScale, 1.0);
        EXPECT_EQ (editor->getPendingSaveDelay(), 0);
        EXPECT_EQ (window().getTransform(), juce::AffineTransform::scale (1.0f));
    }

    TEST_F (EditorShellTest, ASingleClickOnTheGripOrADoubleClickElsewhereChangesNothing)
    {
        open ("WindowSize=\"1.25\"");
        const auto bounds = editor->getBounds();
        // Opening arms the ordinary save delay, and every case must leave it exactly as it was.
        ASSERT_EQ (editor->getPendingSaveDelay(), KelvaneEditor::saveDelayMilliseconds);

        struct Case { const char* what; juce::Component* component; int clicks; };
        const Case cases[] = {
            { "single click on the grip", editor->getGrip(), 1 },
            { "double-click on the window", editor->getWindow(), 2 },
            { "triple-click on the window", editor->getWindow(), 3 },
            { "double-click on the editor", editor.get(), 2 },
        };

        for (const auto& c : cases)
        {
            // Each case gives its click count to the editor's mouseDown as if the mouse were over
            // that component. Only a grip double-click may act.
            editor->mouseDown (mouseEventAt (*c.component, { 20.0f, 20.0f }, juce::ModifierKeys::leftButtonModifier, c.clicks));
            EXPECT_EQ (editor->getBounds(), bounds) << c.what;
            EXPECT_EQ (processor->getViewSettings().windowScale, 1.25) << c.what;
            EXPECT_EQ (editor->getPendingSaveDelay(), KelvaneEditor::saveDelayMilliseconds) << c.what;
        }
    }

    //==============================================================================
    // The editor's save lands about 1500 ms after opening even when the user
    // resizes all the while: the resizes come every 50 ms, so a timer
    // restarted by each one would never fire while they last. No wall-clock
    // bound: a slow machine only makes the burst longer.
    TEST_F (EditorShellTest, ABurstOfResizesSavesOnce1500msAfterTheFirst)
    {
        const double start = juce::Time::getMillisecondCounterHiRes();
        open();
        forgetSavedWindowSize();

        // Height 9999 is far past the maximum, so the constrainer settles every size. Widths cycle
        // through the list for as long as nothing has been saved.
        const int widths[] = { 1000, 1100, 1200, 1300, 1150, 700, 1056 };
        size_t resizes = 0;
        double scaleAtSave = 0.0;

        while (! savedWindowSize().has_value() && millisecondsSince (start) < 20000.0)
        {
            editor->setBoundsConstrained ({ 0, 0, widths[resizes++ % std::size (widths)], 9999 });
            // Taken after each resize, so when the loop ends it holds the scale that was in effect
            // when the save ran.
            scaleAtSave = processor->getViewSettings().windowScale;
            runMessageLoop (50);
        }

        ASSERT_TRUE (savedWindowSize().has_value()) << "nothing saved while the resizes went on";
        EXPECT_GE (millisecondsSince (start), 1400.0);
        // At about 50 ms per resize, 1400 ms allows roughly 28, so more than 10 shows the resizes
        // went on well past the start.
        EXPECT_GT (resizes, 10u);
        EXPECT_EQ (*savedWindowSize(), scaleAtSave);

        // Once: nothing writes it again.
        EXPECT_EQ (editor->getPendingSaveDelay(), 0);
        forgetSavedWindowSize();
        // 1800 ms is longer than the 1500 ms delay, so any second save would have landed by now.
        runMessageLoop (1800);
        EXPECT_FALSE (savedWindowSize().has_value());
    }

    TEST_F (EditorShellTest, OpeningSavesTheViewSettingsOnce1500msLater)
    {
        const double start = juce::Time::getMillisecondCounterHiRes();
        open ("WindowSize=\"0.75\" Brightness=\"0.25\" Contrast=\"-0.125\"");
        // This also rewrites Brightness as 0.0, so if 0.25 is read back below, it can only have
        // come from the processor.
        forgetSavedWindowSize();
        EXPECT_EQ (editor->getPendingSaveDelay(), KelvaneEditor::saveDelayMilliseconds);

        ASSERT_TRUE (runMessageLoopUntil ([] { return savedWindowSize().has_value(); }));
        EXPECT_GE (millisecondsSince (start), 1400.0);
        EXPECT_EQ (*savedWindowSize(), 0.75);

        // The whole view: brightness and contrast come from the processor.
        tavric::GlobalSettings reader;
        // A separate reader loads the file afresh rather than reusing the processor's copy.
        reader.reloadProductSettings();
        EXPECT_EQ (reader.getProductDouble ("Brightness", 0.0), 0.25);
        EXPECT_EQ (reader.getProductDouble ("Contrast", 0.0), -0.125);

        forgetSavedWindowSize();
        runMessageLoop (1800);
        EXPECT_FALSE (savedWindowSize().has_value()) << "saved once";
    }

    //==============================================================================
    TEST_F (EditorShellTest, ClosingSoonAfterAResizeStillSaves)
    {
        struct Case { const char* what; std::function<void (EditorShellTest&)> act; double saved; };
        const Case cases[] = {
            { "a resize", [] (EditorShellTest& t) { t.editor->setSize (1200, 662); }, 1.25 },
            { "a grip double-click", [] (EditorShellTest& t) { t.doubleClickGrip(); }, 1.0 },
            { "only opening", [] (EditorShellTest&) {}, 0.75 },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            // Both are dropped, editor first, so every case starts from a new processor reading
            // its own file.
            editor = nullptr;
            processor = nullptr;
            clearMakerFolder();
            switchNotificationsOff();
            open ("WindowSize=\"0.75\"");

            c.act (*this);
            // Cleared after the action and checked with no message loop run, so only a save made
            // during destruction can set it. "only opening" saves the pending 0.75.
            forgetSavedWindowSize();
            editor = nullptr;

            ASSERT_TRUE (savedWindowSize().has_value()) << "saved as it closed";
            EXPECT_EQ (*savedWindowSize(), c.saved);
        }
    }

    TEST_F (EditorShellTest, ClosingWithNothingPendingSavesNothingMore)
    {
        open();
        // The opening's save fires, leaving nothing pending before the close.
        ASSERT_TRUE (runMessageLoopUntil ([] { return savedWindowSize().has_value(); }));
        ASSERT_EQ (editor->getPendingSaveDelay(), 0);

        forgetSavedWindowSize();
        editor = nullptr;
        EXPECT_FALSE (savedWindowSize().has_value());
    }

    // Nothing the editor started runs once it is gone, whichever timer waited.
    TEST_F (EditorShellTest, SurvivesBeingDestroyedWhileItsTimerIsPending)
    {
        open();

        // Each round replaces the editor while a save is armed: even rounds with the reset delay,
        // odd rounds with the resize delay, using widths 700, 710 and up.
        for (int round = 0; round < 20; ++round)
        {
            openEditor();
            if (round % 2 == 0)
                doubleClickGrip();
            else
                editor->setBoundsConstrained ({ 0, 0, 700 + round * 10, 9999 });

            ASSERT_GT (editor->getPendingSaveDelay(), 0);
            editor = nullptr;
        }

        // Cleared after the loop, so saves made by the editors as they closed do not count. Only a
        // timer firing later could write the value again.
        forgetSavedWindowSize();
        runMessageLoop (1700);
        EXPECT_FALSE (savedWindowSize().has_value()) << "no timer of a closed editor fired";

        // The processor goes on without its editor.
        processor->getViewSettings().windowScale = 1.5;
        // Saving straight from the processor still writes the file.
        EXPECT_TRUE (processor->saveViewSettings());
        EXPECT_EQ (*savedWindowSize(), 1.5);
    }

    //==============================================================================
    TEST_F (EditorShellTest, TheGripFillsItsArcAtHalfOpacityInsideItsBox)
    {
        open();
        const juce::Colour colour (0xff3cc850);
        editor->setGripColour (colour);
        EXPECT_EQ (editor->getGripColour(), colour);
        EXPECT_EQ (grip().getGripColour(), colour);
        // The grip is 40 x 30 and its shape box is 16 x 16 at (17, 7).
        EXPECT_EQ (grip().getShapeBox(), juce::Rectangle<float> (17.0f, 7.0f, 16.0f, 16.0f));

        const auto image = paintToImage (grip());
        ASSERT_EQ (image.getWidth(), 40);
        ASSERT_EQ (image.getHeight(), 30);

        // Everything it draws lies in the box, and fills most of it.
        const auto ink = inkBounds (image, transparent, 0);
        EXPECT_TRUE (juce::Rectangle<int> (17, 7, 16, 16).contains (ink)) << ink.toString();
        EXPECT_GE (ink.getWidth(), 14);
        EXPECT_GE (ink.getHeight(), 14);

        // On the arc (its middle) the colour at alpha 0x80; inside the quarter
        // circle and by the box's far corner, nothing.
        const auto onArc = image.getPixelAt (28, 18);
        EXPECT_NEAR (onArc.getAlpha(), 0x80, 2);
        EXPECT_NEAR (onArc.getRed(), colour.getRed(), 3);
        EXPECT_NEAR (onArc.getGreen(), colour.getGreen(), 3);
        EXPECT_NEAR (onArc.getBlue(), colour.getBlue(), 3);
        EXPECT_TRUE (pixelIs (image, 20, 10, transparent, 0));
        EXPECT_TRUE (pixelIs (image, 32, 22, transparent, 0));

        // No pixel is more opaque than half.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ASSERT_LE (image.getPixelAt (x, y).getAlpha(), 0x81) << x << ", " << y;

        // The shape: the arc from (2, 14) to (14, 2), 3.5 thick with round ends.
        const auto shapeBounds = grip().getShape().getBounds();
        // A quarter circle of radius 12 about (2, 2), 1.75 either side, reaches 2 + 12 + 1.75 =
        // 15.75 right and down. The round end caps at (2, 14) and (14, 2) reach 2 - 1.75 = 0.25
        // left and up.
        EXPECT_NEAR (shapeBounds.getX(), 0.25f, 0.05f);
        EXPECT_NEAR (shapeBounds.getRight(), 15.75f, 0.05f);
        EXPECT_NEAR (shapeBounds.getY(), 0.25f, 0.05f);
        EXPECT_NEAR (shapeBounds.getBottom(), 15.75f, 0.05f);
        EXPECT_TRUE (grip().getShape().isUsingNonZeroWinding());

        // A translucent colour keeps its red, green and blue and takes 0x80.
        editor->setGripColour (juce::Colour (0x20ff0000));
        // The colour's own alpha 0x20 is replaced, not multiplied, so the arc still shows at 0x80.
        EXPECT_NEAR (paintToImage (grip()).getPixelAt (28, 18).getAlpha(), 0x80, 2);
    }

    TEST_F (EditorShellTest, TheGripTakesTheColourTheWindowSetsWhileItIsBuilt)
    {
        open ("QZ-KelvanePalette=\"2\" QZ-KelvaneCRT=\"0\"");
        // Palette 2 in its plain look. Ruling out white keeps a default colour from passing.
        const auto foreground = paletteColours (2, false, 0.0f, 0.0f).foreground;
        ASSERT_NE (foreground, juce::Colours::white);
        EXPECT_EQ (editor->getGripColour(), foreground);
        EXPECT_EQ (grip().getGripColour(), foreground);
    }

    TEST_F (EditorShellTest, ItsLookIsItsOwnAndReachesEverythingInside)
    {
        open();
        // One look serves the editor, the window and the grip, and it differs from JUCE's default.
        auto& look = editor->getToolkitLookAndFeel();
        EXPECT_EQ (&editor->getLookAndFeel(), &look);
        EXPECT_EQ (&window().getLookAndFeel(), &look);
        EXPECT_EQ (&grip().getLookAndFeel(), &look);
        EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), &look);

        // A second editor, of another processor, has a look of its own.
        Kelvane other;
        // Another processor's editor gets a separate look of the same type.
        std::unique_ptr<juce::AudioProcessorEditor> otherEditor (other.createEditor());
        EXPECT_NE (&otherEditor->getLookAndFeel(), &look);
        EXPECT_NE (dynamic_cast<tavric::TavricLookAndFeel*> (&otherEditor->getLookAndFeel()), nullptr);
    }

    // The window's, the only one in the editor: two would show each tip twice.
    TEST_F (EditorShellTest, TheWindowsTooltipWindowIsTheOnlyOne)
    {
        open();
        std::vector<juce::TooltipWindow*> found;
        // Visits every descendant of the editor, not only its direct children.
        std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
        {
            if (auto* tips = dynamic_cast<juce::TooltipWindow*> (&c))
                found.push_back (tips);
            for (auto* child : c.getChildren())
                walk (*child);
        };
        walk (*editor);

        // Exactly one, the window's own, hidden until the mouse rests on something.
        ASSERT_EQ (found.size(), 1u);
        EXPECT_EQ (found[0], &window().getTooltipWindow());
        EXPECT_EQ (found[0]->getParentComponent(), &window());
        EXPECT_FALSE (found[0]->isVisible());
        EXPECT_EQ (&found[0]->getLookAndFeel(), &editor->getToolkitLookAndFeel());
    }

    TEST_F (EditorShellTest, ItsBackgroundIsFilledWhereTheWindowDoesNotReach)
    {
        open();
        // Only the editor's own paint runs, without its children, so the window covers nothing.
        // The corners at design size must show the background.
        const auto image = paintToImage (editor->getWidth(), editor->getHeight(),
                                         [this] (juce::Graphics& g) { editor->paint (g); });
        EXPECT_TRUE (pixelIs (image, 5, 5, juce::Colour (KelvaneEditor::backgroundColour), 0));
        EXPECT_TRUE (pixelIs (image, 955, 525, juce::Colour (KelvaneEditor::backgroundColour), 0));
    }
}
