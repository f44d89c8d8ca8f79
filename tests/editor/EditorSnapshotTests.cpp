// The whole editor as a host shows it: pictures of the default editor against
// references, probes of the window painted with its controls, the editor at
// other scales, and every text the window can show against its box.
// Runs with no installed font, so only the embedded faces can draw.

#include "editor/ButtonImages.h"
#include "editor/KelvaneEditor.h"
#include "editor/KelvanePluginWindow.h"
#include "editor/Palettes.h"
#include "editor/PixelFont.h"
#include "editor/RetroLookAndFeel.h"
#include "editor/WindowPainting.h"

#include "GuiTestSupport.h"
#include "PluginWindowProbe.h"
#include "ReferencePictures.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace kelvane;
using namespace kelvane::testing;

namespace editor_snapshot_tests
{
    using Probe = KelvanePluginWindowProbe;

    const juce::Colour plainBackground (0xff101010), plainSecondary (0xff000000), plainForeground (0xffffffff);

    // Pictures of this run, beside the build, for a look when a comparison fails.
    juce::File snapshotOutputFolder()
    {
        const juce::File folder (KELVANE_EDITOR_SNAPSHOT_OUTPUT);
        folder.createDirectory();
        return folder;
    }

    juce::File referenceFile (const juce::String& name)
    {
        return juce::File (KELVANE_EDITOR_TEST_DATA).getChildFile (name);
    }

    void writePng (const juce::Image& image, const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

    // Each channel within 8, at most 0.2 % of the pixels beyond; shared with
    // the host's pictures.
    using pictures::countDiffering;
    using pictures::nearlyTheSame;

    class EditorSnapshotTest : public ::testing::Test
    {
    protected:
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

        Kelvane& makeProcessor()
        {
            processor = std::make_unique<Kelvane>();
            return *processor;
        }

        KelvaneEditor& openEditor()
        {
            if (processor == nullptr)
                makeProcessor();

            editor.reset (dynamic_cast<KelvaneEditor*> (processor->createEditor()));
            return *editor;
        }

        KelvanePluginWindow& window() { return *editor->getWindow(); }

        // The picture is kept in the build tree; with KELVANE_WRITE_SNAPSHOTS
        // set it becomes the reference instead.
        void compareWithReference (const juce::Image& image, const juce::String& name)
        {
            writePng (image, snapshotOutputFolder().getChildFile (name));
            const auto file = referenceFile (name);

            if (juce::SystemStats::getEnvironmentVariable ("KELVANE_WRITE_SNAPSHOTS", {}).isNotEmpty())
            {
                writePng (image, file);
                GTEST_SKIP() << "wrote " << file.getFullPathName();
            }

            const auto expected = juce::ImageFileFormat::loadFrom (file);
            ASSERT_TRUE (expected.isValid()) << file.getFullPathName();
            ASSERT_EQ (expected.getBounds(), image.getBounds());
            EXPECT_TRUE (nearlyTheSame (image, expected, image.getBounds()))
                << name << ": this run's picture is in " << snapshotOutputFolder().getFullPathName();
        }

        std::unique_ptr<Kelvane> processor;
        std::unique_ptr<KelvaneEditor> editor;
    };

    juce::Rectangle<int> scaled (juce::Rectangle<int> area, float scale)
    {
        return area.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer();
    }

    // Text in the pixel font, centred in a box of the window, foreground on
    // background, painted at a scale: the window's pixels of that box as they
    // must look.
    juce::Image textPicture (const juce::String& text, float fontHeight, juce::Rectangle<int> box, float scale)
    {
        const auto area = scaled (box, scale);
        return paintToImage (area.getWidth(), area.getHeight(),
                             [&] (juce::Graphics& g)
                             {
                                 g.addTransform (juce::AffineTransform::scale (scale)
                                                     .translated ((float) -area.getX(), (float) -area.getY()));
                                 g.setColour (plainForeground);
                                 g.setFont (pixelFont (fontHeight));
                                 g.drawText (text, box, juce::Justification::centred, true);
                             },
                             plainBackground);
    }

    // The box under a band's bar where its frequency mark sits.
    juce::Rectangle<int> markBox (int band, int barHeight = 266)
    {
        const int centre = 49 + 18 * band + 16 / 2;
        return { centre - 24, 102 + barHeight + 2, 48, 15 };
    }

    ::testing::AssertionResult showsText (const juce::Image& windowImage, const juce::String& text,
                                          juce::Rectangle<int> box, float scale = 1.0f)
    {
        const auto area = scaled (box, scale);
        const auto expected = textPicture (text, 13.0f, box, scale);
        const auto shown = windowImage.getClippedImage (area);

        if (countInk (expected, plainBackground) < 10)
            return ::testing::AssertionFailure() << "\"" << text << "\" draws no ink";

        // Around the text only: the scale's "0" reaches into the first box.
        const auto around = inkBounds (expected, plainBackground, 0).expanded (2).getIntersection (expected.getBounds());
        const int differing = countDiffering (shown, expected, around, 24);
        if (differing > 0)
            return ::testing::AssertionFailure() << differing << " pixels differ from \"" << text << "\" in " << box.toString();

        return ::testing::AssertionSuccess();
    }
}

namespace editor_snapshot_tests
{
//==============================================================================
TEST_F (EditorSnapshotTest, TheDefaultEditorMatchesItsReference)
{
    auto& e = openEditor();
    ASSERT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 960, 530));
    ASSERT_TRUE (window().isCrtOn());

    const auto image = paintToImage (e);
    compareWithReference (image, "editor-default-960x530.png");
}

TEST_F (EditorSnapshotTest, MidiModeWithTheCrtOffMatchesItsReference)
{
    auto& p = makeProcessor();
    p.midiModeParameter->setValueNotifyingHost (1.0f);
    auto& e = openEditor();
    window().toggleCrt();
    ASSERT_FALSE (window().isCrtOn());
    ASSERT_NE (Probe::keyboard (window()), nullptr);
    ASSERT_TRUE (Probe::keyboard (window())->isVisible());

    const auto image = paintToImage (e);

    // What it must show before any reference: the strip moved up with the
    // 212 px bars.
    const std::array<float, windowBandCount> noRetuning {};
    const auto firstMark = frequencyMarkText (bandFrequency (true, noRetuning, 1, 0));
    EXPECT_EQ (firstMark, "28");
    EXPECT_TRUE (showsText (image, firstMark, markBox (0, 212)));
    compareWithReference (image, "editor-midi-crt-off-960x530.png");
}

//==============================================================================
TEST_F (EditorSnapshotTest, ProbesOfTheWholeWindowWithItsControls)
{
    auto& p = makeProcessor();
    constexpr int halfBand = 20;
    p.bandLevelParameters[(size_t) halfBand]->setValueNotifyingHost (0.5f);
    openEditor();
    auto& w = window();
    w.toggleCrt();
    ASSERT_EQ (w.getPaletteIndex(), 0);
    ASSERT_EQ (w.currentPaletteColours().background, plainBackground);
    ASSERT_EQ (w.currentPaletteColours().secondary, plainSecondary);
    ASSERT_EQ (w.currentPaletteColours().foreground, plainForeground);

    // The poll brings the bars up to the parameters; it is not there yet.
    Probe::bar (w, halfBand).setValue (0.5, juce::dontSendNotification);
    const auto image = paintToImage (w);

    // Background, and the band field between two bars.
    EXPECT_TRUE (pixelIs (image, 5, 300, plainBackground, 0));
    EXPECT_TRUE (pixelIs (image, 950, 40, plainBackground, 0));
    EXPECT_TRUE (pixelIs (image, 66, 107, plainSecondary, 0));

    // The bar at 0.5: its bottom segment lit, a segment near its top not,
    // taken where no grid line crosses it.
    const auto bar = Probe::bar (w, halfBand).getBounds();
    const auto lit = RetroLookAndFeel::levelSegments (bar.withZeroOrigin(), 0.5);
    ASSERT_FALSE (lit.empty());
    const auto full = lit.front().translated ((float) bar.getX(), (float) bar.getY());
    EXPECT_TRUE (pixelIs (image, (int) full.getCentreX(), (int) full.getCentreY(), plainForeground, 0)) << full.toString();

    const auto gridRows = levelGridRows (bar.getHeight());
    bool probedEmpty = false;
    for (int slot = 0; slot < 5 && ! probedEmpty; ++slot)
    {
        const auto empty = RetroLookAndFeel::fullSegment (bar.withZeroOrigin(), slot).translated ((float) bar.getX(), (float) bar.getY());
        const float y = std::floor (empty.getCentreY()) + 0.5f;
        const bool crossed = std::any_of (gridRows.begin(), gridRows.end(), [y] (auto row) { return std::abs (row.y - y) < 1.5f; });
        if (crossed)
            continue;

        EXPECT_TRUE (pixelIs (image, (int) empty.getCentreX(), (int) y, plainSecondary, 0)) << empty.toString();
        probedEmpty = true;
    }
    EXPECT_TRUE (probedEmpty);

    // Section bars, clear of their titles and of the controls on them.
    EXPECT_TRUE (pixelIs (image, 90, 404, plainForeground, 0));
    EXPECT_TRUE (pixelIs (image, 270, 404, plainForeground, 0));
    EXPECT_TRUE (pixelIs (image, 930, 404, plainForeground, 0));

    // The frequency marks, each where it belongs.
    const std::vector<std::pair<int, const char*>> marks { { 0, "55" }, { 8, "141" }, { 16, "362" }, { 24, "929" },
                                                          { 32, "2.4k" }, { 40, "6.1k" }, { 47, "13.9k" } };
    for (auto& [band, text] : marks)
        EXPECT_TRUE (showsText (image, text, markBox (band))) << band;

    // One semitone up: the first mark reads 58.
    p.shiftParameter->setValueNotifyingHost (p.shiftParameter->convertTo0to1 (2.0f));
    ASSERT_EQ (p.shiftParameter->getCurrentValueAsText(), "+1 ST");
    w.refreshFromProcessor();
    const auto shifted = paintToImage (w);
    EXPECT_TRUE (showsText (shifted, "58", markBox (0)));
    EXPECT_FALSE (showsText (shifted, "55", markBox (0)));
}

//==============================================================================
// At each size the editor's picture is the window painted at that scale:
// everything goes through the transform.
TEST_F (EditorSnapshotTest, EachScaleMatchesTheWindowPaintedAtThatScale)
{
    auto& e = openEditor();

    struct Case { double scale; int width, height; };
    for (auto c : { Case { 0.75, 720, 397 }, Case { 1.25, 1200, 662 }, Case { 2.0, 1920, 1060 } })
    {
        e.setSize (c.width, c.height);
        ASSERT_DOUBLE_EQ (processor->windowScale, c.scale);

        const auto edited = paintToImage (e);
        const auto direct = paintToImage (window(), (float) c.scale);
        const juce::Rectangle<int> common (0, 0, juce::jmin (edited.getWidth(), direct.getWidth()),
                                           juce::jmin (edited.getHeight(), direct.getHeight()));
        const juce::Rectangle<int> grip (c.width - KelvaneResizeGrip::gripWidth, c.height - KelvaneResizeGrip::gripHeight,
                                         KelvaneResizeGrip::gripWidth, KelvaneResizeGrip::gripHeight);

        EXPECT_GT (countInk (edited, plainBackground, 40, scaled ({ 48, 370, 864, 15 }, (float) c.scale)), 50) << c.scale;
        EXPECT_TRUE (nearlyTheSame (edited, direct, common, grip)) << c.scale;
    }
}

TEST_F (EditorSnapshotTest, TextIsDrawnThroughTheTransform)
{
    openEditor();
    auto& w = window();
    w.toggleCrt();

    // A picture stretched from scale 1 would not match text drawn at 2.
    for (float scale : { 1.25f, 2.0f })
    {
        const auto image = paintToImage (w, scale);
        EXPECT_TRUE (showsText (image, "55", markBox (0), scale)) << scale;
        EXPECT_TRUE (showsText (image, "13.9k", markBox (47), scale)) << scale;
    }

    // And the check tells them apart: the picture at 1, stretched to 2, fails it.
    const auto atOne = paintToImage (w);
    const auto stretched = paintToImage (1920, 1060, [&] (juce::Graphics& g)
                                         {
                                             g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                                             g.drawImageTransformed (atOne, juce::AffineTransform::scale (2.0f));
                                         });
    EXPECT_FALSE (showsText (stretched, "55", markBox (0), 2.0f));
}

//==============================================================================
TEST (ButtonImageScale, TwiceTheSizeOrTheShownScaleAboveThat)
{
    struct Case { double shown; int scale; };
    for (auto c : { Case { 0.5, 2 }, Case { 1.0, 2 }, Case { 2.0, 2 }, Case { 2.0000001, 2 }, Case { 2.01, 3 },
                    Case { 2.5, 3 }, Case { 3.0, 3 }, Case { 4.0, 3 }, Case { 1.0e9, 3 },
                    Case { std::nan (""), 2 }, Case { -1.0, 2 }, Case { std::numeric_limits<double>::infinity(), 3 } })
        EXPECT_EQ (buttonImageScaleFor (c.shown), c.scale) << c.shown;

    // The picture is made at that many pixels per button pixel.
    const auto picture = makeButtonImage ("SYNC", 36, 14, plainForeground, plainSecondary, false, true, 3);
    EXPECT_EQ (picture.getBounds(), juce::Rectangle<int> (0, 0, 108, 42));
    EXPECT_EQ (makeButtonImage ("SYNC", 36, 14, plainForeground, plainSecondary, false, true).getWidth(), 72);

    // A scale a button cannot take is twice the size; no side can overflow.
    for (int scale : { 0, -1, 4, std::numeric_limits<int>::max() })
        EXPECT_EQ (makeButtonImage ("SYNC", 36, 14, plainForeground, plainSecondary, false, true, scale).getWidth(), 72) << scale;

    for (int side : { buttonImageMaxSide + 1, std::numeric_limits<int>::max() })
    {
        EXPECT_TRUE (makeButtonImage ("SYNC", side, 14, plainForeground, plainSecondary, false, true, 3).isNull()) << side;
        EXPECT_TRUE (makeButtonImage ("SYNC", 36, side, plainForeground, plainSecondary, false, true, 3).isNull()) << side;
    }
}

TEST_F (EditorSnapshotTest, ToggleImagesFollowTheShownPixelScale)
{
    auto& e = openEditor();
    auto& w = window();
    auto& sync = Probe::syncButton (w);
    const auto where = sync.getBounds();
    ASSERT_EQ (where, juce::Rectangle<int> (535, 397, 36, 14));
    EXPECT_EQ (w.getButtonImageScale(), 2);
    EXPECT_EQ (sync.getNormalImage().getWidth(), 72);

    // An editor at scale 2 with no display scale keeps pictures at twice the size.
    e.setSize (1920, 1060);
    EXPECT_EQ (w.getButtonImageScale(), 2);

    // On a display at 1.5 that is 3 pixels a button pixel.
    w.setShownPixelScale (2.0 * 1.5);
    EXPECT_EQ (w.getButtonImageScale(), 3);
    for (auto* button : Probe::lockableButtons (w))
    {
        EXPECT_EQ (button->getNormalImage().getWidth(), 3 * button->getWidth()) << button->getTitle();
        EXPECT_EQ (button->getDownImage().getHeight(), 3 * button->getHeight()) << button->getTitle();
    }
    EXPECT_EQ (sync.getBounds(), where);

    // The picture at 3 is sharp at 3: the button painted at that scale shows it pixel for pixel.
    const auto painted = paintToImage (sync, 3.0f);
    EXPECT_TRUE (imagesMatch (painted, sync.getNormalImage(), 2));

    // A rebuild keeps the scale; back down to 2 when the editor shrinks.
    w.buildHeader();
    w.buildControlPanel();
    EXPECT_EQ (sync.getNormalImage().getWidth(), 108);
    EXPECT_EQ (sync.getBounds(), where);

    w.setShownPixelScale (1.25);
    EXPECT_EQ (w.getButtonImageScale(), 2);
    EXPECT_EQ (sync.getNormalImage().getWidth(), 72);
    EXPECT_EQ (sync.getBounds(), where);
}

//==============================================================================
// Every text the window shows, in the font it is drawn in, fits its box with
// no ellipsis and no squeeze.
TEST_F (EditorSnapshotTest, EveryTextFitsItsBox)
{
    auto& p = makeProcessor();
    openEditor();
    auto& w = window();
    auto& look = Probe::retroLookAndFeel (w);

    struct Row
    {
        juce::String what, text;
        juce::Font font;
        float boxWidth;
    };
    std::vector<Row> rows;

    // The toggles' pictures: the text is centred in the whole picture.
    for (auto& row : buttonImageRows())
        for (auto* text : { row.offText, row.onText })
            if (juce::String (text) != midiKeysIconText)
                rows.push_back ({ row.button, text, pixelFont (buttonFontHeight (row.width, row.small)), (float) row.width });

    // Text buttons, in every text they take.
    const auto textButton = [&] (juce::TextButton& button, const juce::String& text)
    {
        const auto before = button.getButtonText();
        button.setButtonText (text);
        rows.push_back ({ button.getName() + " " + text, text, look.getTextButtonFont (button, button.getHeight()), (float) button.getWidth() });
        button.setButtonText (before);
    };

    textButton (Probe::ringModActionButton (w), "RANDOM");
    textButton (Probe::flipButton (w), "FLIP");
    for (auto* text : { "ANALYZE", "ANALYZING", "APPLY" })
        textButton (Probe::analyseButton (w), text);

    for (auto& choice : p.shiftParameter->choices)
        textButton (Probe::shiftButton (w), choice);

    // Labels draw inside their borders.
    const auto label = [&] (juce::Label& l, const juce::String& text)
    {
        rows.push_back ({ "label " + text, text, l.getFont(),
                          (float) l.getBorderSize().subtractedFrom (l.getLocalBounds()).getWidth() });
    };

    ASSERT_EQ (Probe::controlLabels (w).size(), 12);
    for (auto* caption : Probe::controlLabels (w))
        label (*caption, caption->getText());

    label (Probe::flashLabel (w), "ON!");
    label (Probe::flashLabel (w), "OFF!");

    // The window's own texts: the level scale, the section titles, and the
    // frequency marks for every shift.
    for (auto& placed : levelScaleTexts (266))
        rows.push_back ({ "scale", placed.text, pixelFont (13.0f), (float) placed.box.getWidth() });

    for (auto& header : sectionHeaders)
        rows.push_back ({ "section", header.title, pixelFont (11.0f), (float) header.box().getWidth() });

    const std::array<float, windowBandCount> noRetuning {};
    for (int shift = 0; shift < 3; ++shift)
        for (int band : frequencyMarkBands)
            rows.push_back ({ "mark", frequencyMarkText (bandFrequency (false, noRetuning, shift, band)), pixelFont (13.0f), 48.0f });

    // The header's text buttons: the easter egg and every palette name.
    textButton (Probe::madeWithButton (w), "MADE WITH QUENNICK");
    for (int palette = 0; palette < paletteCount; ++palette)
        textButton (Probe::paletteButton (w), paletteName (palette));

    ASSERT_GT (rows.size(), 40u);
    for (auto& row : rows)
    {
        ASSERT_TRUE (row.text.isNotEmpty()) << row.what;
        EXPECT_EQ (row.font.getTypefacePtr().get(), pixelTypeface().get()) << row.what;

        const float width = row.font.getStringWidthFloat (row.text);
        EXPECT_GT (width, 0.0f) << row.what;
        EXPECT_LE (width, row.boxWidth) << row.what << ": \"" << row.text << "\" at " << row.font.getHeight();
    }

    // The preset name, as the drop-down's label draws it (the toolkit's face):
    // the init preset and a long name of 24 characters are shown whole.
    auto* presetLabel = dynamic_cast<juce::Label*> (Probe::presetBox (w).getChildComponent (0));
    ASSERT_NE (presetLabel, nullptr);
    const auto presetFont = presetLabel->getLookAndFeel().getLabelFont (*presetLabel);
    const auto presetBoxWidth = (float) presetLabel->getBorderSize().subtractedFrom (presetLabel->getLocalBounds()).getWidth();
    EXPECT_FLOAT_EQ (presetFont.getHeight(), 14.0f);
    for (const char* name : { "(Init)", "Resonant Sweep Bank 24dB" })
    {
        EXPECT_GT (presetFont.getStringWidthFloat (name), 0.0f) << name;
        EXPECT_LE (presetFont.getStringWidthFloat (name), presetBoxWidth) << name;
    }

    // The title, in the toolkit's face for the product's name rather than the pixel font.
    auto& title = Probe::titleLabel (w);
    const auto titleFont = title.getLookAndFeel().getLabelFont (title);
    EXPECT_FLOAT_EQ (titleFont.getHeight(), 27.0f);
    EXPECT_NE (titleFont.getTypefacePtr().get(), pixelTypeface().get());
    EXPECT_GT (titleFont.getStringWidthFloat (title.getText()), 0.0f);
    EXPECT_LE (titleFont.getStringWidthFloat (title.getText()),
               (float) title.getBorderSize().subtractedFrom (title.getLocalBounds()).getWidth());
    EXPECT_LE (titleFont.getHeight(), (float) title.getHeight());
}
}
