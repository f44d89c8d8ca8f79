// The plug-in window's header: logo and title with the maker's links, the
// preset strip (stepping, the drop-down, delete, randomise), the easter egg,
// the palette switch, and Notifications, Options and Bypass.

#include "KelvanePluginWindow.h"

#include "HeaderImages.h"
#include "PixelFont.h"

#include "MakerLinks.h"
#include "ground/HiddenText.h"
#include "ground/TextOrder.h"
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

//==============================================================================
std::array<KelvanePluginWindow::MakerLink, 6> KelvanePluginWindow::makerLinks()
{
    return { { { nullptr, identity::websiteLink },
               { "Join our Discord server", identity::discordLink },
               { "Follow us on Instagram", identity::instagramLink },
               { "Follow us on Bluesky", identity::blueskyLink },
               { "Follow us on Facebook", identity::facebookLink },
               { "Watch us on Youtube", identity::youtubeLink } } };
}

void KelvanePluginWindow::setWebAddressOpener (WebAddressOpener opener)
{
    webAddressOpener = std::move (opener);
}

void KelvanePluginWindow::buildLogoMenu()
{
    logoMenu.clear();
    logoMenu.setLookAndFeel (&toolkitLookAndFeel());

    const auto links = makerLinks();
    juce::Component::SafePointer<KelvanePluginWindow> safeWindow (this);

    // Fire and forget; nothing but http and https ever reaches the browser.
    const auto addLink = [&] (int id, const juce::String& text, const juce::String& address,
                              std::unique_ptr<juce::Drawable> icon)
    {
        juce::PopupMenu::Item item (text.isNotEmpty() ? text : address);
        item.itemID = id;
        item.image = std::move (icon);
        item.isEnabled = address.isNotEmpty();
        item.action = [safeWindow, address]
        {
            if (auto* window = safeWindow.getComponent())
            {
                if (window->webAddressOpener != nullptr)
                    window->webAddressOpener (address);
                else
                    tavric::platform::openWebAddress (address);
            }
        };
        logoMenu.addItem (std::move (item));
    };

    // The menu is light grey: its icons take the menu's dark text colour, not
    // the header's light one, or they vanish into the background.
    const auto iconColour = toolkitLookAndFeel().findColour (juce::PopupMenu::textColourId);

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

void KelvanePluginWindow::showLogoMenu()
{
    logoMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&logoButton).withStandardItemHeight (24));
}

//==============================================================================
void KelvanePluginWindow::addHeaderButton (tavric::TavricButton& button, HeaderImage pair, int x, int y,
                                           const juce::String& title)
{
    addAndMakeVisible (button);
    button.setupWithListener (headerImage (headerImages, pair, false), headerImage (headerImages, pair, true), x, y,
                              this);
    button.setImageScale (buttonPixelScale);
    button.setTitle (title);
}

void KelvanePluginWindow::giveHeaderButtonImages()
{
    headerImages = loadHeaderImages (buttonPixelScale);

    const std::pair<tavric::TavricButton*, HeaderImage> buttons[] = {
        { &prevPresetButton, HeaderImage::prevPreset },       { &nextPresetButton, HeaderImage::nextPreset },
        { &savePresetButton, HeaderImage::savePreset },       { &deletePresetButton, HeaderImage::deletePreset },
        { &randomiserButton, HeaderImage::randomiser },       { &notificationsButton, HeaderImage::notifications },
        { &optionsButton, HeaderImage::options },             { &bypassButton, HeaderImage::bypass },
    };

    // The buttons keep their places and sizes; only the pictures' density changes.
    for (auto& [button, pair] : buttons)
    {
        button->setButtonImages (headerImage (headerImages, pair, false), headerImage (headerImages, pair, true), 1.0f, false);
        button->setImageScale (buttonPixelScale);
    }
}

void KelvanePluginWindow::buildHeader()
{
    using namespace headerLayout;

    lockableKnobs.clear();
    lockableButtons.clear();
    lockableBoxes.clear();

    headerImages = loadHeaderImages (buttonPixelScale);

    // The mark, behind everything: a rebuild must not lift it over an open overlay.
    if (logoDrawable != nullptr)
        removeChildComponent (logoDrawable.get());

    logoDrawable = makeHeaderLogo();

    if (logoDrawable != nullptr)
    {
        addChildComponent (*logoDrawable, 0);
        logoDrawable->setVisible (true);
        logoDrawable->setTransformToFit ({ 5.0f, 5.0f, 35.0f, 35.0f }, juce::RectanglePlacement::centred);
        logoDrawable->replaceColour (juce::Colours::black, headerTextColour);
        logoDrawable->setInterceptsMouseClicks (false, false);
    }

    // The look-and-feel's rule for "pluginName" draws it in its own face.
    addAndMakeVisible (titleLabel);
    titleLabel.setName ("pluginName");
    titleLabel.setBounds (39, -1, 150, 46);
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setInterceptsMouseClicks (false, false);
    titleLabel.setText ("KELVANE", juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, headerTextColour);
    titleLabel.setFont (pixelFont (18.0f));

    addAndMakeVisible (logoButton);
    logoButton.setBounds (0, 0, titleLabel.getWidth() + 35, 46);
    logoButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    logoButton.setTitle ("Logo");
    logoButton.onClick = [this] { showLogoMenu(); };

    // The preset strip.
    const int stripX = (getWidth() - presetStripWidth) / 2;
    addAndMakeVisible (presetStripBox);
    presetStripBox.setBounds (stripX - 41, 8, presetStripWidth, 29);
    styleStrip (presetStripBox);

    addHeaderButton (prevPresetButton, HeaderImage::prevPreset, stripX - 39, 9, "Prev Preset");
    prevPresetButton.onClick = [this] { stepPresetBackward(); };

    addHeaderButton (nextPresetButton, HeaderImage::nextPreset, stripX - 39, 23, "Next Preset");
    nextPresetButton.onClick = [this] { stepPresetForward(); };

    addAndMakeVisible (presetBox);
    presetBox.setBounds (nextPresetButton.getRight(), 9, presetBoxWidth, presetBoxHeight);
    presetBox.removeChangeListener (this);
    presetBox.addChangeListener (this);
    presetBrowser.bindPresetDisplay (&presetBox, [this] { return view.viewSettings.presetPath; },
                                     [this] { loadBrowserPreset(); });
    // A click on the name opens the browser instead of the folder menu.
    presetBox.clickHandler = [this] (const juce::MouseEvent&) { openPresetBrowser(); };
    presetBrowser.setPreferredPanelSize (850, 490);
    presetBrowser.resized();
    presetBrowser.pollCurrentPreset();
    presetBox.setCurrentPreset (view.viewSettings.presetPath, false, true);
    presetBox.setTitle ("Preset Box");

    const int afterBox = presetBox.getRight() + 1;
    addHeaderButton (savePresetButton, HeaderImage::savePreset, afterBox, 9, "Save Preset");
    savePresetButton.onClick = [this] { openSaveWindow(); };
    addHeaderButton (deletePresetButton, HeaderImage::deletePreset, afterBox + 32, 9, "Delete Preset");
    deletePresetButton.onClick = [this] { confirmDeletePreset(); };
    addHeaderButton (randomiserButton, HeaderImage::randomiser, afterBox + 64, 9, "Randomizer");
    randomiserButton.onClick = [this] { randomiseAll(); };

    // The icon strip.
    addAndMakeVisible (iconStripBox);
    iconStripBox.setBounds (854, 8, 92, 29);
    styleStrip (iconStripBox);

    addHeaderButton (notificationsButton, HeaderImage::notifications, 859, 12, "Notifications");
    notificationsButton.setClickingTogglesState (true);
    notificationsButton.onClick = [this] { showNotifications(); };

    const auto notificationsAt = notificationsButton.getPosition();
    addAndMakeVisible (notificationBadge);
    notificationBadge.setInterceptsMouseClicks (false, false);
    notificationBadge.setBounds (notificationsAt.x + 12, notificationsAt.y - 3, 10, 20);
    notificationBadge.setAmount (view.actions.getNotifications().getHasNewNotification());
    notificationWindow.setAnchor (notificationsAt.x + 19, notificationsAt.y + 3);

    addHeaderButton (optionsButton, HeaderImage::options, 889, 12, "Options");
    optionsButton.onClick = [this] { showOptions(); };

    // Bypass is bound to its parameter but can never be locked, so neither
    // the randomiser nor "lock all" ever touches it.
    lockableButtons.add (&bypassButton);
    addAndMakeVisible (bypassButton);
    bypassButton.setup (view.parameters.dspBypassParameter, headerImage (headerImages, HeaderImage::bypass, false),
                        headerImage (headerImages, HeaderImage::bypass, true), 919, 12);
    attachButton (bypassButton);
    bypassButton.setLockable (false);
    bypassButton.setLocked (true);
    bypassButton.setImageScale (buttonPixelScale);
    bypassButton.setTitle ("Bypass");

    addAndMakeVisible (paletteButton);
    paletteButton.setLookAndFeel (&retroLookAndFeel);
    paletteButton.setComponentID (RetroLookAndFeel::paletteId);
    paletteButton.setButtonText (paletteName (paletteIndex));
    paletteButton.setTooltip ("Cycle UI palette (right-click to cycle backwards)");
    paletteButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    paletteButton.setBounds (783, 12, 64, 20);
    paletteButton.onCycle = [this] (int step) { cyclePalette (step); };

    // A rebuild keeps a running easter egg: the bars stay in their colours.
    addAndMakeVisible (madeWithButton);
    madeWithButton.setLookAndFeel (&retroLookAndFeel);
    madeWithButton.setComponentID (RetroLookAndFeel::quennickId);
    madeWithButton.getProperties().set (RetroLookAndFeel::quennickEasterEggActiveProperty, easterEggActive);
    madeWithButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    madeWithButton.setBounds (637, 12, 138, 20);
    madeWithButton.onClick = [this] { handleEasterEggClick(); };

    buildLogoMenu();
}

//==============================================================================
void KelvanePluginWindow::handleEasterEggClick()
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

    madeWithButton.getProperties().set (RetroLookAndFeel::quennickEasterEggActiveProperty, easterEggActive);
    applyPalette();
}

void KelvanePluginWindow::showOptions()
{
    buildSettingsMenu();
    toggleSettingsPanel();
}

void KelvanePluginWindow::setOversamplingChoice (int index)
{
    auto* parameter = view.parameters.oversamplingParameter;

    if (parameter == nullptr)
        return;

    // A menu choice, not a control: one whole gesture, nothing left to keep.
    const auto& range = parameter->getNormalisableRange();
    tavric::ControlAttachment (*parameter).setValueAsCompleteGesture (range.convertTo0to1 (range.snapToLegalValue ((float) index)));
}

//==============================================================================
juce::String KelvanePluginWindow::dropDownPresetPath() const
{
    if (presetBox.nameProvider)
        return presetBox.nameProvider();

    const int index = presetBox.getCurrentIndex();
    const auto& paths = presetBox.getItemPaths();

    if (index > 0 && index <= paths.size())
        return paths[index - 1];

    return {};
}

void KelvanePluginWindow::stepPresetBackward()
{
    // Bound: the browser steps. Alone: the item before, wrapping to the last.
    presetBox.selectPrevious();
}

void KelvanePluginWindow::stepPresetForward()
{
    presetBox.selectNext();
}

void KelvanePluginWindow::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only the header's preset drop-down sends these; others are ignored.
    if (source != &presetBox)
        return;

    // The item chosen, even if a poll has since shown another preset in the
    // box. A relative path would name a file of the host's working folder.
    const auto chosen = presetBox.takeChosenPath();
    const auto path = chosen.isNotEmpty() ? chosen : dropDownPresetPath();

    if (juce::File::isAbsolutePath (path))
        view.actions.loadPresetFile (path);

    // The box shows what was chosen again, had a poll shown another since.
    if (chosen.isNotEmpty())
        presetBox.setCurrentPreset (chosen, false, false);

    syncControlsFromParameters();

    // The readout's level is the band parameter's, which the load changed.
    showBandInfo (bandField.getReadoutBand());
}

void KelvanePluginWindow::openPresetBrowser()
{
    presetBrowser.pollCurrentPreset();
    presetBrowser.open ([this] { loadBrowserPreset(); });
}

void KelvanePluginWindow::loadBrowserPreset()
{
    const auto path = presetBrowser.getCurrentPresetPath();

    view.viewSettings.presetPath = path;
    presetBox.setCurrentPreset (path, false, false);

    if (juce::File::isAbsolutePath (path))
        view.actions.loadPresetFile (path);

    syncControlsFromParameters();
    showBandInfo (bandField.getReadoutBand());
    updateBandSliders();
}

//==============================================================================
bool KelvanePluginWindow::isDeletablePresetFile (const juce::String& path, const juce::File& presetsRoot)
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

void KelvanePluginWindow::confirmDeletePreset()
{
    const auto name = tavric::displayNameOf (dropDownPresetPath());
    juce::Component::SafePointer<KelvanePluginWindow> safeWindow (this);

    tavric::showAsyncOkCancel (this, "Delete Preset", "Are you sure you want to delete " + name + "?",
                               [safeWindow] (int result)
                               {
                                   if (auto* window = safeWindow.getComponent(); window != nullptr && result == 1)
                                       window->deleteCurrentPreset();
                               });
}

void KelvanePluginWindow::deleteCurrentPreset()
{
    // Asked again: the choice may have changed while the box was open.
    const auto path = dropDownPresetPath();

    if (isDeletablePresetFile (path, settings.getPresetsFolder()))
        juce::File (path).deleteFile();

    presetBox.rebuildMenu (false);
}

//==============================================================================
void KelvanePluginWindow::openSaveWindow()
{
    // The window's presets folder is the root every typed name is made safe
    // against; the factory bank is its "Factory", as the save window takes it.
    saveWindow.setPresetsRoot (settings.getPresetsFolder());
    saveWindow.setBounds (getLocalBounds());

    saveWindow.open (view.viewSettings.presetPath,
                     [this] (const tavric::PresetSaveWindow::SaveDetails& details)
                     {
                         return saveFromSaveWindow (details);
                     });
}

juce::Result KelvanePluginWindow::saveFromSaveWindow (const tavric::PresetSaveWindow::SaveDetails& details)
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
    presetBox.setCurrentPreset (path, false, true);
    presetBrowser.setCurrentPresetPath (path);
    shownPresetPath = path;

    return juce::Result::ok();
}

//==============================================================================
void KelvanePluginWindow::showNotifications()
{
    using namespace headerLayout;

    notificationWindow.getList().clear();
    settings.reloadGlobalSettings();

    const auto addFixed = [this] (const FixedEntry& entry)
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

    notificationBadge.setAmount (0);
    notificationBadge.repaint();
    view.actions.getNotifications().clearHasNewNotification();
}

void KelvanePluginWindow::updateNotificationsButton()
{
    notificationsButton.setToggleState (notificationWindow.isVisible(), juce::dontSendNotification);
}
}
