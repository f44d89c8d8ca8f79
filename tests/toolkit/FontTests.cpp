/*
 * Tests that text drawn through the toolkit's look resolves to the embedded Open Sans faces,
 * whatever family, style or default face a font asks for. The resolved font keeps the original
 * height, scale, kerning and underline. A fixture attaches a TavricLookAndFeel to a bare component
 * so that resolveFont sees the toolkit look, and helpers paint a word into an image so that a
 * resolved font and a reference font can be compared pixel by pixel. Later groups cover the global
 * TypefaceRegistry (lookup, replacement and use from two threads), CJK script detection, label
 * font rules, and fallback faces. The fallback tests check that East Asian preset names draw as
 * real glyphs in menus and in the preset strip.
 */
#include "toolkit/ComboboxSubmenu.h"
#include "toolkit/TavricFonts.h"
#include "toolkit/TavricLookAndFeel.h"

#include "EastAsianNames.h"
#include "GuiTestSupport.h"
#include "KelvaneResources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    // A component that draws with the toolkit's look; JUCE's default look stays its own.
    class FontTest : public ::testing::Test
    {
    protected:
        // The look is detached in the destructor body, which runs before any member is destroyed,
        // so the component never holds a look that is being torn down.
        FontTest() { component.setLookAndFeel (&lookAndFeel); }
        ~FontTest() override { component.setLookAndFeel (nullptr); }

        // Declared before the component, so it is built first and destroyed last.
        TavricLookAndFeel lookAndFeel;
        juce::Component component;
    };

    // Paints the word centred in black on a white 140 x 40 image, so that ink can be counted
    // against white and two fonts can be compared image to image.
    juce::Image drawWord (const juce::Font& font, const juce::String& word = "INPUT")
    {
        return paintToImage (140, 40, [&] (juce::Graphics& g)
                             {
                                 g.setColour (juce::Colours::black);
                                 g.setFont (font);
                                 g.drawText (word, 0, 0, 140, 40, juce::Justification::centred, false);
                             },
                             juce::Colours::white);
    }

    // Builds a face from the embedded pixel font's bytes. Tests use it as a face that is clearly
    // not Open Sans.
    juce::Typeface::Ptr makeEgaTypeface()
    {
        return juce::Typeface::createSystemTypefaceFor (KelvaneResources::Px_IBM_EGA8_ttf,
                                                        (size_t) KelvaneResources::Px_IBM_EGA8_ttfSize);
    }

    // A family name that the first test asserts is absent from the system, so fonts that ask for
    // it exercise the fallback path.
    juce::String missingFamily()
    {
        return "Kelvane Family That Is Not Installed";
    }
}

TEST_F (FontTest, EveryFontPathDrawsInTheEmbeddedFace)
{
    // If this family were installed, the two "not installed" rows below would be testing an
    // ordinary installed family instead of the fallback.
    ASSERT_FALSE (isInstalledTypefaceFamily (missingFamily()));

    // bold records which embedded face is expected, not the font's bold flag: the rows that
    // combine bold with italic or underline expect the regular face.
    struct Path
    {
        const char* what;
        juce::Font font;
        bool bold;
    };

    const Path paths[] = {
        { "default name", juce::Font (14.0f), false },
        { "TavricKnob", juce::Font ("TavricKnob", 14.0f, juce::Font::plain), false },
        { "bold", juce::Font (14.0f, juce::Font::bold), true },
        { "TavricKnob bold", juce::Font ("TavricKnob", 14.0f, juce::Font::bold), true },
        { "TavricKnob bold and italic", juce::Font ("TavricKnob", 14.0f, juce::Font::bold | juce::Font::italic), false },
        { "bold and underlined", juce::Font (14.0f, juce::Font::bold | juce::Font::underlined), false },
        { "a name not installed", juce::Font (missingFamily(), 14.0f, juce::Font::plain), false },
        { "a name not installed, bold", juce::Font (missingFamily(), 14.0f, juce::Font::bold), true },
        // The system may have Open Sans as well; the embedded face must still win.
        { "Open Sans by name", juce::Font ("Open Sans", 14.0f, juce::Font::plain), false },
        { "Open Sans Bold by name", juce::Font ("Open Sans", 14.0f, juce::Font::bold), true },
    };

    for (auto& path : paths)
    {
        SCOPED_TRACE (path.what);

        // resolveFont goes through the component's look, which is the toolkit look here. Identity
        // of the typeface pointer is compared, not the family name.
        const auto resolved = resolveFont (component, path.font);
        const auto expected = path.bold ? getOpenSansBold() : getOpenSansRegular();

        // Comparing the pointer shows that the shared embedded face object is used. An installed
        // Open Sans would be a different object.
        EXPECT_EQ (resolved.getTypefacePtr().get(), expected.get());
        EXPECT_EQ (resolved.getHeight(), path.font.getHeight());

        // More than 60 dark pixels on the white 140 x 40 image shows that real glyphs were drawn,
        // not an empty string.
        const auto image = drawWord (resolved);
        EXPECT_GT (countInk (image, juce::Colours::white), 60);
        // The reference uses the expected face directly at the same 14 px with the same underline.
        // Tolerance 0 requires the two images to be identical.
        auto reference = juce::Font (expected).withHeight (14.0f);
        reference.setUnderline (path.font.isUnderlined());
        EXPECT_TRUE (imagesMatch (image, drawWord (reference), 0));
    }
}

TEST_F (FontTest, BoldDrawsWithTheBoldFaceNotAHeavierRegular)
{
    // At 20 px both words draw large enough for stroke weight to show in the ink count.
    const auto regular = drawWord (resolveFont (component, juce::Font (20.0f)));
    const auto bold = drawWord (resolveFont (component, juce::Font (20.0f, juce::Font::bold)));

    // makeOpenSansFont with its bold argument must pick the bold face object itself, not a
    // synthesised heavier regular.
    EXPECT_EQ (makeOpenSansFont (20.0f, true).getTypefacePtr().get(), getOpenSansBold().get());
    // Pixels darker than 128 are counted. The bold face's thicker strokes must produce more of
    // them than the regular face does.
    EXPECT_GT (countInk (bold, juce::Colours::white, 128), countInk (regular, juce::Colours::white, 128));
}

TEST_F (FontTest, TheWindowsDefaultFaceDoesNotReachToolkitText)
{
    // The editor gives the shared look a pixel font as its default face; the
    // toolkit's own texts (menus, side panel, dialogs) stay in Open Sans.
    lookAndFeel.setDefaultSansSerifTypeface (makeEgaTypeface());

    // Even with the pixel font set as the look's default sans-serif face, a plain font and the
    // popup menu font both stay on the embedded regular face.
    EXPECT_EQ (resolveFont (component, juce::Font (15.0f)).getTypefacePtr().get(), getOpenSansRegular().get());
    EXPECT_EQ (lookAndFeel.getPopupMenuFont().getTypefacePtr().get(), getOpenSansRegular().get());
}

// Floats are compared with EXPECT_EQ, so each value must pass through resolving unchanged. The
// cases include the tiny 0.1 height and a negative kerning.
TEST_F (FontTest, ResolvingKeepsHeightScaleKerningAndUnderline)
{
    struct Case
    {
        float height, scale, kerning;
        bool underlined;
    };

    const Case cases[] = {
        { 14.0f, 1.0f, 0.0f, false },
        { 9.5f, 0.8f, 0.01f, false },
        { 50.0f, 1.3f, -0.05f, true },
        { 0.1f, 1.0f, 0.0f, false },
    };

    for (auto& c : cases)
    {
        auto font = juce::Font ("TavricKnob", c.height, c.underlined ? juce::Font::underlined : juce::Font::plain)
                        .withHorizontalScale (c.scale)
                        .withExtraKerningFactor (c.kerning);

        const auto resolved = resolveFont (component, font);

        EXPECT_EQ (resolved.getHeight(), font.getHeight());
        EXPECT_EQ (resolved.getHorizontalScale(), c.scale);
        EXPECT_EQ (resolved.getExtraKerningFactor(), c.kerning);
        EXPECT_EQ (resolved.isUnderlined(), c.underlined);
        // The family "TavricKnob" is mapped to the regular face whatever height, scale or kerning
        // it carries.
        EXPECT_EQ (resolved.getTypefacePtr().get(), getOpenSansRegular().get());
    }
}

TEST_F (FontTest, InstalledFamiliesOtherThanTheDefaultKeepTheirOwnFace)
{
    const auto families = juce::Font::findAllTypefaceNames();
    // Takes the first installed family, or the second when Open Sans comes first. JUCE's
    // StringArray returns an empty string for an index out of range, so a system with one family
    // or none yields an empty name.
    const auto other = families.indexOf ("Open Sans") == 0 ? families[1] : families[0];

    if (other.isEmpty())
        GTEST_SKIP() << "the system has no other typeface family";

    const auto resolved = resolveFont (component, juce::Font (other, 14.0f, juce::Font::plain));
    // Only families the look maps itself are redirected; any other installed family keeps its own
    // face.
    EXPECT_NE (resolved.getTypefacePtr().get(), getOpenSansRegular().get());
    // The bar is lower than the 60 used for Open Sans, since an arbitrary system face may draw
    // "INPUT" thinner or smaller.
    EXPECT_GT (countInk (drawWord (resolved), juce::Colours::white), 20);
}

//==============================================================================
TEST_F (FontTest, RegisteredTypefacesAreFoundByNameAndStyle)
{
    // The registry is global and shared by every test, so this test uses a name no other test
    // registers.
    auto ega = makeEgaTypeface();
    ASSERT_NE (ega, nullptr);

    const juce::String name = "Modern DOS 8x14 (registry test)";
    // The name must be unknown before adding, or the later lookups would prove nothing.
    EXPECT_EQ (TypefaceRegistry::find (name, "Regular"), nullptr);

    TypefaceRegistry::add (name, ega);

    // Any style of a registered name falls back to the name's first face.
    for (auto flags : { juce::Font::plain, juce::Font::bold, juce::Font::italic })
    {
        // Plain, bold and italic requests for the registered name all resolve to the single
        // registered face.
        const auto resolved = resolveFont (component, juce::Font (name, 14.0f, flags));
        EXPECT_EQ (resolved.getTypefacePtr().get(), ega.get());
        EXPECT_GT (countInk (drawWord (resolved), juce::Colours::white), 60);
    }

    // The same name and style again replaces the face.
    auto second = makeEgaTypeface();
    // The key is the name plus the face's own style, so a second face with the same style replaces
    // the first.
    TypefaceRegistry::add (name, second);
    EXPECT_EQ (TypefaceRegistry::find (name, ega->getStyle()).get(), second.get());

    // Nothing is registered without a name or a face.
    TypefaceRegistry::add ({}, ega);
    TypefaceRegistry::add ("Kelvane empty entry", nullptr);
    EXPECT_EQ (TypefaceRegistry::find ({}, ega->getStyle()), nullptr);
    EXPECT_EQ (TypefaceRegistry::find ("Kelvane empty entry", "Regular"), nullptr);
}

TEST_F (FontTest, OpenSansIsRegisteredFromTheStart)
{
    // Before any test registers anything, the two embedded faces are found under "Open Sans" with
    // the styles "Regular" and "Bold".
    EXPECT_EQ (TypefaceRegistry::find ("Open Sans", "Regular").get(), getOpenSansRegular().get());
    EXPECT_EQ (TypefaceRegistry::find ("Open Sans", "Bold").get(), getOpenSansBold().get());
    // Repeated calls return the same face object, which is what lets every other test compare raw
    // pointers.
    EXPECT_EQ (getOpenSansRegular().get(), getOpenSansRegular().get());
}

TEST_F (FontTest, TwoThreadsRegisterAndResolveAtOnce)
{
    // failed is written on the resolving thread and read on this one after the joins, so it is
    // atomic.
    std::atomic<bool> failed { false };

    std::thread registering ([&]
    {
        // 200 additions cycle through seven names (i % 7), so the same keys are replaced again and
        // again while the other thread reads them.
        for (int i = 0; i < 200; ++i)
            TypefaceRegistry::add ("Kelvane thread face " + juce::String (i % 7), getOpenSansBold());
    });

    std::thread resolving ([&]
    {
        for (int i = 0; i < 200; ++i)
        {
            // Each resolve races with the additions. Before its name is registered a font falls
            // back to the regular face, and afterwards it gets the bold face; nothing else may
            // appear.
            const auto font = resolveFont (lookAndFeel, juce::Font ("Kelvane thread face " + juce::String (i % 7), 14.0f, juce::Font::plain));

            if (font.getTypefacePtr() != getOpenSansBold() && font.getTypefacePtr() != getOpenSansRegular())
                failed = true;
        }
    });

    registering.join();
    resolving.join();

    EXPECT_FALSE (failed.load());
    // Seven names times many passes leave "Kelvane thread face 3" registered under the bold face's
    // style.
    EXPECT_EQ (TypefaceRegistry::find ("Kelvane thread face 3", "Bold").get(), getOpenSansBold().get());
}

//==============================================================================
TEST (CjkScript, TheFirstCodePointInARangeDecides)
{
    struct Case
    {
        // script codes: 0 none, 1 kana, 2 Hangul, 3 Han, as the ranges below show.
        juce::juce_wchar codePoint;
        int script;
    };

    // The edges of every range and their neighbours outside.
    const Case cases[] = {
        { 0x303f, 0 }, { 0x3040, 1 }, { 0x30ff, 1 }, { 0x3100, 0 },
        { 0x31ef, 0 }, { 0x31f0, 1 }, { 0x31ff, 1 },
        { 0x10ff, 0 }, { 0x1100, 2 }, { 0x11ff, 2 }, { 0x1200, 0 },
        { 0x312f, 0 }, { 0x3130, 2 }, { 0x318f, 2 }, { 0x3190, 0 },
        { 0xabff, 0 }, { 0xac00, 2 }, { 0xd7af, 2 }, { 0xd7b0, 0 },
        { 0x33ff, 0 }, { 0x3400, 3 }, { 0x4dbf, 3 }, { 0x4dc0, 0 },
        { 0x4dff, 0 }, { 0x4e00, 3 }, { 0x9fff, 3 }, { 0xa000, 0 },
        { 0xf8ff, 0 }, { 0xf900, 3 }, { 0xfaff, 3 }, { 0xfb00, 0 },
        { 0x1ffff, 0 }, { 0x20000, 3 }, { 0x323af, 3 }, { 0x323b0, 0 },
    };

    // Each code point sits between Latin letters ("ab" before and "cd" after), so only that one
    // character can set the script.
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c.codePoint).toStdString());
        EXPECT_EQ (detectCjkScript ("ab" + juce::String::charToString (c.codePoint) + "cd"), c.script);
    }

    // Empty text and text without any CJK character both give 0.
    EXPECT_EQ (detectCjkScript ({}), 0);
    EXPECT_EQ (detectCjkScript ("INPUT 100%"), 0);
    // Mixed text takes the script of its first CJK code point: kana before Han gives 1, Han before
    // kana gives 3.
    EXPECT_EQ (detectCjkScript (juce::String::fromUTF8 ("Preset \xe3\x81\x8b\xe6\xbc\xa2")), 1); // kana, then Han
    EXPECT_EQ (detectCjkScript (juce::String::fromUTF8 ("\xe6\xbc\xa2\xe3\x81\x8b")), 3);        // Han, then kana
}

TEST (CjkScript, EachScriptGetsAFontOfTheLabelsSize)
{
    // The label font sets height, bold, scale and kerning, so each of them can be checked after
    // the face changes.
    const auto labelFont = juce::Font (17.0f, juce::Font::bold).withHorizontalScale (0.9f).withExtraKerningFactor (0.02f);

    for (int script = 1; script <= 3; ++script)
    {
        // For each script, the face comes from findCjkFamily, or from JUCE's default sans-serif
        // name when no family is found; every other attribute is copied from the label font.
        const auto font = makeCjkFont (script, labelFont);
        const auto family = findCjkFamily (script);

        EXPECT_EQ (font.getTypefaceName(), family.isEmpty() ? juce::Font::getDefaultSansSerifFontName() : family);
        EXPECT_EQ (font.getHeight(), 17.0f);
        EXPECT_TRUE (font.isBold());
        EXPECT_EQ (font.getHorizontalScale(), 0.9f);
        EXPECT_EQ (font.getExtraKerningFactor(), 0.02f);
    }

    // Script numbers outside 1 to 3 have no family.
    EXPECT_TRUE (findCjkFamily (0).isEmpty());
    EXPECT_TRUE (findCjkFamily (4).isEmpty());
}

//==============================================================================
TEST_F (FontTest, LabelFontRules)
{
    const auto kanaAfterLatin = juce::String::fromUTF8 ("Preset \xe3\x81\x8b\xe3\x81\xaa");
    const auto chinese = juce::String::fromUTF8 ("\xe4\xb8\xad\xe6\x96\x87");

    // ownFont means the label's font is returned exactly as set; boldPluginName is the fixed
    // heading style.
    enum class Expect { regular, bold, cjk, boldPluginName, ownFont };

    struct Case
    {
        const char* what;
        juce::String name, text;
        juce::Font font;
        Expect expect;
    };

    const Case cases[] = {
        { "plain label", {}, "INPUT", juce::Font (15.0f), Expect::regular },
        { "bold label", {}, "INPUT", juce::Font (15.0f, juce::Font::bold), Expect::bold },
        { "a family not installed", {}, "INPUT", juce::Font (missingFamily(), 12.0f, juce::Font::plain), Expect::regular },
        { "kana after Latin letters", {}, kanaAfterLatin, juce::Font (15.0f), Expect::cjk },
        { "pluginName", "pluginName", "Kelvane", juce::Font (15.0f), Expect::boldPluginName },
        { "pluginName with Chinese text", "pluginName", chinese, juce::Font (15.0f), Expect::cjk },
        { "ignoreFont", "ignoreFont", "INPUT", juce::Font (missingFamily(), 11.0f, juce::Font::italic), Expect::ownFont },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The label's component name selects its rule ("pluginName", "ignoreFont"), and its text
        // decides whether a CJK face is needed.
        juce::Label label (c.name, c.text);
        label.setFont (c.font);
        // getLabelFont is asked for the font directly, without drawing the label.
        const auto font = lookAndFeel.getLabelFont (label);

        switch (c.expect)
        {
            case Expect::regular:
            case Expect::bold:
                // Plain and bold labels, including those asking for a missing family, get the
                // matching embedded face at the label's own height.
                EXPECT_EQ (font.getTypefacePtr().get(), (c.expect == Expect::bold ? getOpenSansBold() : getOpenSansRegular()).get());
                EXPECT_EQ (font.getHeight(), c.font.getHeight());
                break;

            // Any CJK text, even after Latin letters, leaves Open Sans but keeps the label's
            // height.
            case Expect::cjk:
                EXPECT_NE (font.getTypefaceName(), "Open Sans");
                EXPECT_EQ (font.getHeight(), c.font.getHeight());
                break;

            // The pluginName label ignores its 15 px font: it is drawn in the bold face at 27 px
            // with kerning 0.01. Chinese text overrides this and takes the CJK rule instead.
            case Expect::boldPluginName:
                EXPECT_EQ (font.getTypefacePtr().get(), getOpenSansBold().get());
                EXPECT_EQ (font.getHeight(), 27.0f);
                EXPECT_EQ (font.getExtraKerningFactor(), 0.01f);
                break;

            case Expect::ownFont:
                // The ignoreFont label keeps the missing family, the italic style and 11 px
                // unchanged.
                EXPECT_EQ (font, c.font);
                break;
        }
    }
}

//==============================================================================
// Names in the user's own language: the embedded face has no kana, Hangul or
// Han and would draw each as the same empty box. Pairs of names of equal
// length with different letters: boxes look alike, glyphs do not.
namespace
{
    // How the embedded face alone draws a text: the reference for boxes.
    juce::Image drawnInOpenSans (const juce::String& text, int width, int height)
    {
        // Only the embedded face is used, so characters it lacks all come out as the same box, and
        // two names of equal length draw identically.
        return paintToImage (width, height, [&] (juce::Graphics& g)
                             {
                                 g.setColour (juce::Colours::black);
                                 g.setFont (makeOpenSansFont (16.0f));
                                 g.drawText (text, 0, 0, width, height, juce::Justification::centred, false);
                             },
                             juce::Colours::white);
    }
}

TEST (FallbackFonts, TheEmbeddedFaceDrawsBoxesForEastAsianLetters)
{
    // The premise of the tests below: boxes, all alike.
    for (auto& names : eastAsianNames())
    {
        SCOPED_TRACE (names.language);
        // typefaceCovers is false for the first name of each pair, and with tolerance 0 the two
        // names draw to identical images, so a match here means boxes.
        EXPECT_FALSE (typefaceCovers (*getOpenSansRegular(), names.first));
        EXPECT_TRUE (imagesMatch (drawnInOpenSans (names.first, 120, 30), drawnInOpenSans (names.second, 120, 30), 0));

        // An installed face draws them (the tests' set-up installs one).
        auto face = findTypefaceForText (names.first + " " + names.second + " Bass 1");
        ASSERT_NE (face, nullptr);
        EXPECT_TRUE (typefaceCovers (*face, names.first + " " + names.second + " Bass 1"));
    }

    // Latin text with an accented letter is covered; empty text counts as covered.
    EXPECT_TRUE (typefaceCovers (*getOpenSansRegular(), "Bass Drum 1 (Init) \xc3\xa9"));
    EXPECT_TRUE (typefaceCovers (*getOpenSansRegular(), {}));

    // A font whose face draws the text stays as it is.
    const auto font = makeOpenSansFont (16.0f).withExtraKerningFactor (0.01f);
    // When the face already covers the text, fontForText returns the same face.
    EXPECT_EQ (fontForText (font, "Bass").getTypefacePtr(), getOpenSansRegular());

    // Otherwise the face changes and nothing else.
    const auto bold = makeOpenSansFont (17.0f, true).withHorizontalScale (0.9f).withExtraKerningFactor (0.02f);
    auto underlined = bold;
    underlined.setUnderline (true);
    // For uncovered text, only the face is replaced: height 17, underline, scale 0.9 and kerning
    // 0.02 all carry over.
    const auto other = fontForText (underlined, eastAsianNames()[0].first);
    EXPECT_NE (other.getTypefacePtr(), getOpenSansBold());
    EXPECT_EQ (other.getHeight(), 17.0f);
    EXPECT_TRUE (other.isUnderlined());
    EXPECT_EQ (other.getHorizontalScale(), 0.9f);
    EXPECT_EQ (other.getExtraKerningFactor(), 0.02f);
}

TEST_F (FontTest, PresetNamesInAMenuDrawAsGlyphsAndAreMeasuredInTheirFace)
{
    const juce::Colour background (0xffd2d2d2);

    // Draws one enabled menu item with no highlight, tick, submenu, shortcut or icon on the grey
    // background, so only its text varies.
    const auto item = [&] (const juce::String& text)
    {
        return paintToImage (200, 24, [&] (juce::Graphics& g)
                             {
                                 lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, false, false,
                                                                text, {}, nullptr, nullptr);
                             },
                             background);
    };

    for (auto& names : eastAsianNames())
    {
        SCOPED_TRACE (names.language);
        // drawnAsGlyphs compares two items drawn from different names of equal length. Boxes would
        // look alike, real glyphs do not.
        EXPECT_TRUE (drawnAsGlyphs (item (names.first), item (names.second), background));

        // The item is as wide as its text in the face that draws it, not in
        // the embedded face's boxes.
        int width = 0, height = 0;
        // JUCE's measure is the string width plus twice the item height: 24 x 2 = 48. The text
        // width must come from the face that actually draws the name.
        lookAndFeel.getIdealPopupMenuItemSize (names.first, false, 24, width, height);
        EXPECT_EQ (height, 24);

        // (Font 16 is below 24 / 1.3, so JUCE's rule keeps its height.)
        const auto drawing = fontForText (lookAndFeel.getPopupMenuFont(), names.first);
        // The fallback face's glyphs are wider than the embedded face's boxes, so measuring with
        // the boxes would give a menu too narrow for the text.
        EXPECT_GT (drawing.getStringWidth (names.first), makeOpenSansFont (16.0f).getStringWidth (names.first));
        EXPECT_EQ (width, drawing.getStringWidth (names.first) + 48);
        EXPECT_NE (drawing.getTypefacePtr(), getOpenSansRegular());
    }

    // Latin names keep the embedded face and JUCE's measure.
    int width = 0, height = 0;
    // Latin text keeps the popup menu font, so the width is its string width plus 48.
    lookAndFeel.getIdealPopupMenuItemSize ("Bass", false, 24, width, height);
    const auto latin = lookAndFeel.getPopupMenuFont();
    EXPECT_EQ (width, latin.getStringWidth ("Bass") + 48);
}

TEST_F (FontTest, ThePresetNameStripDrawsEastAsianNamesAsGlyphs)
{
    // Builds a fresh 202 x 25 preset strip inside the fixture component, so it draws with the
    // toolkit look. The strip is removed before it goes out of scope.
    const auto strip = [&] (const juce::String& name)
    {
        ComboboxSubmenu dropDown;
        component.setSize (202, 25);
        component.addAndMakeVisible (dropDown);
        dropDown.setBounds (0, 0, 202, 25);
        dropDown.setCurrentPreset (name, true, false);
        auto image = paintToImage (dropDown, 1.0f, juce::Colours::black);
        component.removeChildComponent (&dropDown);
        return image;
    };

    for (auto& names : eastAsianNames())
    {
        SCOPED_TRACE (names.language);
        // Names are checked alone and after the Latin "Bass ", so mixed text also switches to a
        // face with glyphs.
        EXPECT_TRUE (drawnAsGlyphs (strip (names.first), strip (names.second), juce::Colours::black));
        EXPECT_TRUE (drawnAsGlyphs (strip ("Bass " + names.first), strip ("Bass " + names.second), juce::Colours::black));
    }
}
