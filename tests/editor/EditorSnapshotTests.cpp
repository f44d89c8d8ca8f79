// The whole editor as a host shows it: pictures of the default editor against
// references, probes of the window painted with its controls, the editor at
// other scales, and every text the window can show against its box.
// Runs with no installed font, so only the embedded faces can draw.

#include "editor/BandReadout.h"
#include "editor/ButtonImages.h"
#include "editor/KelvaneEditor.h"
#include "editor/KelvanePluginWindow.h"
#include "editor/Palettes.h"
#include "editor/PixelFont.h"
#include "editor/RetroLookAndFeel.h"
#include "editor/WindowPainting.h"
#include "processor/Kelvane.h"
#include "toolkit/FallbackFonts.h"

#include "GuiTestSupport.h"
#include "WindowParts.h"
#include "ReferencePictures.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace kelvane;
using namespace kelvane::testing;

namespace editor_snapshot_tests
{
    using Parts = WindowParts;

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
    p.getKelvaneParameters().midiModeParameter->setValueNotifyingHost (1.0f);
    auto& e = openEditor();
    window().toggleCrt();
    ASSERT_FALSE (window().isCrtOn());
    ASSERT_NE (Parts::keyboard (window()), nullptr);
    ASSERT_TRUE (Parts::keyboard (window())->isVisible());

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
    p.getKelvaneParameters().bandLevelParameters[(size_t) halfBand]->setValueNotifyingHost (0.5f);
    openEditor();
    auto& w = window();
    w.toggleCrt();
    ASSERT_EQ (w.getPaletteIndex(), 0);
    ASSERT_EQ (w.currentPaletteColours().background, plainBackground);
    ASSERT_EQ (w.currentPaletteColours().secondary, plainSecondary);
    ASSERT_EQ (w.currentPaletteColours().foreground, plainForeground);

    // The poll brings the bars up to the parameters; it is not there yet.
    Parts::bar (w, halfBand).setValue (0.5, juce::dontSendNotification);
    const auto image = paintToImage (w);

    // Background, and the band field between two bars.
    EXPECT_TRUE (pixelIs (image, 5, 300, plainBackground, 0));
    EXPECT_TRUE (pixelIs (image, 950, 40, plainBackground, 0));
    EXPECT_TRUE (pixelIs (image, 66, 107, plainSecondary, 0));

    // The bar at 0.5: its bottom segment lit, a segment near its top not,
    // taken where no grid line crosses it.
    const auto bar = Parts::bar (w, halfBand).getBounds();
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
    p.getKelvaneParameters().shiftParameter->setValueNotifyingHost (p.getKelvaneParameters().shiftParameter->convertTo0to1 (2.0f));
    ASSERT_EQ (p.getKelvaneParameters().shiftParameter->getCurrentValueAsText(), "+1 ST");
    w.getControlPanel().refreshFromProcessor();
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
        ASSERT_DOUBLE_EQ (processor->getViewSettings().windowScale, c.scale);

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
    auto& sync = Parts::syncButton (w);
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
    for (auto* button : Parts::lockableButtons (w))
    {
        EXPECT_EQ (button->getNormalImage().getWidth(), 3 * button->getWidth()) << button->getTitle();
        EXPECT_EQ (button->getDownImage().getHeight(), 3 * button->getHeight()) << button->getTitle();
    }
    EXPECT_EQ (sync.getBounds(), where);

    // The picture at 3 is sharp at 3: the button painted at that scale shows it pixel for pixel.
    const auto painted = paintToImage (sync, 3.0f);
    EXPECT_TRUE (imagesMatch (painted, sync.getNormalImage(), 2));

    // A rebuild keeps the scale; back down to 2 when the editor shrinks.
    w.buildParts();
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
    auto& look = Parts::retroLookAndFeel (w);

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

    textButton (Parts::ringModActionButton (w), "RANDOM");
    textButton (Parts::flipButton (w), "FLIP");
    for (auto* text : { "ANALYZE", "ANALYZING", "APPLY" })
        textButton (Parts::analyseButton (w), text);

    for (auto& choice : p.getKelvaneParameters().shiftParameter->choices)
        textButton (Parts::shiftButton (w), choice);

    // Labels draw inside their borders.
    const auto label = [&] (juce::Label& l, const juce::String& text)
    {
        rows.push_back ({ "label " + text, text, l.getFont(),
                          (float) l.getBorderSize().subtractedFrom (l.getLocalBounds()).getWidth() });
    };

    ASSERT_EQ (Parts::controlLabels (w).size(), 12);
    for (auto* caption : Parts::controlLabels (w))
        label (*caption, caption->getText());

    label (Parts::flashLabel (w), "ON!");
    label (Parts::flashLabel (w), "OFF!");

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
    textButton (Parts::madeWithButton (w), "MADE WITH QUENNICK");
    for (int palette = 0; palette < paletteCount; ++palette)
        textButton (Parts::paletteButton (w), paletteName (palette));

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
    auto* presetLabel = dynamic_cast<juce::Label*> (Parts::presetBox (w).getChildComponent (0));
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
    auto& title = Parts::titleLabel (w);
    const auto titleFont = title.getLookAndFeel().getLabelFont (title);
    EXPECT_FLOAT_EQ (titleFont.getHeight(), 27.0f);
    EXPECT_NE (titleFont.getTypefacePtr().get(), pixelTypeface().get());
    EXPECT_GT (titleFont.getStringWidthFloat (title.getText()), 0.0f);
    EXPECT_LE (titleFont.getStringWidthFloat (title.getText()),
               (float) title.getBorderSize().subtractedFrom (title.getLocalBounds()).getWidth());
    EXPECT_LE (titleFont.getHeight(), (float) title.getHeight());
}
}

//==============================================================================
// Every label and value text the window can show, at each scale a stored
// window size can give, fits its box and is drawn whole by a face that has
// its letters.
namespace editor_snapshot_tests
{
    const juce::Colour grey (0xff808080);

    // One text the window can show: the font and box it is drawn in, and a
    // picture of its place at a scale with the text or without it.
    struct ShownText
    {
        juce::String what, text;
        juce::Font font;
        juce::Rectangle<float> box;     // in the picture's own design pixels
        std::function<juce::Image (bool withText, float scale)> picture;

        // A picture made once at its own scale (the toggles'): drawn at that
        // many pixels a design pixel whatever the editor's scale.
        float ownScale = 0.0f;

        // The band readout: the design's bounds, font and text leave the
        // longest readouts (a five-digit frequency, or a sharp, at full level)
        // up to 11 px wider than the label's box, and the label squeezes them
        // onto its line. They must still show whole, on one line.
        bool squeezedWhenLong = false;

        // The knobs narrow a value text to the circle their pointer leaves
        // free: the width it is drawn at, asked after the picture is made.
        std::function<float()> drawnWidthScale;
    };

    // The pixels where two pictures of one size differ: the text's ink.
    juce::Rectangle<int> differingBounds (const juce::Image& a, const juce::Image& b, int& count)
    {
        count = 0;
        juce::Rectangle<int> bounds;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (! coloursMatch (a.getPixelAt (x, y), b.getPixelAt (x, y), 24))
                {
                    ++count;
                    const juce::Rectangle<int> pixel (x, y, 1, 1);
                    bounds = bounds.isEmpty() ? pixel : bounds.getUnion (pixel);
                }

        return bounds;
    }

    // The text in the font at the scale on one line with room to spare: how
    // wide its ink is when nothing cuts, squeezes or shortens it.
    int freeInkWidth (const juce::String& text, const juce::Font& font, float scale)
    {
        const float width = font.getStringWidthFloat (text) + 20.0f, height = font.getHeight() * 2.0f;
        const auto image = paintToImage ((int) std::ceil (width * scale), (int) std::ceil (height * scale),
                                         [&] (juce::Graphics& g)
                                         {
                                             g.addTransform (juce::AffineTransform::scale (scale));
                                             g.setColour (juce::Colours::white);
                                             g.setFont (font);
                                             g.drawText (text, juce::Rectangle<float> (0.0f, 0.0f, width, height),
                                                         juce::Justification::centred, false);
                                         },
                                         juce::Colours::black);
        return inkBounds (image, juce::Colours::black).getWidth();
    }

    class EditorScaleTextTest : public EditorSnapshotTest
    {
    protected:
        // A component painted at a scale with the text put in, or with none.
        template <typename Component, typename Set>
        static std::function<juce::Image (bool, float)> componentPicture (Component& c, juce::String text, Set set)
        {
            return [&c, text, set] (bool withText, float scale)
            {
                set (c, withText ? text : juce::String());
                auto image = paintToImage (c, scale, grey);
                return image;
            };
        }

        std::vector<ShownText> everyShownText()
        {
            auto& p = *processor;
            auto& w = window();
            std::vector<ShownText> rows;

            // Labels: the captions, the flash, the band readout and the title.
            const auto label = [&] (const juce::String& what, juce::Label& l, const juce::String& text)
            {
                const auto font = l.getLookAndFeel().getLabelFont (l);
                const auto box = l.getBorderSize().subtractedFrom (l.getLocalBounds()).toFloat();
                rows.push_back ({ what, text, font, box,
                                  componentPicture (l, text, [] (juce::Label& c, const juce::String& t)
                                                    {
                                                        c.setText (t, juce::dontSendNotification);
                                                    }),
                                  0.0f, &l == &Parts::bandReadoutLabel (w) });
            };

            for (auto* caption : Parts::controlLabels (w))
                label ("caption", *caption, caption->getText());

            label ("flash", Parts::flashLabel (w), "ON!");
            label ("flash", Parts::flashLabel (w), "OFF!");
            label ("title", Parts::titleLabel (w), Parts::titleLabel (w).getText());

            // The preset name in the header's drop-down: the init state and a long name.
            if (auto* presetLabel = dynamic_cast<juce::Label*> (Parts::presetBox (w).getChildComponent (0)))
                for (const char* name : { "(Init)", "Resonant Sweep Bank 24dB" })
                    label ("preset", *presetLabel, name);

            // The readout for the outer bands at every shift and in MIDI mode
            // with the highest note retuned, at the levels whose texts differ.
            std::array<float, windowBandCount> retuned {};
            retuned.fill (12543.85f);
            const std::array<float, windowBandCount> none {};
            for (int shift = 0; shift < p.getKelvaneParameters().shiftParameter->choices.size(); ++shift)
                for (int band : { 0, 9, 47 })
                    for (double level : { 0.0, 0.5, 1.0 })
                    {
                        label ("readout", Parts::bandReadoutLabel (w), bandReadoutText (band, bandFrequency (false, none, shift, band), level));
                        label ("readout", Parts::bandReadoutLabel (w), bandReadoutText (band, bandFrequency (true, retuned, shift, band), level));
                    }

            // Text buttons in every text they take, as the look draws them.
            const auto textButton = [&] (const juce::String& what, juce::TextButton& b, const juce::String& text)
            {
                rows.push_back ({ what, text, b.getLookAndFeel().getTextButtonFont (b, b.getHeight()),
                                  b.getLocalBounds().toFloat(),
                                  componentPicture (b, text, [] (juce::TextButton& c, const juce::String& t) { c.setButtonText (t); }) });
            };

            textButton ("RANDOM", Parts::ringModActionButton (w), "RANDOM");
            textButton ("FLIP", Parts::flipButton (w), "FLIP");
            for (auto* text : { "ANALYZE", "ANALYZING", "APPLY" })
                textButton ("ANALYZE", Parts::analyseButton (w), text);
            for (auto& choice : p.getKelvaneParameters().shiftParameter->choices)
                textButton ("SHIFT", Parts::shiftButton (w), choice);
            textButton ("easter egg", Parts::madeWithButton (w), "MADE WITH QUENNICK");
            for (int palette = 0; palette < paletteCount; ++palette)
                textButton ("palette", Parts::paletteButton (w), paletteName (palette));

            // The toggles' pictures: the text on the button's face, inside its outline.
            const int imageScale = w.getButtonImageScale();
            const auto colours = w.currentPaletteColours();
            for (auto& row : buttonImageRows())
                for (const bool on : { false, true })
                {
                    const juce::String text (on ? row.onText : row.offText);
                    if (text == midiKeysIconText)
                        continue;

                    const int width = row.width, height = row.height;
                    const bool small = row.small;
                    rows.push_back ({ row.button, text, pixelFont (buttonFontHeight (width, small)),
                                      juce::Rectangle<float> (2.0f, 0.0f, (float) width - 4.0f, (float) height),
                                      [=] (bool withText, float)
                                      {
                                          const auto image = makeButtonImage (withText ? text : juce::String(), width, height,
                                                                              colours.foreground, colours.secondary, on, small, imageScale);
                                          return paintToImage (image.getWidth(), image.getHeight(),
                                                               [&] (juce::Graphics& g) { g.drawImageAt (image, 0, 0); },
                                                               grey);
                                      },
                                      (float) imageScale });
                }

            // The knobs' value texts at the ends and the default of their range.
            for (auto* knob : Parts::lockableKnobs (w))
            {
                auto* parameter = knob->getParameter();
                if (parameter == nullptr || ! knob->getStyle().showValueText)
                    continue;

                for (float value : { 0.0f, parameter->getDefaultValue(), 1.0f })
                {
                    const auto text = parameter->getText (value, 0).trim();
                    const auto area = knob->getLocalBounds().toFloat();
                    const auto inset = knob->getStyle().valueTextInset;
                    const auto box = area.reduced (area.getWidth() * inset, area.getHeight() * inset);
                    const float height = juce::jlimit (6.0f, 14.0f, juce::jmin (knob->getStyle().valueTextHeight * area.getHeight(),
                                                                                 box.getHeight(), 0.58f * box.getWidth()));
                    rows.push_back ({ knob->getTitle() + " " + juce::String (value), text, knob->valueFont.withHeight (height), box,
                                      [knob, value] (bool withText, float scale)
                                      {
                                          const auto before = knob->getValue();
                                          auto style = knob->getStyle();
                                          const auto shown = style;
                                          style.showValueText = withText;
                                          knob->setStyle (style, false);
                                          knob->setValue (value, juce::dontSendNotification);
                                          auto image = paintToImage (*knob, scale, grey);
                                          knob->setStyle (shown, false);
                                          knob->setValue (before, juce::dontSendNotification);
                                          return image;
                                      } });
                    rows.back().drawnWidthScale = [knob, text, area] { return knob->valueTextSqueeze (text, area, knob->getStyle()); };
                }
            }

            return rows;
        }
    };

TEST_F (EditorScaleTextTest, EveryTextFitsItsBoxAtEveryStoredScale)
{
    // What a stored window size opens as: clamped to 0.5 .. 2, and the size
    // the editor takes at it, whose width over 960 is the scale stored again.
    // A display scale multiplies what the window is drawn at; above 2 the
    // toggles' pictures are made at 3.
    struct Scale { const char* stored; double scale; int width, height; double display = 1.0; };
    const Scale scales[] = {
        { "0.1", 0.5, 480, 265 },  { "0.5", 0.5, 480, 265 },   { "0.6", 0.6, 576, 318 },
        { "0.75", 0.75, 720, 397 }, { "1", 1.0, 960, 530 },     { "1.25", 1.25, 1200, 662 },
        { "1.5", 1.5, 1440, 795 },  { "2", 2.0, 1920, 1060 },   { "3", 2.0, 1920, 1060 },
        { "1.25", 1.25, 1200, 662, 2.0 }, { "2", 2.0, 1920, 1060, 1.5 },
    };

    for (const auto& s : scales)
    {
        SCOPED_TRACE (juce::String ("stored ") + s.stored + " on a display at " + juce::String (s.display));
        editor = nullptr;
        processor = nullptr;
        writeProductSettings (std::string ("WindowSize=\"") + s.stored + "\"");
        auto& e = openEditor();
        ASSERT_DOUBLE_EQ (processor->getViewSettings().windowScale, s.scale);
        ASSERT_EQ (e.getWidth(), s.width);
        ASSERT_EQ (e.getHeight(), s.height);
        EXPECT_DOUBLE_EQ (e.getWidth() / (double) KelvaneEditor::designWidth, s.scale);

        const double pixelScale = s.scale * s.display;
        if (s.display != 1.0)
            window().setShownPixelScale (pixelScale);
        ASSERT_EQ (window().getButtonImageScale(), buttonImageScaleFor (pixelScale));

        auto rows = everyShownText();
        ASSERT_GT (rows.size(), 80u);

        for (auto& row : rows)
        {
            SCOPED_TRACE ((row.what + ": \"" + row.text + "\"").toStdString());
            ASSERT_TRUE (row.text.isNotEmpty());

            // A face with a glyph of its own for every letter.
            ASSERT_NE (row.font.getTypefacePtr(), nullptr);
            EXPECT_TRUE (tavric::typefaceCovers (*row.font.getTypefacePtr(), row.text)) << row.font.getTypefaceName();

            // Fits its box on one line.
            const float textWidth = row.font.getStringWidthFloat (row.text);
            const bool squeezed = row.squeezedWhenLong && textWidth > row.box.getWidth();
            EXPECT_LE (textWidth, row.box.getWidth() + (row.squeezedWhenLong ? 11.0f : 0.0f)) << "box " << row.box.toString();

            // And is drawn so: its ink at this scale lies inside the box and is
            // as wide as the text drawn freely, so nothing cut, squeezed or shortened it.
            const float scale = row.ownScale > 0.0f ? row.ownScale : (float) pixelScale;
            const auto with = row.picture (true, scale);
            const auto without = row.picture (false, scale);
            ASSERT_EQ (with.getBounds(), without.getBounds());
            int inkPixels = 0;
            const auto ink = differingBounds (with, without, inkPixels);
            EXPECT_GT (inkPixels, 0);

            const auto allowed = row.box.transformedBy (juce::AffineTransform::scale (scale)).expanded (1.0f).getSmallestIntegerContainer();
            EXPECT_TRUE (allowed.contains (ink)) << "ink " << ink.toString() << " outside " << allowed.toString();
            const auto drawnFont = row.drawnWidthScale != nullptr ? row.font.withHorizontalScale (row.drawnWidthScale()) : row.font;
            const int freeWidth = freeInkWidth (row.text, drawnFont, scale);
            if (squeezed)
                EXPECT_GE (ink.getWidth(), (int) std::floor (0.96f * (float) freeWidth) - 2) << "ink " << ink.toString();
            else
                EXPECT_NEAR (ink.getWidth(), freeWidth, 2) << "ink " << ink.toString();
        }
    }
}
}
