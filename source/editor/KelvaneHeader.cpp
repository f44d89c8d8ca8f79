// The header: logo and title with the maker's links, the preset strip
// (stepping, the drop-down, save, delete, randomise), the easter egg, the
// palette switch, and Notifications, Options and Bypass.

#include "KelvaneHeader.h"

#include "KelvaneBandField.h"
#include "KelvaneControlPanel.h"
#include "KelvanePluginWindow.h"
#include "KelvaneSettingsMenu.h"
#include "PixelFont.h"
#include "RetroLookAndFeel.h"

#include "MakerLinks.h"
#include "ground/HiddenText.h"
#include "platform/PlatformFolders.h"
#include "platform/WebBrowser.h"
#include "presets/PresetMetadata.h"
#include "presets/PresetPaths.h"
#include "presets/PresetText.h"
#include "toolkit/MessageBoxes.h"

namespace kelvane
{
// Named, not anonymous: the layer builds several files as one.
namespace headerLayout
{
    const juce::Colour headerTextColour { 0xffd2d2d2 };
    const juce::Colour stripFill { 0xff191919 }, stripOutline { 0xff0a0a0b }, stripEdge { 0x02333535 };

    constexpr int presetStripWidth = 322;
    constexpr int presetBoxWidth = 202, presetBoxHeight = 25;

    static void styleStrip (tavric::TavricTopBox& box)
    {
        box.fillColour = stripFill;
        box.outlineColour = stripOutline;
        box.edgeColour = stripEdge;
        box.repaint();
    }

    // The fixed entries of the notification panel, kept scrambled like the
    // rest of the maker's texts.
    struct FixedEntry
    {
        juce::String title, text, id;
    };

    static const FixedEntry& notificationsOffEntry()
    {
        static constexpr tavric::HiddenText title ("Notifications are off");
        static constexpr tavric::HiddenText text ("Switch them on again in the settings menu to hear about updates.");
        static constexpr tavric::HiddenText id ("kelvane-notifications-off");
        static const FixedEntry entry { title.reveal(), text.reveal(), id.reveal() };
        return entry;
    }

    static const FixedEntry& noNotificationsEntry()
    {
        static constexpr tavric::HiddenText title ("No news");
        static constexpr tavric::HiddenText text ("There are no new notifications right now.");
        static constexpr tavric::HiddenText id ("kelvane-no-news");
        static const FixedEntry entry { title.reveal(), text.reveal(), id.reveal() };
        return entry;
    }

    static const juce::String& notificationsKey()
    {
        static constexpr tavric::HiddenText key ("QZ-pn1");
        static const juce::String text = key.reveal();
        return text;
    }
}

KelvaneHeader::KelvaneHeader (KelvanePluginWindow& windowToUse, const KelvaneEditorView& processorView,
                              tavric::GlobalSettings& settingsToUse, RetroLookAndFeel& lookAndFeel)
    : window (windowToUse), view (processorView), settings (settingsToUse), retroLookAndFeel (lookAndFeel)
{
}

KelvaneHeader::~KelvaneHeader()
{
    closeDown();
}

void KelvaneHeader::closeDown()
{
    controls.presetBox.removeChangeListener (this);
    logoMenu.setLookAndFeel (nullptr);
    controls.madeWithButton.setLookAndFeel (nullptr);
    controls.paletteButton.setLookAndFeel (nullptr);
}

//==============================================================================
std::array<KelvaneHeader::MakerLink, 6> KelvaneHeader::makerLinks()
{
    return { { { nullptr, identity::websiteLink },
               { "Join our Discord server", identity::discordLink },
               { "Follow us on Instagram", identity::instagramLink },
               { "Follow us on Bluesky", identity::blueskyLink },
               { "Follow us on Facebook", identity::facebookLink },
               { "Watch us on Youtube", identity::youtubeLink } } };
}

void KelvaneHeader::setWebAddressOpener (WebAddressOpener opener)
{
    webAddressOpener = std::move (opener);
}

void KelvaneHeader::openWebAddress (const juce::String& address) const
{
    // Fire and forget; nothing but http and https ever reaches the browser.
    if (webAddressOpener != nullptr)
        webAddressOpener (address);
    else
        tavric::platform::openWebAddress (address);
}

void KelvaneHeader::buildLogoMenu()
{
    logoMenu.clear();
    logoMenu.setLookAndFeel (&window.toolkitLookAndFeel());

    const auto links = makerLinks();
    juce::Component::SafePointer<KelvanePluginWindow> safeWindow (&window);

    const auto addLink = [&] (int id, const juce::String& text, const juce::String& address,
                              std::unique_ptr<juce::Drawable> icon)
    {
        juce::PopupMenu::Item item (text.isNotEmpty() ? text : address);
        item.itemID = id;
        item.image = std::move (icon);
        item.isEnabled = address.isNotEmpty();
        item.action = [safeWindow, address]
        {
            if (auto* w = safeWindow.getComponent())
                w->getHeader().openWebAddress (address);
        };
        logoMenu.addItem (std::move (item));
    };

    // The menu is light grey: its icons take the menu's dark text colour, not
    // the header's light one, or they vanish into the background.
    const auto iconColour = window.toolkitLookAndFeel().findColour (juce::PopupMenu::textColourId);

    auto mark = makeHeaderLogo();
    if (mark != nullptr)
        mark->replaceColour (juce::Colours::black, iconColour);

    const auto website = links[0].address;
    const auto host = juce::URL (website).getDomain();
    addLink (1, host.isNotEmpty() ? host : juce::String ("Website"), website, std::move (mark));
    logoMenu.addSeparator();

    const LinkIcon icons[] = { LinkIcon::discord, LinkIcon::instagram, LinkIcon::bluesky, LinkIcon::facebook,
                               LinkIcon::youtube };

    for (size_t i = 1; i < links.size(); ++i)
        addLink ((int) i + 1, links[i].text, links[i].address,
                 makeLinkIcon (icons[i - 1], iconColour));
}

void KelvaneHeader::showLogoMenu()
{
    logoMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&controls.logoButton).withStandardItemHeight (24));
}

//==============================================================================
void KelvaneHeader::addHeaderButton (tavric::TavricButton& button, HeaderImage pair, int x, int y,
                                     const juce::String& title)
{
    window.addAndMakeVisible (button);
    button.setupWithListener (headerImage (headerImages, pair, false), headerImage (headerImages, pair, true), x, y,
                              nullptr);
    button.setImageScale (window.getButtonImageScale());
    button.setTitle (title);
}

void KelvaneHeader::giveHeaderButtonImages (int pixelScale)
{
    auto& c = controls;
    headerImages = loadHeaderImages (pixelScale);

    const std::pair<tavric::TavricButton*, HeaderImage> buttons[] = {
        { &c.prevPresetButton, HeaderImage::prevPreset },       { &c.nextPresetButton, HeaderImage::nextPreset },
        { &c.savePresetButton, HeaderImage::savePreset },       { &c.deletePresetButton, HeaderImage::deletePreset },
        { &c.randomiserButton, HeaderImage::randomiser },       { &c.notificationsButton, HeaderImage::notifications },
        { &c.optionsButton, HeaderImage::options },             { &c.bypassButton, HeaderImage::bypass },
    };

    for (auto& [button, pair] : buttons)
    {
        button->setButtonImages (headerImage (headerImages, pair, false), headerImage (headerImages, pair, true), 1.0f, false);
        button->setImageScale (pixelScale);
    }
}

void KelvaneHeader::buildHeader()
{
    using namespace headerLayout;
    auto& c = controls;

    const int pixelScale = window.getButtonImageScale();
    headerImages = loadHeaderImages (pixelScale);

    // The mark, behind everything: a rebuild must not lift it over an open overlay.
    if (c.logoDrawable != nullptr)
        window.removeChildComponent (c.logoDrawable.get());

    c.logoDrawable = makeHeaderLogo();

    if (c.logoDrawable != nullptr)
    {
        window.addChildComponent (*c.logoDrawable, 0);
        c.logoDrawable->setVisible (true);
        c.logoDrawable->setTransformToFit ({ 5.0f, 5.0f, 35.0f, 35.0f }, juce::RectanglePlacement::centred);
        c.logoDrawable->replaceColour (juce::Colours::black, headerTextColour);
        c.logoDrawable->setInterceptsMouseClicks (false, false);
    }

    // The look-and-feel's rule for "pluginName" draws it in its own face.
    auto& title = c.titleLabel;
    window.addAndMakeVisible (title);
    title.setName ("pluginName");
    title.setBounds (39, -1, 150, 46);
    title.setJustificationType (juce::Justification::centredLeft);
    title.setInterceptsMouseClicks (false, false);
    title.setText ("KELVANE", juce::dontSendNotification);
    title.setColour (juce::Label::textColourId, headerTextColour);
    title.setFont (pixelFont (18.0f));

    window.addAndMakeVisible (c.logoButton);
    c.logoButton.setBounds (0, 0, title.getWidth() + 35, 46);
    c.logoButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    c.logoButton.setTitle ("Logo");
    c.logoButton.onClick = [this] { showLogoMenu(); };

    // The preset strip.
    const int stripX = (window.getWidth() - presetStripWidth) / 2;
    window.addAndMakeVisible (c.presetStripBox);
    c.presetStripBox.setBounds (stripX - 41, 8, presetStripWidth, 29);
    styleStrip (c.presetStripBox);

    addHeaderButton (c.prevPresetButton, HeaderImage::prevPreset, stripX - 39, 9, "Prev Preset");
    c.prevPresetButton.onClick = [this] { stepPresetBackward(); };

    addHeaderButton (c.nextPresetButton, HeaderImage::nextPreset, stripX - 39, 23, "Next Preset");
    c.nextPresetButton.onClick = [this] { stepPresetForward(); };

    auto& box = c.presetBox;
    auto& browser = window.getOverlays().presetBrowser;
    window.addAndMakeVisible (box);
    box.setBounds (c.nextPresetButton.getRight(), 9, presetBoxWidth, presetBoxHeight);
    box.removeChangeListener (this);
    box.addChangeListener (this);
    browser.bindPresetDisplay (&box, [this] { return currentPresetPathProvider(); },
                               [this] { loadBrowserPreset(); });
    // A click on the name opens the browser instead of the folder menu.
    box.clickHandler = [this] (const juce::MouseEvent&) { openPresetBrowser(); };
    browser.setPreferredPanelSize (850, 490);
    browser.resized();
    browser.pollCurrentPreset();
    box.setCurrentPreset (view.viewSettings.presetPath, false, true);
    box.setTitle ("Preset Box");

    const int afterBox = box.getRight() + 1;
    addHeaderButton (c.savePresetButton, HeaderImage::savePreset, afterBox, 9, "Save Preset");
    c.savePresetButton.onClick = [this] { openSaveWindow(); };
    addHeaderButton (c.deletePresetButton, HeaderImage::deletePreset, afterBox + 32, 9, "Delete Preset");
    c.deletePresetButton.onClick = [this] { confirmDeletePreset(); };
    addHeaderButton (c.randomiserButton, HeaderImage::randomiser, afterBox + 64, 9, "Randomizer");
    c.randomiserButton.onClick = [this] { window.getControlPanel().randomiseAll(); };

    // The icon strip.
    window.addAndMakeVisible (c.iconStripBox);
    c.iconStripBox.setBounds (854, 8, 92, 29);
    styleStrip (c.iconStripBox);

    addHeaderButton (c.notificationsButton, HeaderImage::notifications, 859, 12, "Notifications");
    c.notificationsButton.setClickingTogglesState (true);
    c.notificationsButton.onClick = [this] { showNotifications(); };

    const auto notificationsAt = c.notificationsButton.getPosition();
    window.addAndMakeVisible (c.notificationBadge);
    c.notificationBadge.setInterceptsMouseClicks (false, false);
    c.notificationBadge.setBounds (notificationsAt.x + 12, notificationsAt.y - 3, 10, 20);
    c.notificationBadge.setAmount (view.actions.getNotifications().getHasNewNotification());
    window.getOverlays().notificationWindow.setAnchor (notificationsAt.x + 19, notificationsAt.y + 3);

    addHeaderButton (c.optionsButton, HeaderImage::options, 889, 12, "Options");
    c.optionsButton.onClick = [this] { window.getSettingsMenu().showOptions(); };

    // Bypass is bound to its parameter but can never be locked, so neither
    // the randomiser nor "lock all" ever touches it; the control panel keeps
    // its attachment with the toggles'.
    auto& bypass = c.bypassButton;
    window.addAndMakeVisible (bypass);
    bypass.setup (view.parameters.dspBypassParameter, headerImage (headerImages, HeaderImage::bypass, false),
                  headerImage (headerImages, HeaderImage::bypass, true), 919, 12);
    bypass.setLockable (false);
    bypass.setLocked (true);
    bypass.setImageScale (pixelScale);
    bypass.setTitle ("Bypass");

    auto& palette = c.paletteButton;
    window.addAndMakeVisible (palette);
    palette.setLookAndFeel (&retroLookAndFeel);
    palette.setComponentID (RetroLookAndFeel::paletteId);
    palette.setButtonText (paletteName (window.getPaletteIndex()));
    palette.setTooltip ("Cycle UI palette (right-click to cycle backwards)");
    palette.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    palette.setBounds (783, 12, 64, 20);
    palette.onCycle = [this] (int step) { window.cyclePalette (step); };

    // A rebuild keeps a running easter egg: the bars stay in their colours.
    auto& madeWith = c.madeWithButton;
    window.addAndMakeVisible (madeWith);
    madeWith.setLookAndFeel (&retroLookAndFeel);
    madeWith.setComponentID (RetroLookAndFeel::quennickId);
    madeWith.getProperties().set (RetroLookAndFeel::quennickEasterEggActiveProperty, easterEggActive);
    madeWith.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    madeWith.setBounds (637, 12, 138, 20);
    madeWith.onClick = [this] { handleEasterEggClick(); };

    buildLogoMenu();
}

void KelvaneHeader::applyPalette (int paletteIndex)
{
    controls.paletteButton.setButtonText (paletteName (paletteIndex));
    controls.paletteButton.repaint();
    controls.madeWithButton.repaint();
}

void KelvaneHeader::poll()
{
    // A preset the host or the processor changed: the browser follows, and
    // the drop-down shows its name without rebuilding its menu. Told once
    // per path, so a browser not yet bound costs nothing per poll.
    auto& browser = window.getOverlays().presetBrowser;
    const auto& presetPath = view.viewSettings.presetPath;

    if (browser.getCurrentPresetPath() != presetPath)
    {
        browser.pollCurrentPreset();

        if (presetPath != shownPresetPath)
        {
            shownPresetPath = presetPath;
            controls.presetBox.setCurrentPreset (presetPath, false, false);

            // A preset the host loaded brings its own band levels.
            auto& bandField = window.getBandField();
            bandField.showBandInfo (bandField.getReadoutBand());
        }
    }

    updateNotificationsButton();
}

//==============================================================================
void KelvaneHeader::handleEasterEggClick()
{
    if (easterEggActive)
    {
        easterEggActive = false;
        easterEggClicks = 0;
    }
    else if (++easterEggClicks >= 3)
    {
        easterEggActive = true;
        easterEggClicks = 0;
    }
    else
    {
        return; // only counted: nothing to show
    }

    controls.madeWithButton.getProperties().set (RetroLookAndFeel::quennickEasterEggActiveProperty, easterEggActive);
    window.applyPalette();
}

//==============================================================================
juce::String KelvaneHeader::currentPresetPathProvider() const
{
    return view.viewSettings.presetPath;
}

juce::String KelvaneHeader::dropDownPresetPath() const
{
    const auto& box = controls.presetBox;

    if (box.nameProvider)
        return box.nameProvider();

    const int index = box.getCurrentIndex();
    const auto& paths = box.getItemPaths();

    if (index > 0 && index <= paths.size())
        return paths[index - 1];

    return {};
}

void KelvaneHeader::stepPresetBackward()
{
    // Bound: the browser steps. Alone: the item before, wrapping to the last.
    controls.presetBox.selectPrevious();
}

void KelvaneHeader::stepPresetForward()
{
    controls.presetBox.selectNext();
}

void KelvaneHeader::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only the preset drop-down sends these; others are ignored.
    auto& box = controls.presetBox;
    if (source != &box)
        return;

    // The item chosen, even if a poll has since shown another preset in the
    // box. A relative path would name a file of the host's working folder.
    const auto chosen = box.takeChosenPath();
    const auto path = chosen.isNotEmpty() ? chosen : dropDownPresetPath();

    if (juce::File::isAbsolutePath (path))
        view.actions.loadPresetFile (path);

    // The box shows what was chosen again, had a poll shown another since.
    if (chosen.isNotEmpty())
        box.setCurrentPreset (chosen, false, false);

    window.getControlPanel().syncControlsFromParameters();

    // The readout's level is the band parameter's, which the load changed.
    auto& bandField = window.getBandField();
    bandField.showBandInfo (bandField.getReadoutBand());
}

void KelvaneHeader::openPresetBrowser()
{
    auto& browser = window.getOverlays().presetBrowser;
    browser.pollCurrentPreset();
    browser.open ([this] { loadBrowserPreset(); });
}

void KelvaneHeader::loadBrowserPreset()
{
    const auto path = window.getOverlays().presetBrowser.getCurrentPresetPath();

    view.viewSettings.presetPath = path;
    controls.presetBox.setCurrentPreset (path, false, false);

    if (juce::File::isAbsolutePath (path))
        view.actions.loadPresetFile (path);

    window.getControlPanel().syncControlsFromParameters();

    auto& bandField = window.getBandField();
    bandField.showBandInfo (bandField.getReadoutBand());
    bandField.updateBandSliders();
}

//==============================================================================
bool KelvaneHeader::isDeletablePresetFile (const juce::String& path, const juce::File& presetsRoot)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! tavric::hasPresetExtension (path))
        return false;

    const auto file = tavric::fileAtFullPath (path);
    const auto root = tavric::fileAtFullPath (presetsRoot.getFullPathName());

    if (file == juce::File() || root == juce::File() || ! file.isAChildOf (root))
        return false;

    // A regular file, not a link to one: the link could lead anywhere.
    if (! file.existsAsFile() || tavric::platform::isLinkOrJunction (file))
        return false;

    // And no linked folder on the way down from the root.
    for (auto folder = file.getParentDirectory(); folder != root; folder = folder.getParentDirectory())
        if (tavric::platform::isLinkOrJunction (folder) || ! folder.isAChildOf (root))
            return false;

    return true;
}

void KelvaneHeader::confirmDeletePreset()
{
    const auto name = tavric::displayNameOf (dropDownPresetPath());
    juce::Component::SafePointer<KelvanePluginWindow> safeWindow (&window);

    tavric::showAsyncOkCancel (&window, "Delete Preset", "Are you sure you want to delete " + name + "?",
                               [safeWindow] (int result)
                               {
                                   if (auto* w = safeWindow.getComponent(); w != nullptr && result == 1)
                                       w->getHeader().deleteCurrentPreset();
                               });
}

void KelvaneHeader::deleteCurrentPreset()
{
    // Asked again: the choice may have changed while the box was open.
    const auto path = dropDownPresetPath();

    if (isDeletablePresetFile (path, settings.getPresetsFolder()))
        juce::File (path).deleteFile();

    controls.presetBox.rebuildMenu (false);
}

//==============================================================================
void KelvaneHeader::openSaveWindow()
{
    // The window's presets folder is the root every typed name is made safe
    // against; the factory bank is its "Factory", as the save window takes it.
    auto& saveWindow = window.getOverlays().saveWindow;
    saveWindow.setPresetsRoot (settings.getPresetsFolder());
    saveWindow.setBounds (window.getLocalBounds());

    saveWindow.open (view.viewSettings.presetPath,
                     [this] (const tavric::PresetSaveWindow::SaveDetails& details)
                     {
                         return saveFromSaveWindow (details);
                     });
}

juce::Result KelvaneHeader::saveFromSaveWindow (const tavric::PresetSaveWindow::SaveDetails& details)
{
    tavric::PresetInfo info;
    info.rating = details.rating;
    info.tags = details.tags;
    info.author = details.author;

    // Body and metadata in one write: a save that fails half way (a full
    // disk) would otherwise leave a new preset without its metadata.
    if (const auto written = view.actions.savePresetFile (details.file, [&info] (juce::XmlElement& root)
                                                        {
                                                            tavric::setPresetMetadata (root, info);
                                                        });
        written.failed())
        return written;

    const auto path = details.file.getFullPathName();
    view.viewSettings.presetPath = path;

    // The new file joins the drop-down's menu, and the browser follows (its
    // display hook shows the name in the drop-down).
    controls.presetBox.setCurrentPreset (path, false, true);
    window.getOverlays().presetBrowser.setCurrentPresetPath (path);
    shownPresetPath = path;

    return juce::Result::ok();
}

//==============================================================================
void KelvaneHeader::showNotifications()
{
    using namespace headerLayout;

    auto& notificationWindow = window.getOverlays().notificationWindow;
    notificationWindow.getList().clear();
    settings.reloadGlobalSettings();

    const auto addFixed = [&notificationWindow] (const FixedEntry& entry)
    {
        notificationWindow.addNotification (entry.title, entry.text, "#", entry.id);
    };

    if (! settings.getGlobalBool (notificationsKey(), true))
    {
        // Switched off: the entry says so, and the count stays for later.
        addFixed (notificationsOffEntry());
        notificationWindow.show();
        return;
    }

    const auto& items = view.actions.getNotifications().getLatestNotifications();

    if (items.empty())
        addFixed (noNotificationsEntry());

    for (const auto& item : items)
        notificationWindow.addNotification (item.title, item.text, item.link, item.id);

    notificationWindow.show();

    controls.notificationBadge.setAmount (0);
    controls.notificationBadge.repaint();
    view.actions.getNotifications().clearHasNewNotification();
}

void KelvaneHeader::updateNotificationsButton()
{
    controls.notificationsButton.setToggleState (window.getOverlays().notificationWindow.isVisible(),
                                                 juce::dontSendNotification);
}
}
