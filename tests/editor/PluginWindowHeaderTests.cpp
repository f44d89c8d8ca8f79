/*
 * Checks the plugin window's header: where each control sits, the header pictures and link icons,
 * the easter egg counter, the notification panel, the bypass button's locking and randomising, the
 * oversampling gesture, preset stepping, loading and deleting, the logo menu, palette cycling and
 * pixel scaling. Each test opens a window through the HeaderTest fixture, often after
 * makeProcessor, so that parameters or preset files can be prepared first. Inner controls are
 * reached through Parts. BoxAnswer swaps the message box opener for its own lifetime and answers
 * at once, so confirmations finish inside the call that asked. presetsRoot and writePreset put
 * files under the presets folder that GlobalSettings reports.
 */
#include "HeaderTestFixture.h"

#include "editor/HeaderImages.h"
#include "editor/Palettes.h"
#include "platform/PlatformFolders.h"
#include "settings/GlobalSettings.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/ParameterMenus.h"

#include <functional>

namespace header_tests
{
    using namespace kelvane;
    using namespace kelvane::testing;
    using namespace kelvane::testing::header;

    // Answers every message box at once, the way the test says, and keeps what it showed.
    struct BoxAnswer
    {
        // Installs an opener that records kind, title and message and then calls onClose with the
        // fixed answer straight away. Code waiting on a choice therefore continues inside the same
        // call. The opener it replaces is kept for the destructor.
        explicit BoxAnswer (int answerToGive) : answer (answerToGive)
        {
            previous = tavric::setMessageBoxOpener ([this] (tavric::MessageBoxKind kind, const juce::String& title,
                                                            const juce::String& message, juce::Component*,
                                                            std::function<void (int)> onClose)
            {
                kinds.push_back (kind);
                titles.add (title);
                messages.add (message);
                if (onClose)
                    onClose (answer);
            });
        }

        // Puts back the opener that was in place before, so boxes shown after this scope go to the
        // earlier handler again.
        ~BoxAnswer() { tavric::setMessageBoxOpener (previous); }

        // The value handed to onClose; in the delete tests 0 leaves the file and 1 deletes it.
        int answer;
        std::vector<tavric::MessageBoxKind> kinds;
        juce::StringArray titles, messages;
        tavric::MessageBoxOpener previous;
    };

    static juce::File presetsRoot()
    {
        // A new GlobalSettings is made on each call, and the folder it reports is the root that
        // the deletion rules are checked against.
        return tavric::GlobalSettings().getPresetsFolder();
    }

    static juce::File writePreset (const juce::File& file)
    {
        // Creates the bank folder if it is missing, so a preset can be written into a bank that
        // does not exist yet.
        file.getParentDirectory().createDirectory();
        // A bare root element is enough: the tests that use this only check that the file exists
        // or is gone, never its contents.
        file.replaceWithText ("<Kelvane/>");
        return file;
    }

//==============================================================================
TEST_F (HeaderTest, HeaderControlsSitWhereTheLayoutTableSays)
{
    auto& w = open();

    // Each row names a control, the instance Parts returns, and its bounds in window coordinates.
    // The window must also be its direct parent, and the control must be visible. Some rows
    // overlap: the logo button spans 0 to 185 across the title, which starts at 39.
    const struct
    {
        const char* name;
        juce::Component& control;
        juce::Rectangle<int> bounds;
    } table[] = {
        { "title", Parts::titleLabel (w), { 39, -1, 150, 46 } },
        { "logo button", Parts::logoButton (w), { 0, 0, 185, 46 } },
        { "preset strip", Parts::presetStripBox (w), { 278, 8, 322, 29 } },
        { "Prev Preset", Parts::prevPresetButton (w), { 280, 9, 21, 12 } },
        { "Next Preset", Parts::nextPresetButton (w), { 280, 23, 21, 12 } },
        { "preset box", Parts::presetBox (w), { 301, 9, 202, 25 } },
        { "Save Preset", Parts::savePresetButton (w), { 504, 9, 31, 25 } },
        { "Delete Preset", Parts::deletePresetButton (w), { 536, 9, 31, 25 } },
        { "Randomizer", Parts::randomiserButton (w), { 568, 9, 31, 25 } },
        { "made with", Parts::madeWithButton (w), { 637, 12, 138, 20 } },
        { "palette", Parts::paletteButton (w), { 783, 12, 64, 20 } },
        { "icon strip", Parts::iconStripBox (w), { 854, 8, 92, 29 } },
        { "Notifications", Parts::notificationsButton (w), { 859, 12, 20, 20 } },
        { "Options", Parts::optionsButton (w), { 889, 12, 20, 20 } },
        { "Bypass", Parts::bypassButton (w), { 919, 12, 20, 20 } },
        { "badge", Parts::notificationBadge (w), { 871, 9, 11, 16 } },
    };

    for (auto& row : table)
    {
        EXPECT_EQ (row.control.getBounds(), row.bounds) << row.name;
        EXPECT_EQ (row.control.getParentComponent(), &w) << row.name;
        EXPECT_TRUE (row.control.isVisible()) << row.name;
    }

    // The mark fits (5, 5, 35, 35), centred, and lets clicks through to the logo button.
    auto* logo = Parts::logoDrawable (w);
    ASSERT_NE (logo, nullptr);
    EXPECT_EQ (logo->getParentComponent(), &w);
    // The drawable's own bounds are mapped through its transform to find where the mark appears. A
    // centre of 22.5 is 5 + 35 / 2, the middle of (5, 5, 35, 35). Only the larger side is required
    // to be 35, so the mark fits the square without being stretched to it.
    const auto shown = logo->getDrawableBounds().transformedBy (logo->getTransform());
    EXPECT_NEAR (shown.getCentreX(), 22.5f, 0.01f);
    EXPECT_NEAR (shown.getCentreY(), 22.5f, 0.01f);
    EXPECT_NEAR (juce::jmax (shown.getWidth(), shown.getHeight()), 35.0f, 0.01f);
    bool clicksOnSelf = true, clicksOnChildren = true;
    // Both flags start true so that a call which left them unset would fail; only the flag for the
    // drawable itself is checked.
    logo->getInterceptsMouseClicks (clicksOnSelf, clicksOnChildren);
    EXPECT_FALSE (clicksOnSelf);

    auto& title = Parts::titleLabel (w);
    EXPECT_EQ (title.getText(), "KELVANE");
    EXPECT_EQ (title.getName(), "pluginName");
    EXPECT_EQ (title.findColour (juce::Label::textColourId), juce::Colour (0xffd2d2d2));
    EXPECT_EQ (title.getJustificationType(), juce::Justification (juce::Justification::centredLeft));

    // The toolkit's rule for that name wins over the pixel font the build gives it.
    const auto font = editor->lookAndFeel.getLabelFont (title);
    EXPECT_FLOAT_EQ (font.getHeight(), 27.0f);
    EXPECT_TRUE (font.isBold());

    EXPECT_EQ (Parts::notificationWindow (w).getParentComponent(), &w);
    // The button's text follows the window's current palette index through paletteName.
    EXPECT_EQ (Parts::paletteButton (w).getButtonText(), paletteName (w.getPaletteIndex()));
    EXPECT_EQ (Parts::madeWithButton (w).getButtonText(), "MADE WITH QUENNICK");
}

TEST_F (HeaderTest, HeaderPicturesHaveTheirSizesAndTwoLooks)
{
    // Each picture pair with the pixel size both of its looks must have: twice the button bounds
    // in the layout table, so 21 by 12 becomes 42 by 24, 31 by 25 becomes 62 by 50, and 20 by 20
    // becomes 40 by 40.
    const struct
    {
        HeaderImage pair;
        int width, height;
    } table[] = {
        { HeaderImage::prevPreset, 42, 24 },    { HeaderImage::nextPreset, 42, 24 },
        { HeaderImage::savePreset, 62, 50 },    { HeaderImage::deletePreset, 62, 50 },
        { HeaderImage::randomiser, 62, 50 },    { HeaderImage::notifications, 40, 40 },
        { HeaderImage::options, 40, 40 },       { HeaderImage::bypass, 40, 40 },
    };

    const auto& images = loadHeaderImages();

    for (auto& row : table)
    {
        const auto& normal = headerImage (images, row.pair, false);
        const auto& on = headerImage (images, row.pair, true);
        // The enum's integer value labels the failure messages.
        const auto name = (int) row.pair;

        EXPECT_EQ (normal.getBounds(), juce::Rectangle<int> (row.width, row.height)) << name;
        EXPECT_EQ (on.getBounds(), juce::Rectangle<int> (row.width, row.height)) << name;

        // Drawn, inside the picture, and the two looks differ.
        const int ink = countInk (normal, transparent);
        // Ink must cover more than a twentieth of the pixels and fewer than all of them: for 42 by
        // 24 that is more than 50 of 1008.
        EXPECT_GT (ink, row.width * row.height / 20) << name;
        EXPECT_LT (ink, row.width * row.height) << name;
        // The pressed look must not match the normal one when compared by imagesMatch with 8.
        EXPECT_FALSE (imagesMatch (normal, on, 8)) << name;
    }

    // Made once: a second window shares them.
    EXPECT_EQ (&loadHeaderImages(), &images);

    // Each link icon, built in white, must give a drawable whose bounds are not empty.
    for (auto icon : { LinkIcon::discord, LinkIcon::instagram, LinkIcon::bluesky, LinkIcon::facebook, LinkIcon::youtube })
    {
        auto drawable = makeLinkIcon (icon, juce::Colours::white);
        ASSERT_NE (drawable, nullptr) << (int) icon;
        EXPECT_FALSE (drawable->getDrawableBounds().isEmpty()) << (int) icon;
    }
}

TEST_F (HeaderTest, TheEasterEggSwitchesOnAtTheThirdClickAndOffAtTheFourth)
{
    auto& w = open();
    auto& button = Parts::madeWithButton (w);
    // Reads the flag as a property stored on the button; when the property is absent the var
    // converts to false, so this also works before the first click.
    const auto isOnProperty = [&] { return (bool) button.getProperties()[RetroLookAndFeel::quennickEasterEggActiveProperty]; };
    // Bar 0's thumb colour before any click, kept to show that the fourth click brings back
    // exactly this colour.
    const auto plainBar = Parts::bar (w, 0).findColour (juce::Slider::thumbColourId);

    ASSERT_TRUE (button.onClick != nullptr);

    // Clicks one and two only advance the counter: the egg stays off, the property stays unset,
    // and bar 0 has no thumb colour of its own.
    for (int click = 1; click <= 2; ++click)
    {
        button.onClick();
        EXPECT_FALSE (Parts::easterEggActive (w)) << click;
        EXPECT_EQ (Parts::easterEggClicks (w), click);
        EXPECT_FALSE (isOnProperty());
        EXPECT_FALSE (Parts::bar (w, 0).isColourSpecified (juce::Slider::thumbColourId)) << click;
    }

    // The third click switches the egg on and resets the counter to 0.
    button.onClick();
    EXPECT_TRUE (Parts::easterEggActive (w));
    EXPECT_EQ (Parts::easterEggClicks (w), 0);
    EXPECT_TRUE (isOnProperty());

    // With the egg on, bands 0, 7 and 14 take palette 1's foreground and bands 6 and 13 take
    // palette 0's; only these five bands are checked.
    const auto green = w.paletteColoursOf (1).foreground, blackAndWhite = w.paletteColoursOf (0).foreground;
    for (int band : { 0, 7, 14 })
        EXPECT_EQ (Parts::bar (w, band).findColour (juce::Slider::thumbColourId), green) << band;
    for (int band : { 6, 13 })
        EXPECT_EQ (Parts::bar (w, band).findColour (juce::Slider::thumbColourId), blackAndWhite) << band;

    // The fourth click switches it off and removes the bar's own colour, so findColour falls back
    // to the plain colour again.
    button.onClick();
    EXPECT_FALSE (Parts::easterEggActive (w));
    EXPECT_EQ (Parts::easterEggClicks (w), 0);
    EXPECT_FALSE (isOnProperty());
    EXPECT_FALSE (Parts::bar (w, 0).isColourSpecified (juce::Slider::thumbColourId));
    EXPECT_EQ (Parts::bar (w, 0).findColour (juce::Slider::thumbColourId), plainBar);

    // The count starts again: two more clicks are not enough.
    button.onClick();
    button.onClick();
    EXPECT_FALSE (Parts::easterEggActive (w));
}

TEST_F (HeaderTest, NotificationsSwitchedOffShowOneFixedEntryAndKeepTheBadge)
{
    auto& w = open();
    auto& badge = Parts::notificationBadge (w);
    // A count set by hand, to show that opening the panel with notifications switched off does not
    // clear it.
    badge.setAmount (2);

    ASSERT_TRUE (Parts::notificationsButton (w).onClick != nullptr);
    Parts::notificationsButton (w).onClick();

    // The reference is kept across the second opening, so the window must reuse this same list and
    // refill it rather than replace it.
    auto& list = Parts::notificationWindow (w).getList();
    ASSERT_EQ (list.getNumEntries(), 1);
    // The one fixed entry links to "#" and still carries some text.
    EXPECT_EQ (list.getEntry (0)->getLink(), "#");
    EXPECT_TRUE (list.getEntry (0)->getContent().getText().isNotEmpty());
    EXPECT_TRUE (Parts::notificationWindow (w).isVisible());
    EXPECT_EQ (badge.getAmount(), 2);

    // The poll keeps the button's toggle on the panel's visibility.
    Parts::pollProcessor (w);
    // While the panel is visible, a poll turns the button's toggle on; hiding the panel and
    // polling again turns it off.
    EXPECT_TRUE (Parts::notificationsButton (w).getToggleState());
    Parts::notificationWindow (w).setVisible (false);
    Parts::pollProcessor (w);
    EXPECT_FALSE (Parts::notificationsButton (w).getToggleState());

    // A second opening starts from an empty list.
    w.getHeader().showNotifications();
    EXPECT_EQ (list.getNumEntries(), 1);
}

TEST_F (HeaderTest, NotificationsSwitchedOnShowTheListOrOneEntryAndClearTheBadge)
{
    auto& p = makeProcessor();
    auto& w = open();
    writeGlobalSettings ("QZ-pn1=\"1\""); // after the processor: it asks no server
    auto& badge = Parts::notificationBadge (w);
    auto& list = Parts::notificationWindow (w).getList();

    // Nothing published.
    badge.setAmount (3);
    // With nothing published the list gets a single "#" entry, the badge drops to 0, and it stays
    // where the layout table puts it.
    w.getHeader().showNotifications();
    ASSERT_EQ (list.getNumEntries(), 1);
    EXPECT_EQ (list.getEntry (0)->getLink(), "#");
    EXPECT_EQ (badge.getAmount(), 0);
    EXPECT_EQ (badge.getBounds(), juce::Rectangle<int> (871, 9, 11, 16));

    // Kept so that the switched-off text at the end can be shown to differ from it.
    const auto emptyText = list.getEntry (0)->getContent().getText();

    // A published list, in its order.
    p.getNotifications().publish ({ { "First", "one", "https://example.org/a", "a" },
                               { "Second", "two", "#", "b" } });
    // The badge is set again so that this opening has something to clear.
    badge.setAmount (1);
    w.getHeader().showNotifications();
    // Two entries in the order they were published, the first keeping its own link.
    ASSERT_EQ (list.getNumEntries(), 2);
    EXPECT_TRUE (list.getEntry (0)->getContent().getText().contains ("First"));
    EXPECT_EQ (list.getEntry (0)->getLink(), "https://example.org/a");
    EXPECT_TRUE (list.getEntry (1)->getContent().getText().contains ("Second"));
    EXPECT_EQ (badge.getAmount(), 0);
    // Opening the list also resets the notifications' new-item flag to 0.
    EXPECT_EQ (p.getNotifications().getHasNewNotification(), 0);

    // The switched-off entry is another text than the empty-list one.
    writeGlobalSettings ("QZ-pn1=\"0\"");
    w.getHeader().showNotifications();
    ASSERT_EQ (list.getNumEntries(), 1);
    EXPECT_NE (list.getEntry (0)->getContent().getText(), emptyText);
}

TEST_F (HeaderTest, BypassIsBoundButNeverShowsALockOrGetsRandomised)
{
    auto& p = makeProcessor();
    auto& w = open();
    auto& bypass = Parts::bypassButton (w);

    // Bypass is one of the lockable buttons, yet it reports that it cannot be locked, always reads
    // as locked, and keeps its lock icon hidden.
    EXPECT_TRUE (Parts::lockableButtons (w).contains (&bypass));
    EXPECT_EQ (bypass.getParameter(), p.getKelvaneParameters().dspBypassParameter);
    EXPECT_FALSE (bypass.isLockable());
    EXPECT_TRUE (bypass.isLocked());
    EXPECT_FALSE (bypass.getLockIcon().isVisible());
    EXPECT_EQ (bypass.getTitle(), "Bypass");

    // Its click writes the parameter, inside one gesture.
    GestureRecorder host;
    p.addListener (&host);
    const int index = p.getKelvaneParameters().dspBypassParameter->getParameterIndex();
    // Starting from off without a notification makes the next call a real change from off to on.
    bypass.setToggleState (false, juce::dontSendNotification);
    bypass.setToggleState (true, juce::sendNotificationSync); // the click reaches its listeners
    EXPECT_EQ (p.getKelvaneParameters().dspBypassParameter->getValue(), 1.0f);
    // Exactly one begin and one end for the bypass index: the parameter is written inside a single
    // gesture.
    EXPECT_EQ (host.begins[index], 1);
    EXPECT_EQ (host.ends[index], 1);
    p.removeListener (&host);

    // The randomiser leaves it as it is, and no rebuild gives it a lock.
    p.getKelvaneParameters().dspBypassParameter->setValueNotifyingHost (0.0f);
    // With Bypass at 0, randomising with each seed must leave it at 0 and show no lock icon.
    for (juce::int64 seed : { 1, 2, 3, 42 })
    {
        w.getControlPanel().setRandomSeed (seed);
        w.getControlPanel().randomiseAll();
        EXPECT_EQ (p.getKelvaneParameters().dspBypassParameter->getValue(), 0.0f) << seed;
        EXPECT_FALSE (bypass.getLockIcon().isVisible()) << seed;
    }

    // What "lock all" and "unlock all" do to every button of the list leaves
    // it locked, without a padlock.
    for (bool lock : { true, false, true })
    {
        // Every listed button gets the same lock state; the soft clip button follows it, while
        // Bypass stays locked either way.
        for (auto* button : Parts::lockableButtons (w))
            button->setLocked (lock);

        EXPECT_TRUE (bypass.isLocked()) << lock;
        EXPECT_FALSE (bypass.getLockIcon().isVisible()) << lock;
        EXPECT_EQ (Parts::softClipButton (w).isLocked(), lock);
    }

    // The same through the controls' own lock-all and unlock-all messages,
    // with the randomiser after each: Bypass keeps its value and shows no lock.
    for (const char* message : { tavric::ActionMessage::lockParameterAll, tavric::ActionMessage::unlockParameterAll })
    {
        // The message goes straight to the control panel's listener callback; after either message
        // the view settings still list DSPBypass among the locked parameters.
        w.getControlPanel().actionListenerCallback (message);
        EXPECT_TRUE (bypass.isLocked()) << message;
        EXPECT_FALSE (bypass.getLockIcon().isVisible()) << message;
        EXPECT_TRUE (p.getViewSettings().lockedParameters.contains ("DSPBypass")) << message;

        // Bypass is set to 1 before randomising, so a randomiser that touched it would show as a
        // change away from 1.
        p.getKelvaneParameters().dspBypassParameter->setValueNotifyingHost (1.0f);
        w.getControlPanel().setRandomSeed (7);
        w.getControlPanel().randomiseAll();
        EXPECT_EQ (p.getKelvaneParameters().dspBypassParameter->getValue(), 1.0f) << message;
        EXPECT_TRUE (bypass.getToggleState()) << message;
    }

    // After a rebuild the lockable list holds 9 buttons with Bypass first, and it still has no
    // padlock.
    w.buildParts();
    EXPECT_EQ (Parts::lockableButtons (w).size(), 9);
    EXPECT_EQ (Parts::lockableButtons (w).indexOf (&bypass), 0);
    EXPECT_FALSE (bypass.getLockIcon().isVisible());
}

TEST_F (HeaderTest, OversamplingChoiceSetsTheIndexInOneGesture)
{
    auto& p = makeProcessor();
    auto& w = open();
    GestureRecorder host;
    p.addListener (&host);
    const int index = p.getKelvaneParameters().oversamplingParameter->getParameterIndex();

    // The counters are cleared before each choice, so every choice must show exactly one begin,
    // one change and one end on the oversampling index; the mixed order means consecutive choices
    // differ.
    for (int choice : { 2, 4, 0, 1, 3 })
    {
        host.begins.clear();
        host.changes.clear();
        host.ends.clear();
        w.getSettingsMenu().setOversamplingChoice (choice);
        EXPECT_EQ (p.getKelvaneParameters().oversamplingParameter->getIndex(), choice);
        EXPECT_EQ (host.begins[index], 1) << choice;
        EXPECT_EQ (host.changes[index], 1) << choice;
        EXPECT_EQ (host.ends[index], 1) << choice;
    }

    // No gesture may be left open once all the choices are done.
    EXPECT_EQ (w.countOpenGestures(), 0);
    p.removeListener (&host);
}

TEST_F (HeaderTest, WithoutTheBrowserPreviousWrapsToTheLastPresetAndAChoiceLoadsIt)
{
    auto& p = makeProcessor();
    const auto root = presetsRoot();

    // Three presets with their own Mix values.
    const float mixes[] = { 0.1f, 0.4f, 0.8f };
    // Mix is set before each save, so preset Pi holds mixes[i]: P0 0.1, P1 0.4, P2 0.8.
    for (int i = 0; i < 3; ++i)
    {
        p.getKelvaneParameters().mixParameter->setValueNotifyingHost (mixes[i]);
        ASSERT_TRUE (p.savePresetFile (root.getChildFile ("Bank").getChildFile ("P" + juce::String (i) + ".qzp")).wasOk());
    }

    auto& w = open();
    auto& box = Parts::presetBox (w);

    // As the drop-down is on its own: the folder menu.
    box.nameProvider = nullptr;
    box.stepHandler = nullptr;
    box.refreshHandler = nullptr;
    // Built with the three handlers cleared, the menu lists the three saved files.
    box.rebuildMenu (false);
    ASSERT_EQ (box.getItemPaths().size(), 3);

    // The drop-down announces a choice asynchronously.
    const auto paths = box.getItemPaths(); // a copy: each choice rebuilds the menu
    // Runs the step, then pumps the message loop until the processor's preset path is the expected
    // one; the ASSERTs require runMessageLoopUntil to report that it got there.
    const auto choose = [&] (const std::function<void()>& step, const juce::String expectedPath)
    {
        step();
        return runMessageLoopUntil ([&] { return p.getViewSettings().presetPath == expectedPath; });
    };

    // Menu ids count from 1: id 1 chooses paths[0], and current index 1 means the first preset.
    ASSERT_TRUE (choose ([&] { box.menuItemChosen (1); }, paths[0]));
    EXPECT_EQ (box.getCurrentIndex(), 1);
    EXPECT_NEAR (p.getKelvaneParameters().mixParameter->getValue(), mixes[0], 1.0e-4f);
    EXPECT_NEAR ((float) Parts::mixKnob (w).getValue(), mixes[0], 1.0e-4f);
    EXPECT_EQ (p.getViewSettings().presetPath, paths[0]);

    // Stepping back from the first preset wraps to the last: index 3, paths[2], Mix 0.8.
    ASSERT_TRUE (choose ([&] { w.getHeader().stepPresetBackward(); }, paths[2]));
    EXPECT_EQ (box.getCurrentIndex(), 3);
    EXPECT_NEAR (p.getKelvaneParameters().mixParameter->getValue(), mixes[2], 1.0e-4f);
    EXPECT_NEAR ((float) Parts::mixKnob (w).getValue(), mixes[2], 1.0e-4f);

    // Stepping forward from the last wraps to the first: index 1, Mix 0.1.
    ASSERT_TRUE (choose ([&] { w.getHeader().stepPresetForward(); }, paths[0]));
    EXPECT_EQ (box.getCurrentIndex(), 1);
    EXPECT_NEAR (p.getKelvaneParameters().mixParameter->getValue(), mixes[0], 1.0e-4f);

    // The window's poll may show the preset still loaded before the choice
    // is announced: what was chosen is loaded all the same.
    ASSERT_TRUE (choose ([&] { w.getHeader().stepPresetForward(); box.setCurrentPreset (paths[0], false, false); }, paths[1]));
    // Index 2 and Mix 0.4 show that paths[1] was loaded even though setCurrentPreset put paths[0]
    // back on the box before the choice was announced.
    EXPECT_EQ (box.getCurrentIndex(), 2);
    EXPECT_NEAR (p.getKelvaneParameters().mixParameter->getValue(), mixes[1], 1.0e-4f);

    // Other broadcasters are not the drop-down.
    juce::ChangeBroadcaster stranger;
    p.getKelvaneParameters().mixParameter->setValueNotifyingHost (0.5f);
    // A change message from any broadcaster other than the preset box loads nothing, so Mix stays
    // at 0.5.
    w.getHeader().changeListenerCallback (&stranger);
    EXPECT_FLOAT_EQ (p.getKelvaneParameters().mixParameter->getValue(), 0.5f);
}

TEST_F (HeaderTest, TheBrowserNamesThePresetAndAChangeOfItsPathLoadsIt)
{
    auto& p = makeProcessor();
    const auto file = presetsRoot().getChildFile ("Bank").getChildFile ("Bright Lead.qzp");
    // Saved at 0.25 and then moved to 0.75, so reading 0.25 after the load proves the file was
    // read.
    p.getKelvaneParameters().mixParameter->setValueNotifyingHost (0.25f);
    ASSERT_TRUE (p.savePresetFile (file).wasOk());
    p.getKelvaneParameters().mixParameter->setValueNotifyingHost (0.75f);

    auto& w = open();
    auto& browser = Parts::presetBrowser (w);

    // The browser moved on: its load callback loads and shows that preset.
    browser.setCurrentPresetPath (file.getFullPathName());
    w.getHeader().loadBrowserPreset();
    EXPECT_EQ (p.getViewSettings().presetPath, file.getFullPathName());
    EXPECT_NEAR (p.getKelvaneParameters().mixParameter->getValue(), 0.25f, 1.0e-4f);
    EXPECT_NEAR ((float) Parts::mixKnob (w).getValue(), 0.25f, 1.0e-4f);
    // The shown name is the file name without its .qzp extension.
    EXPECT_EQ (Parts::presetBox (w).getShownName(), "Bright Lead");
    EXPECT_EQ (w.getHeader().dropDownPresetPath(), file.getFullPathName());

    // A relative path loads nothing, even with a file of that name in the working folder.
    p.getKelvaneParameters().mixParameter->setValueNotifyingHost (0.6f);
    browser.setCurrentPresetPath ("(Init)");
    w.getHeader().loadBrowserPreset();
    EXPECT_FLOAT_EQ (p.getKelvaneParameters().mixParameter->getValue(), 0.6f);
}

// A load changes the band the readout shows: the readout says the new level
// at once, whichever way the preset came.
TEST_F (HeaderTest, ALoadedPresetRefreshesTheBandReadout)
{
    auto& p = makeProcessor();
    const auto file = presetsRoot().getChildFile ("Bank").getChildFile ("Low Shelf.qzp");
    const auto path = file.getFullPathName();
    p.getKelvaneParameters().bandLevelParameters[5]->setValueNotifyingHost (0.2f);
    ASSERT_TRUE (p.savePresetFile (file).wasOk());

    // Three ways a preset can arrive: the browser's load callback, a change message from the
    // preset box after the browser has moved, and a load on the processor that the window only
    // learns of through its poll.
    const struct
    {
        const char* how;
        std::function<void (KelvanePluginWindow&)> load;
    } flows[] = {
        { "the browser", [&] (KelvanePluginWindow& w)
          {
              Parts::presetBrowser (w).setCurrentPresetPath (path);
              w.getHeader().loadBrowserPreset();
          } },
        { "the drop-down", [&] (KelvanePluginWindow& w)
          {
              Parts::presetBrowser (w).setCurrentPresetPath (path);
              w.getHeader().changeListenerCallback (&Parts::presetBox (w));
          } },
        { "the host, seen by the poll", [&] (KelvanePluginWindow& w)
          {
              p.loadPresetFile (path);
              Parts::pollProcessor (w);
          } },
    };

    for (const auto& flow : flows)
    {
        SCOPED_TRACE (flow.how);
        // Each flow gets a new window, with the path reset to (Init) and band 5 back at 0.5, so
        // the readout starts at LEVEL 50%.
        close();
        p.getViewSettings().presetPath = "(Init)";
        p.getKelvaneParameters().bandLevelParameters[5]->setValueNotifyingHost (0.5f);

        auto& w = open();
        Parts::pollProcessor (w);
        w.getBandField().showBandInfo (5);
        ASSERT_TRUE (Parts::bandReadoutLabel (w).getText().endsWith ("LEVEL 50%"));

        flow.load (w);
        EXPECT_NEAR (p.getKelvaneParameters().bandLevelParameters[5]->getValue(), 0.2f, 1.0e-4f);
        EXPECT_EQ (Parts::readoutBand (w), 5);
        // Band index 5 is shown as BAND 6, so the readout counts bands from 1; after the load it
        // must read LEVEL 20% without any further call.
        EXPECT_TRUE (Parts::bandReadoutLabel (w).getText().startsWith ("BAND 6 - "));
        EXPECT_TRUE (Parts::bandReadoutLabel (w).getText().endsWith ("LEVEL 20%")) << Parts::bandReadoutLabel (w).getText();
    }
}

//==============================================================================
TEST_F (HeaderTest, DeleteAsksWithTheFileNameAndOnlyOkDeletes)
{
    auto& p = makeProcessor();
    auto& w = open();
    // A name with an inner dot and a space checks that the message drops only the .qzp extension
    // and keeps "Warm.Pad v2".
    const auto file = writePreset (presetsRoot().getChildFile ("My Bank").getChildFile ("Warm.Pad v2.qzp"));

    p.getViewSettings().presetPath = file.getFullPathName();
    // Polling passes the processor's path on to the browser and the drop-down, and the delete acts
    // on that path.
    Parts::presetBrowser (w).pollCurrentPreset();
    ASSERT_EQ (w.getHeader().dropDownPresetPath(), file.getFullPathName());

    {
        BoxAnswer cancel (0);
        ASSERT_TRUE (Parts::deletePresetButton (w).onClick != nullptr);
        Parts::deletePresetButton (w).onClick();
        // Answer 0: one okCancel box with this title and message, and the file is still there.
        ASSERT_EQ (cancel.kinds.size(), 1u);
        EXPECT_EQ (cancel.kinds[0], tavric::MessageBoxKind::okCancel);
        EXPECT_EQ (cancel.titles[0], "Delete Preset");
        EXPECT_EQ (cancel.messages[0], "Are you sure you want to delete Warm.Pad v2?");
        EXPECT_TRUE (file.existsAsFile());
    }

    {
        BoxAnswer ok (1);
        // With answer 1, confirmDeletePreset deletes the file but leaves its bank folder in place.
        w.getHeader().confirmDeletePreset();
        EXPECT_FALSE (file.existsAsFile());
        EXPECT_TRUE (file.getParentDirectory().isDirectory());
    }

    // The processor keeps its path.
    EXPECT_EQ (p.getViewSettings().presetPath, file.getFullPathName());
}

TEST_F (HeaderTest, OnlyARegularPresetFileInsideThePresetsIsEverDeleted)
{
    auto& p = makeProcessor();
    auto& w = open();
    const auto root = presetsRoot();
    // The path of a temporary file serves as a folder outside the presets root.
    const juce::TemporaryFile outsideFolder;
    const auto outside = outsideFolder.getFile();
    ASSERT_TRUE (outside.createDirectory());

    const auto inside = writePreset (root.getChildFile ("Bank").getChildFile ("Keep.qzp"));
    const auto elsewhere = writePreset (outside.getChildFile ("Elsewhere.qzp"));
    const auto text = writePreset (root.getChildFile ("Bank").getChildFile ("notes.txt"));
    const auto folder = root.getChildFile ("Bank").getChildFile ("Folder.qzp");
    ASSERT_TRUE (folder.createDirectory());

    // A link inside the root to a preset outside, and a linked folder leading out.
    // (Windows may refuse to make links; Linux always can.)
    const auto linkToFile = root.getChildFile ("Bank").getChildFile ("Link.qzp");
    const auto linkedFolder = root.getChildFile ("Linked");
    // linksMade is true only if both links were made; && skips the second link when the first
    // fails.
    const bool linksMade = elsewhere.createSymbolicLink (linkToFile, true) && outside.createSymbolicLink (linkedFolder, true);
   #if JUCE_LINUX
    ASSERT_TRUE (linksMade);
   #endif

    // The working folder holds a file with the name a host project may hand over.
    const auto working = juce::File::getCurrentWorkingDirectory();
    const auto relativeTarget = writePreset (working.getChildFile ("Relative.qzp"));
    const auto initTarget = writePreset (working.getChildFile ("(Init)"));

    // Each row is a path the processor might hold, paired with the file that must survive a delete
    // attempt. They include a path of about 6000 characters made of repeated "a/", and a path that
    // names Keep.qzp up to a NUL and then goes on with ".txt".
    const struct
    {
        const char* what;
        juce::String path;
        juce::File mustSurvive;
    } table[] = {
        { "outside the root", elsewhere.getFullPathName(), elsewhere },
        { "relative", "Relative.qzp", relativeTarget },
        { "(Init)", "(Init)", initTarget },
        { "empty", "", {} },
        { "a folder", folder.getFullPathName(), folder },
        { "not a preset", text.getFullPathName(), text },
        { "a link leading out", linkToFile.getFullPathName(), elsewhere },
        { "through a linked folder", linkedFolder.getChildFile ("Elsewhere.qzp").getFullPathName(), elsewhere },
        { "up and out", root.getFullPathName() + "/Bank/../../" + outside.getFileName() + "/Elsewhere.qzp", elsewhere },
        { "the root itself", root.getFullPathName(), root },
        { "with a tilde", "~/Documents/Ovaltrix/Presets/Kelvane/Bank/Keep.qzp", inside },
        { "huge", root.getFullPathName() + "/" + juce::String::repeatedString ("a/", 3000) + "Keep.qzp", inside },
        { "with a NUL", root.getFullPathName() + "/Bank/Keep.qzp" + juce::String::charToString (0) + ".txt", inside },
    };

    BoxAnswer ok (1);

    for (auto& row : table)
    {
        // Each path is first checked against the static rule, then sent through the whole flow:
        // poll, confirm answered with OK, then a direct delete.
        EXPECT_FALSE (KelvaneHeader::isDeletablePresetFile (row.path, root)) << row.what;

        p.getViewSettings().presetPath = row.path;
        Parts::presetBrowser (w).pollCurrentPreset();
        w.getHeader().confirmDeletePreset();
        w.getHeader().deleteCurrentPreset();

        // The empty-path row has a default File, so there is nothing to check for it.
        if (row.mustSurvive != juce::File())
        {
            EXPECT_TRUE (row.mustSurvive.exists()) << row.what;
        }
    }

    if (linksMade)
    {
        // The link itself must still exist, not only the file it points to.
        EXPECT_TRUE (linkToFile.isSymbolicLink());
    }
    EXPECT_TRUE (inside.existsAsFile());
    // Removes what was written to the working folder and the linked folder's entry under the root.
    relativeTarget.deleteFile();
    initTarget.deleteFile();
    linkedFolder.deleteFile();

    // The one that may go.
    EXPECT_TRUE (KelvaneHeader::isDeletablePresetFile (inside.getFullPathName(), root));
    p.getViewSettings().presetPath = inside.getFullPathName();
    Parts::presetBrowser (w).pollCurrentPreset();
    w.getHeader().deleteCurrentPreset();
    EXPECT_FALSE (inside.exists());
}

//==============================================================================
TEST_F (HeaderTest, TheLogoMenuLinksOnlyToConfiguredAddresses)
{
    auto& w = open();
    juce::StringArray opened;
    // Addresses are collected instead of opened, and the opener reports success.
    w.getHeader().setWebAddressOpener ([&] (const juce::String& address) { opened.add (address); return true; });

    const auto links = KelvaneHeader::makerLinks();
    const auto texts = itemTexts (w.getHeader().getLogoMenu());
    // Seven rows: the site item, a separator, and five link items in the order named below.
    ASSERT_EQ (texts.size(), 7);
    EXPECT_EQ (texts[1], "-");

    const char* names[] = { "Join our Discord server", "Follow us on Instagram", "Follow us on Bluesky",
                            "Follow us on Facebook", "Watch us on Youtube" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (texts[i + 2], names[i]);

    int row = 0;
    for (juce::PopupMenu::MenuItemIterator it (w.getHeader().getLogoMenu()); it.next(); ++row)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;

        // The iterator's row count includes the separator, so each row after it maps to the link
        // one lower: row 2 is links[1].
        const int link = row == 0 ? 0 : row - 1;
        const auto& address = links[(size_t) link].address;
        EXPECT_NE (item.image, nullptr) << row;
        // An item is enabled only when its address is not empty, yet its action still hands over
        // the address whether it is empty or not.
        EXPECT_EQ (item.isEnabled, address.isNotEmpty()) << row;
        ASSERT_NE (item.action, nullptr) << row;

        opened.clear();
        item.action();
        ASSERT_EQ (opened.size(), 1) << row;
        EXPECT_EQ (opened[0], address) << row;

        // Build settings are checked to be http or https.
        if (address.isNotEmpty())
        {
            EXPECT_TRUE (address.startsWith ("http://") || address.startsWith ("https://")) << row;
        }
    }

    // The first item names the web site's host.
    if (links[0].address.isNotEmpty())
    {
        EXPECT_EQ (texts[0], juce::URL (links[0].address).getDomain());
    }
}

// Each item drawn as the menu draws it, on the menu's light grey: its icon
// must stand out from that grey, highlighted or not.
TEST_F (HeaderTest, TheLogoMenuIconsShowOnTheMenuBackground)
{
    auto& w = open();
    auto& lookAndFeel = w.getLookAndFeel();
    const juce::Colour menuGrey (0xffd2d2d2);
    // The highlight colour is the same grey as the menu, so both looks are checked against that
    // grey.
    ASSERT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId), menuGrey);

    constexpr int width = 260, height = 24;
    int items = 0;

    for (juce::PopupMenu::MenuItemIterator it (w.getHeader().getLogoMenu()); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;

        ++items;
        ASSERT_NE (item.image, nullptr) << item.text;

        for (const bool highlighted : { false, true })
        {
            // Each item is painted into a 260 by 24 image that starts white: the menu background
            // first, then the item, as a menu would draw it.
            const auto image = paintToImage (width, height, [&] (juce::Graphics& g)
            {
                lookAndFeel.drawPopupMenuBackground (g, width, height);
                lookAndFeel.drawPopupMenuItem (g, { 0, 0, width, height }, false, true, highlighted, false, false,
                                               item.text, {}, item.image.get(), nullptr);
            }, juce::Colours::white);

            // The icon's square at the left of the item, clear of the text.
            const juce::Rectangle<int> iconSquare (8, 4, 16, 16);
            // The reference colour is sampled at x 23, y 2: the square's last column, just above
            // its top edge at 4.
            const auto behind = image.getPixelAt (iconSquare.getRight() - 1, 2);
            // More than 20 of the square's 256 pixels must count as ink against that colour, with
            // 96 passed to countInk.
            EXPECT_GT (countInk (image.getClippedImage (iconSquare), behind, 96), 20)
                << item.text << (highlighted ? " (highlighted)" : "");
        }
    }

    // Six items with icons: the seven rows less the separator.
    EXPECT_EQ (items, 6);
}

TEST_F (HeaderTest, ThePaletteButtonCyclesBothWaysAndShowsTheName)
{
    auto& w = open();
    auto& button = Parts::paletteButton (w);
    ASSERT_TRUE (button.onCycle != nullptr);
    EXPECT_EQ (button.getComponentID(), "palette");

    const int start = w.getPaletteIndex();
    // One step forward is taken modulo 7, so from 6 it wraps to 0, and the text follows the new
    // index.
    button.onCycle (+1);
    EXPECT_EQ (w.getPaletteIndex(), (start + 1) % 7);
    EXPECT_EQ (button.getButtonText(), paletteName ((start + 1) % 7));

    // Two steps back from start + 1 land on start - 1, written as (start + 6) % 7 so that a start
    // of 0 gives 6.
    button.onCycle (-1);
    button.onCycle (-1);
    EXPECT_EQ (w.getPaletteIndex(), (start + 6) % 7);
    EXPECT_EQ (button.getButtonText(), paletteName ((start + 6) % 7));
}
}

namespace header_tests
{
TEST_F (HeaderTest, HeaderPicturesFollowTheShownPixelScale)
{
    auto& w = open();

    // Each button's bounds are recorded first, so that scale changes can be checked not to move or
    // resize any of them.
    std::vector<std::pair<tavric::TavricButton*, juce::Rectangle<int>>> buttons;
    for (auto* button : { &Parts::prevPresetButton (w), &Parts::nextPresetButton (w), &Parts::savePresetButton (w),
                          &Parts::deletePresetButton (w), &Parts::randomiserButton (w), &Parts::notificationsButton (w),
                          &Parts::optionsButton (w), &Parts::bypassButton (w) })
        buttons.push_back ({ button, button->getBounds() });

    // Going 3, 2, 3 makes each change a scale different from the one before it.
    for (int scale : { 3, 2, 3 })
    {
        w.setShownPixelScale ((double) scale);
        // The button image scale must take the whole-number value of the shown pixel scale.
        ASSERT_EQ (w.getButtonImageScale(), scale);

        // Twice as a rebuild does it: the build keeps the scale too.
        for (int round = 0; round < 2; ++round)
        {
            for (auto& [button, where] : buttons)
            {
                EXPECT_EQ (button->getBounds(), where) << button->getTitle() << " at " << scale;
                // The images are the bounds times the scale: at 3, Options at 20 by 20 needs a 60
                // pixel wide normal image, and its down image must be 60 pixels high.
                EXPECT_EQ (button->getNormalImage().getWidth(), scale * where.getWidth()) << button->getTitle();
                EXPECT_EQ (button->getDownImage().getHeight(), scale * where.getHeight()) << button->getTitle();
            }

            // buildParts runs at the end of each round, so the second round checks the rebuilt
            // buttons.
            w.buildParts();
        }
    }

    // At 3 the picture is drawn for 3: painted at that scale it shows pixel for pixel.
    w.setShownPixelScale (3.0);
    auto& options = Parts::optionsButton (w);
    // Painted at scale 3, Options must match its normal image when compared by imagesMatch with 2.
    EXPECT_TRUE (imagesMatch (paintToImage (options, 3.0f), options.getNormalImage(), 2));
}
}
