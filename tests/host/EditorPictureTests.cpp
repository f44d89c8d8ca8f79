// The editor as a user meets it in a host: the built VST3 module loaded
// through JUCE's hosting opens its editor in a host window on the test's own
// virtual display; the test clicks with real X input (XTest), reads the
// screen back from the X server and compares it with reference pictures in
// tests/host/data. A hosted plug-in draws into a window of its own, which no
// component snapshot of the host sees: only the server has the pixels.

#include "FreshHome.h"
#include "JuceHostedPlugin.h"
#include "ReferencePictures.h"
#include "Vst3StateBytes.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// Xlib's macros clash with JUCE's names.
#undef None
#undef Status
#undef Bool

#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <thread>

namespace juce
{
    // JUCE's own dispatch step, as its message loop calls it.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace kelvane::testing
{
    void prepareVirtualDisplay(); // VirtualDisplay.cpp
}

namespace editor_picture_tests
{
    using namespace kelvane::testing;
    namespace fs = std::filesystem;

    int ignoreXError (Display*, XErrorEvent*) { return 0; }

    constexpr int designWidth = 960, designHeight = 530;

    //==============================================================================
    // The test's own connection to the display: the user's mouse and keyboard
    // (XTest) and the screen's pixels.
    class Screen
    {
    public:
        Screen()
        {
            XSetErrorHandler (ignoreXError);
            display = XOpenDisplay (nullptr);

            int event = 0, error = 0, major = 0, minor = 0;
            hasXTest = display != nullptr && XTestQueryExtension (display, &event, &error, &major, &minor);
        }

        ~Screen()
        {
            if (display != nullptr)
                XCloseDisplay (display);
        }

        Screen (const Screen&) = delete;
        Screen& operator= (const Screen&) = delete;

        bool isReady() const { return display != nullptr && hasXTest; }

        void moveTo (juce::Point<int> position)
        {
            XTestFakeMotionEvent (display, -1, position.x, position.y, CurrentTime);
            XSync (display, False);
        }

        void button (unsigned int which, bool down)
        {
            XTestFakeButtonEvent (display, which, down ? True : False, CurrentTime);
            XSync (display, False);
        }

        void key (KeySym symbol)
        {
            const auto code = XKeysymToKeycode (display, symbol);
            XTestFakeKeyEvent (display, code, True, CurrentTime);
            XTestFakeKeyEvent (display, code, False, CurrentTime);
            XSync (display, False);
        }

        // The screen's pixels in the area, as the server holds them: the
        // host's window with the plug-in's windows and any popup over them.
        juce::Image grab (juce::Rectangle<int> area) const
        {
            juce::Image picture (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
            auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                     (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);

            if (image == nullptr)
                return {};

            const auto channel = [] (unsigned long pixel, unsigned long mask) -> juce::uint8
            {
                if (mask == 0)
                    return 0;

                int shift = 0;
                while (((mask >> shift) & 1) == 0)
                    ++shift;

                const auto top = mask >> shift;
                return (juce::uint8) (((pixel >> shift) & top) * 255 / top);
            };

            {
                juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);

                for (int y = 0; y < area.getHeight(); ++y)
                {
                    for (int x = 0; x < area.getWidth(); ++x)
                    {
                        const auto pixel = XGetPixel (image, x, y);
                        pixels.setPixelColour (x, y, juce::Colour (channel (pixel, image->red_mask),
                                                                   channel (pixel, image->green_mask),
                                                                   channel (pixel, image->blue_mask)));
                    }
                }
            }

            XDestroyImage (image);
            return picture;
        }

    private:
        Display* display = nullptr;
        bool hasXTest = false;
    };

    //==============================================================================
    // A JUCE-based DAW's plug-in window: the module loaded through JUCE's VST3
    // hosting, its editor in a top-level window of the host's at the screen's
    // top-left corner.
    class HostedEditor
    {
    public:
        HostedEditor() : instance (loadVst3()) {}

        ~HostedEditor()
        {
            closeEditor();
        }

        juce::AudioPluginInstance* plugin() { return instance.get(); }

        ::testing::AssertionResult openEditor()
        {
            if (instance == nullptr)
                return ::testing::AssertionFailure() << "JUCE's hosting did not load the module";

            editor.reset (instance->createEditorIfNeeded());

            if (editor == nullptr)
                return ::testing::AssertionFailure() << "no editor";

            window = std::make_unique<juce::Component>();
            window->setOpaque (true);
            window->setBounds (0, 0, editor->getWidth(), editor->getHeight());
            window->addAndMakeVisible (*editor);
            window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            window->setVisible (true);
            return ::testing::AssertionSuccess();
        }

        void closeEditor()
        {
            if (window != nullptr)
                window->removeChildComponent (editor.get());

            editor.reset();
            window = nullptr;
        }

        juce::Rectangle<int> bounds() const { return window != nullptr ? window->getBounds() : juce::Rectangle<int>(); }

        juce::AudioProcessorParameter* parameter (const juce::String& name) const
        {
            for (auto* p : instance->getParameters())
                if (p->getName (100) == name)
                    return p;

            return nullptr;
        }

        // The host's main loop, which also serves the module's descriptors and
        // timers (JUCE's hosting gives it a run loop).
        static void pump (int milliseconds)
        {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

            do
            {
                while (juce::dispatchNextMessageOnSystemQueue (true))
                {
                }

                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
            while (std::chrono::steady_clock::now() < until);
        }

    private:
        std::unique_ptr<juce::AudioPluginInstance> instance;
        std::unique_ptr<juce::Component> window;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

    //==============================================================================
    fs::path settingsFolder()
    {
        return fs::path (documentsFolderPath()) / "Ovaltrix" / "Settings";
    }

    // The product's settings before the module loads: the design size, the
    // first palette and the CRT look as asked.
    void writeProductSettings (bool crtOn)
    {
        fs::create_directories (settingsFolder());
        std::ofstream (settingsFolder() / "Kelvane.qzs", std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Kelvane_GLOBAL_SETTINGS WindowSize=\"1.0\" "
            << "QZ-KelvanePalette=\"0\" QZ-KelvaneCRT=\"" << (crtOn ? 1 : 0) << "\"/>\r\n";
    }

    juce::File referenceFile (const juce::String& name)
    {
        return juce::File (KELVANE_HOST_TEST_DATA).getChildFile (name);
    }

    juce::File snapshotFile (const juce::String& name)
    {
        return juce::File (KELVANE_HOST_SNAPSHOT_OUTPUT).getChildFile (name);
    }

    // Points of the window in design pixels (the editor opens at scale 1).
    namespace at
    {
        const juce::Point<int> logo { 20, 23 }, presetBox { 400, 21 }, savePreset { 519, 21 }, randomizer { 583, 21 },
                               midiKeys { 721, 78 }, ringMod { 526, 78 },
                               softClip { 54, 404 };

        // The save window's panel is centred: 320 x 261 at (320, 134); its
        // rows start 49 below its top, 28 apart, the boxes right of 76 px of label.
        const juce::Point<int> bankBox { 518, 223 }, categoryBox { 518, 251 };

        // Where the pointer rests between clicks: off the window, so that no
        // hover or tooltip shows in a picture.
        const juce::Point<int> away { 1250, 1000 };
    }

    // The band readout names the band last touched; an editor opened fresh
    // names band 1 with its current level.
    const juce::Rectangle<int> bandReadout { 51, 64, 359, 28 };

    // Pixels beyond the tolerance, outside the band readout, and where they lie.
    ::testing::AssertionResult drawnTheSame (const juce::Image& shown, const juce::Image& fresh)
    {
        if (shown.getBounds() != fresh.getBounds())
            return ::testing::AssertionFailure() << "sizes differ";

        int differing = 0;
        juce::Rectangle<int> where;

        for (int y = 0; y < shown.getHeight(); ++y)
        {
            for (int x = 0; x < shown.getWidth(); ++x)
            {
                if (bandReadout.contains (x, y)
                    || pictures::channelsWithin (shown.getPixelAt (x, y), fresh.getPixelAt (x, y), pictures::channelTolerance))
                    continue;

                ++differing;
                where = where.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : where.getUnion ({ x, y, 1, 1 });
            }
        }

        if (differing > 0)
            return ::testing::AssertionFailure() << differing << " pixels differ from a fresh editor's, within "
                                                 << where.toString();

        return ::testing::AssertionSuccess();
    }

    // The smallest rectangle holding every pixel that differs.
    juce::Rectangle<int> changedArea (const juce::Image& a, const juce::Image& b)
    {
        juce::Rectangle<int> area;

        for (int y = 0; y < std::min (a.getHeight(), b.getHeight()); ++y)
            for (int x = 0; x < std::min (a.getWidth(), b.getWidth()); ++x)
                if (! pictures::channelsWithin (a.getPixelAt (x, y), b.getPixelAt (x, y), pictures::channelTolerance))
                    area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });

        return area;
    }

    //==============================================================================
    class EditorPictures : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite() { prepareVirtualDisplay(); }

        void SetUp() override
        {
            ASSERT_TRUE (screen.isReady()) << "no XTest on the virtual display";
        }

        // What a test does to the instance before its editor opens, as a
        // host restoring a session does.
        using BeforeOpening = std::function<void (juce::AudioPluginInstance&)>;

        ::testing::AssertionResult open (bool crtOn, const BeforeOpening& beforeOpening = {})
        {
            writeProductSettings (crtOn);
            host = std::make_unique<HostedEditor>();

            if (beforeOpening != nullptr && host->plugin() != nullptr)
                beforeOpening (*host->plugin());

            auto opened = host->openEditor();

            if (! opened)
                return opened;

            if (host->bounds() != juce::Rectangle<int> (0, 0, designWidth, designHeight))
                return ::testing::AssertionFailure() << "the editor opened at " << host->bounds().toString();

            // Long enough for the lock icons' restore a second after opening.
            HostedEditor::pump (1300);
            return ::testing::AssertionSuccess();
        }

        void click (juce::Point<int> position, unsigned int button = 1)
        {
            screen.moveTo (position);
            HostedEditor::pump (30);
            screen.button (button, true);
            HostedEditor::pump (30);
            screen.button (button, false);
            HostedEditor::pump (30);
            screen.moveTo (at::away);
        }

        void key (KeySym symbol)
        {
            screen.key (symbol);
            HostedEditor::pump (50);
        }

        // The screen over the host's window once it has stopped changing
        // (fades, the poll, scans), or after two seconds (a blinking caret).
        juce::Image settledPicture()
        {
            HostedEditor::pump (250);
            auto last = screen.grab (host->bounds());

            for (int i = 0; i < 16; ++i)
            {
                HostedEditor::pump (120);
                auto next = screen.grab (host->bounds());

                if (next.isValid() && last.isValid()
                    && pictures::countDiffering (next, last, next.getBounds(), pictures::channelTolerance) == 0)
                    return next;

                last = next;
            }

            return last;
        }

        // The picture against its reference, or written as the reference
        // when KELVANE_WRITE_SNAPSHOTS is set. This run's picture stays in
        // the build tree either way.
        juce::Image expectReference (const juce::String& name)
        {
            SCOPED_TRACE (name.toStdString());
            const auto picture = settledPicture();
            EXPECT_TRUE (picture.isValid());
            EXPECT_TRUE (pictures::writePng (picture, snapshotFile (name)));

            if (pictures::writingReferences())
            {
                EXPECT_TRUE (pictures::writePng (picture, referenceFile (name)));
                written.add (referenceFile (name).getFullPathName());
                return picture;
            }

            const auto expected = juce::ImageFileFormat::loadFrom (referenceFile (name));
            EXPECT_TRUE (expected.isValid()) << "no reference " << referenceFile (name).getFullPathName();

            EXPECT_EQ (expected.getBounds(), picture.getBounds());

            if (expected.isValid())
                EXPECT_TRUE (pictures::nearlyTheSame (picture, expected.convertedToFormat (juce::Image::RGB), picture.getBounds()))
                    << name << ": this run's picture is " << snapshotFile (name).getFullPathName();

            return picture;
        }

        // The window as it shows now against an editor opened fresh on the
        // same processor: whatever a change moved must have been repainted.
        void expectSameAsFreshEditor (const juce::String& name, const juce::Image& shown)
        {
            SCOPED_TRACE (name.toStdString());
            host->closeEditor();
            HostedEditor::pump (100);
            ASSERT_TRUE (host->openEditor());
            HostedEditor::pump (1300);
            const auto fresh = settledPicture();

            ASSERT_TRUE (pictures::writePng (shown, snapshotFile (name + "-shown.png")));
            ASSERT_TRUE (pictures::writePng (fresh, snapshotFile (name + "-fresh.png")));
            // Both drawn by the same code in the same process: no pixel may
            // differ, since a stale scale label is only a few hundred pixels.
            EXPECT_TRUE (drawnTheSame (shown, fresh))
                << name << ": the pictures are in " << snapshotFile ({}).getFullPathName();
        }

        void TearDown() override
        {
            host = nullptr;
            HostedEditor::pump (50);

            if (! written.isEmpty())
                GTEST_SKIP() << "wrote " << written.joinIntoString (", ");
        }

        Screen screen;
        std::unique_ptr<HostedEditor> host;
        juce::StringArray written;
    };

    bool isOn (const juce::AudioProcessorParameter* p) { return p != nullptr && p->getValue() >= 0.5f; }

    //==============================================================================
    TEST_F (EditorPictures, TheOpenedEditorMatchesItsReference)
    {
        ASSERT_TRUE (open (true));
        expectReference ("host-opened-crt-on.png");
    }

    // The MIDI keys button moves the bars, the level scale and the strip under
    // them: on and off again, with the CRT look on and off, the window must
    // show what an editor opened fresh in that mode shows.
    class MidiKeys : public EditorPictures, public ::testing::WithParamInterface<bool> {};

    TEST_P (MidiKeys, EachWayMatchesItsReference)
    {
        const bool crtOn = GetParam();
        const juce::String look = crtOn ? "crt-on" : "crt-off";
        ASSERT_TRUE (open (crtOn));
        auto* midiMode = host->parameter ("MIDI Mode");
        ASSERT_NE (midiMode, nullptr);
        ASSERT_FALSE (isOn (midiMode));

        click (at::midiKeys);
        HostedEditor::pump (200);
        ASSERT_TRUE (isOn (midiMode)) << "the click did not reach the MIDI keys button";
        // One picture for both: with the CRT look on, the roll bar's sweep
        // repaints what it passes, so the first look is the telling one.
        expectSameAsFreshEditor ("host-midi-on-" + look, expectReference ("host-midi-on-" + look + ".png"));

        click (at::midiKeys);
        HostedEditor::pump (200);
        ASSERT_FALSE (isOn (midiMode));
        expectSameAsFreshEditor ("host-midi-off-" + look, expectReference ("host-midi-off-" + look + ".png"));
    }

    INSTANTIATE_TEST_SUITE_P (Looks, MidiKeys, ::testing::Values (false, true),
                              [] (const auto& info) { return info.param ? "CrtOn" : "CrtOff"; });

    // The randomiser draws from a generator seeded at random, so what it shows
    // is checked against an editor opened fresh on the same values, until it
    // has switched MIDI Mode both ways (or a few clicks have gone by).
    TEST_F (EditorPictures, RandomizeShowsWhatAFreshEditorShows)
    {
        ASSERT_TRUE (open (false));
        auto* midiMode = host->parameter ("MIDI Mode");
        ASSERT_NE (midiMode, nullptr);

        bool switchedOn = false, switchedOff = false;

        for (int round = 1; round <= 8 && ! (switchedOn && switchedOff); ++round)
        {
            const bool before = isOn (midiMode);
            click (at::randomizer);

            // SOFT CLIP's "ON!" or "OFF!" shows for a second after a change.
            HostedEditor::pump (1100);
            const bool after = isOn (midiMode);

            if (round == 1)
            {
                int moved = 0;
                for (int band = 1; band <= 48; ++band)
                    if (auto* level = host->parameter ("Band " + juce::String (band)); level != nullptr && level->getValue() != 0.5f)
                        ++moved;

                ASSERT_GT (moved, 0) << "the click did not reach the Randomizer";
            }

            if (before == after && round > 1)
                continue;

            switchedOn = switchedOn || (after && ! before);
            switchedOff = switchedOff || (before && ! after);
            expectSameAsFreshEditor ("host-randomize-" + juce::String (round), settledPicture());
        }

        EXPECT_TRUE (switchedOn || switchedOff) << "eight clicks on Randomize never switched MIDI Mode";
    }

    // A right click on a toggle opens its lock menu; its first item locks it,
    // its "Lock All" every control.
    TEST_F (EditorPictures, ALockMatchesItsReference)
    {
        ASSERT_TRUE (open (false));
        const auto before = settledPicture();
        click (at::ringMod, 3);
        const auto menu = expectReference ("host-lock-menu.png");

        // The menu is where the picture changed; "Lock" is its first item.
        const auto menuArea = changedArea (before, menu);
        ASSERT_FALSE (menuArea.isEmpty()) << "no menu opened";
        click (menuArea.getTopLeft() + juce::Point<int> (40, 13));
        expectReference ("host-locked-ring-mod.png");

        auto* ringMod = host->parameter ("RingMod");
        ASSERT_NE (ringMod, nullptr);
        EXPECT_FALSE (isOn (ringMod)) << "the click on the menu reached the button below it";

        // "Lock All" from SOFT CLIP's menu: every control shows its padlock,
        // over the small toggles' texts too. It is the second item, below a
        // separator.
        const auto locked = settledPicture();
        click (at::softClip, 3);
        const auto secondMenu = settledPicture();
        const auto secondArea = changedArea (locked, secondMenu);
        ASSERT_FALSE (secondArea.isEmpty()) << "no menu opened";
        click (secondArea.getTopLeft() + juce::Point<int> (40, 39));
        expectReference ("host-locked-all.png");
    }

    // The save window, and the lists of its BANK and CATEGORY boxes.
    TEST_F (EditorPictures, TheSaveWindowAndItsListsMatchTheirReferences)
    {
        ASSERT_TRUE (open (false));
        click (at::savePreset);
        expectReference ("host-save-window.png");

        click (at::bankBox);
        expectReference ("host-save-bank-list.png");
        key (XK_Escape);

        click (at::categoryBox);
        expectReference ("host-save-category-list.png");
        key (XK_Escape);
    }

    // A preset with a Japanese, Chinese and Korean name, tags and author in
    // the presets' User bank, written from the instance's own sound, and a
    // session that names it, as a host restores it.
    void restoreSessionWithEastAsianPreset (juce::AudioPluginInstance& plugin)
    {
        const auto text = [] (const char* utf8) { return juce::String::fromUTF8 (utf8); };
        const auto name = text ("\xe3\x83\x99\xe3\x83\xbc\xe3\x82\xb9 \xeb\xb2\xa0\xec\x9d\xb4\xec\x8a\xa4"); // beesu, beiseu
        const auto tags = text ("\xe4\xbd\x8e\xe9\x9f\xb3\xe9\xbc\x93, \xe5\x90\x88\xe6\x88\x90\xe5\x99\xa8");  // bass drum, synthesiser
        const auto author = text ("\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88 \xeb\x93\x9c\xeb\x9f\xbc\xec\x95\xa4");  // tesuto, deureom
        const auto preset = juce::File (juce::String (documentsFolderPath()))
                                .getChildFile ("Ovaltrix/Presets/Kelvane/User").getChildFile (name + ".qzp");

        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        const auto edited = editComponentState (state, [&] (juce::MemoryBlock& bytes)
        {
            // The processor's XML follows the state's header; the chunk sizes
            // are made to fit its new length.
            const auto* data = static_cast<const uint8_t*> (bytes.getData());
            const std::vector<uint8_t> saved (data, data + bytes.getSize());
            ASSERT_GT (saved.size(), vst3StateHeaderSize);
            auto xml = juce::AudioProcessor::getXmlFromBinary (saved.data() + vst3StateHeaderSize,
                                                               (int) (saved.size() - vst3StateHeaderSize));
            ASSERT_NE (xml, nullptr);

            juce::XmlElement sound (*xml);
            sound.removeAttribute ("Preset");
            sound.removeAttribute ("ParameterLock");
            sound.setAttribute ("presetRating", 3);
            sound.setAttribute ("presetTags", tags);
            sound.setAttribute ("presetAuthor", author);
            ASSERT_TRUE (preset.getParentDirectory().createDirectory());
            ASSERT_TRUE (preset.replaceWithText (sound.toString()));

            xml->setAttribute ("Preset", preset.getFullPathName());
            juce::MemoryBlock processorBytes;
            juce::AudioProcessor::copyXmlToBinary (*xml, processorBytes);
            const auto* written = static_cast<const uint8_t*> (processorBytes.getData());
            const auto restored = withProcessorBytes (saved, { written, written + processorBytes.getSize() }, trailerOf (saved));
            bytes.replaceAll (restored.data(), restored.size());
        });

        ASSERT_GT (edited.getSize(), 0u);
        plugin.setStateInformation (edited.getData(), (int) edited.getSize());
    }

    // The header and the save window's fields draw the preset's letters.
    TEST_F (EditorPictures, TheSaveWindowForAnEastAsianPresetMatchesItsReference)
    {
        ASSERT_TRUE (open (false, restoreSessionWithEastAsianPreset));
        expectReference ("host-east-asian-preset.png");
        click (at::savePreset);
        expectReference ("host-save-window-east-asian-preset.png");
    }

    TEST_F (EditorPictures, TheLogoMenuMatchesItsReference)
    {
        ASSERT_TRUE (open (false));
        click (at::logo);
        expectReference ("host-logo-menu.png");
    }

    // The preset drop-down opens the browser over the window: empty in a new
    // user's home, and with the session's East Asian preset listed.
    TEST_F (EditorPictures, TheBrowserMatchesItsReference)
    {
        ASSERT_TRUE (open (false));
        click (at::presetBox);
        expectReference ("host-browser.png");
    }

    TEST_F (EditorPictures, TheBrowserWithAnEastAsianPresetMatchesItsReference)
    {
        ASSERT_TRUE (open (false, restoreSessionWithEastAsianPreset));
        click (at::presetBox);
        expectReference ("host-browser-east-asian-preset.png");
    }
}
