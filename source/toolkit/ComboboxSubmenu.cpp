/*
 * Shows the current preset's name and offers a popup menu of preset files. In folder mode,
 * rebuildMenu walks the root folders into a tree of Level records, subfolders first and then
 * preset files. Each file gets an item id one above its index in itemPaths. fillMenu turns that
 * tree into the popup and ticks currentIndex. Choosing an item records its path, rescans through
 * setCurrentPreset and broadcasts a change message. listedFolders is shared by the whole scan, so
 * each real folder is walked once. Once nameProvider is set, the label, stepping and refreshing
 * come from the browser callbacks instead, and menu choices are ignored.
 */
#include "ComboboxSubmenu.h"

#include "ground/TextOrder.h"

#include "platform/PlatformFolders.h"
#include "platform/PlatformListing.h"
#include "platform/PlatformReveal.h"

#include <filesystem>

namespace tavric
{
namespace
{
    // Matched against names case-insensitively wherever the platform's file names are not
    // case-sensitive.
    const char* const presetPattern = "*.qzp";

    // Where the text after the last separator starts; either separator counts.
    // The folder with every link on its way resolved, so one folder reached
    // along different paths is known as one.
    juce::String realPathOf (const juce::File& folder)
    {
        // The error_code overload reports failure instead of throwing; a missing or unreadable
        // folder falls back to its unresolved full path.
        std::error_code error;
       #if JUCE_WINDOWS
        // On Windows the path goes through wide characters, so names outside the narrow code page
        // survive the round trip.
        const auto canonical = std::filesystem::canonical (std::filesystem::path (folder.getFullPathName().toWideCharPointer()), error);
        return error ? folder.getFullPathName() : juce::String (canonical.wstring().c_str());
       #else
        const auto canonical = std::filesystem::canonical (std::filesystem::path (folder.getFullPathName().toStdString()), error);
        // The resolved path's raw bytes go to the platform conversion rather than being taken as
        // UTF-8.
        const auto& bytes = canonical.native();
        return error ? folder.getFullPathName() : platform::textFromFileSystemName (bytes.data(), bytes.size());
       #endif
    }

    // Only the findDirectories bit is tested. With juce::File::findFilesAndDirectories the result
    // holds folders only, and any value without that bit lists files.
    juce::StringArray childPaths (const juce::File& folder, int whatToFind, const juce::String& pattern)
    {
        juce::StringArray paths;

        // Our own listing: JUCE's writes past its buffer for names that are
        // not UTF-8. Dangling links lead nowhere and are left out.
        for (const auto& child : platform::listFolder (folder))
        {
            const bool wanted = (whatToFind & juce::File::findDirectories) != 0 ? child.isFolder
                                                                                 : child.exists && ! child.isFolder;

            if (wanted && child.name.matchesWildcard (pattern, ! juce::File::areFileNamesCaseSensitive()))
                paths.add (child.file.getFullPathName());
        }

        // Item ids are handed out in this order, so it also sets the menu order and the stepping
        // order.
        sortPathsByFileName (paths);
        return paths;
    }
}

ComboboxSubmenu::ComboboxSubmenu()
{
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (14.0f));
    label.setColour (juce::Label::textColourId, juce::Colour (0xffd2d2d2));
    // The label passes clicks through, so mouseDown on this component opens the menu.
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    // Set again in mouseDown and lookAndFeelChanged because the component's LookAndFeel can change
    // after construction.
    menu.setLookAndFeel (&getLookAndFeel());
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    revealFolder = [] (const juce::File& folder) { platform::revealInFileManager (folder); };
}

ComboboxSubmenu::~ComboboxSubmenu()
{
    // Cancels a pending deferred rebuild.
    stopTimer();
}

//==============================================================================
juce::String ComboboxSubmenu::getDisplayName (const juce::String& path)
{
    const auto name = tavric::fileNameOf (path);
    const int dot = name.lastIndexOfChar ('.');
    // A name that is only an extension, such as ".qzp", has its dot at 0 and shows as empty.
    return dot >= 0 ? name.substring (0, dot) : name;
}

//==============================================================================
void ComboboxSubmenu::setBrowserCallbacks (std::function<juce::String()> provider, std::function<void (int)> step,
                                           std::function<void()> refresh)
{
    // Drops any deferred folder rebuild and the folder list. With a provider, the last call shows
    // the browser's name at once; with none, the label is cleared in folder mode.
    stopTimer();
    nameProvider = std::move (provider);
    stepHandler = std::move (step);
    refreshHandler = std::move (refresh);
    itemPaths.clear();
    menu.clear();
    setCurrentPreset ({}, false, false);
}

void ComboboxSubmenu::setCurrentPreset (const juce::String& text, bool showAsIs, bool notify)
{
    // In browser mode the given text is ignored.
    if (isBrowserMode())
    {
        label.setText (getDisplayName (nameProvider()), juce::dontSendNotification);

        if (notify && refreshHandler)
            refreshHandler();

        return;
    }

    // Rebuilds first so the lookup below sees the files as they are now.
    if (notify)
        rebuildMenu (false);

    // The label takes the text unchanged and the tick stays where it was.
    if (showAsIs)
    {
        label.setText (text, juce::dontSendNotification);
        return;
    }

    if (text == "Init")
    {
        label.setText (text, juce::dontSendNotification);
        // Marks item id 1 as current. If the menu is not built yet, only the index is stored and
        // the build below adds the tick.
        setCurrentIndex (1);
    }
    else
    {
        label.setText (getDisplayName (text), juce::dontSendNotification);

        // The list is needed to find the preset in it: the first call builds it.
        if (! menuBuilt)
            rebuildMenu (false);

        // Only a full path names a file; anything else would be looked up
        // in whatever folder the host runs in.
        if (juce::File::isAbsolutePath (text))
        {
            const juce::File file (text);

            // A file that is not in the list gives indexOf -1, so the index becomes 0 and no item
            // is ticked. A file that no longer exists leaves the tick unchanged.
            if (file.existsAsFile())
                setCurrentIndex (itemPaths.indexOf (file.getFullPathName()) + 1);
        }
    }

    // Covers the "Init" branch and a non-absolute path, where nothing above has built the menu.
    if (! menuBuilt)
        rebuildMenu (false);
}

juce::String ComboboxSubmenu::getItemText() const
{
    if (nameProvider)
        return nameProvider();

    // Valid ids run from 1 to nextItemId - 1. For example, currentIndex 3 gives itemPaths[2],
    // while -1 or 0 gives empty text.
    if (currentIndex > 0 && currentIndex < nextItemId)
        return itemPaths[currentIndex - 1];

    return {};
}

void ComboboxSubmenu::menuItemChosen (int itemId)
{
    if (isBrowserMode())
        return;

    if (itemId == openPresetsFolderItemId)
    {
        // This reveals getRoot even when extraRootFolders decide what the menu lists.
        if (revealFolder)
            revealFolder (getRoot());

        return;
    }

    setCurrentIndex (itemId);
    // Ids outside the list leave chosenPath empty.
    chosenPath = itemId > 0 && itemId <= itemPaths.size() ? itemPaths[itemId - 1] : juce::String();
    // notify rescans the folders and then finds the chosen path again, so the tick follows the
    // file if the rescan moved its id.
    setCurrentPreset (getItemText(), false, true);
    sendChangeMessage();
}

void ComboboxSubmenu::selectNext()
{
    if (stepHandler)
    {
        stepHandler (1);
        return;
    }

    // Wraps around: with five presets nextItemId is 6, so stepping forward from 5 gives 6 and
    // becomes 1.
    int index = currentIndex + 1;

    if (index >= nextItemId)
        index = 1;

    menuItemChosen (index);
}

void ComboboxSubmenu::selectPrevious()
{
    if (stepHandler)
    {
        stepHandler (-1);
        return;
    }

    int index = currentIndex - 1;

    // Stepping back from 1 gives 0, which wraps to nextItemId - 1, the last preset.
    if (index <= 0)
        index = nextItemId - 1;

    menuItemChosen (index);
}

//==============================================================================
juce::File ComboboxSubmenu::getRoot()
{
    // A non-empty rootFolder overrides the folder from the settings.
    return rootFolder.isNotEmpty() ? juce::File (rootFolder) : settings.getPresetsFolder();
}

void ComboboxSubmenu::rebuildMenu (bool deferred)
{
    if (isBrowserMode())
    {
        if (refreshHandler)
            refreshHandler();

        setCurrentPreset ({}, false, false);
        return;
    }

    if (deferred)
    {
        // Clears the tick now. startTimer restarts the countdown, so a burst of requests produces
        // one rebuild 1000 ms after the last.
        currentIndex = -1;
        startTimer (1000);
        return;
    }

    itemPaths.clear();
    listedFolders.clear();
    roots.clear();
    // Ids restart at 1 so each id stays equal to its itemPaths index plus one.
    nextItemId = 1;

    juce::Array<juce::File> folders;

    // Extra roots replace the default root rather than adding to it.
    if (extraRootFolders.isEmpty())
        folders.add (getRoot());
    else
        for (auto& folder : extraRootFolders)
            folders.add (juce::File (folder));

    for (auto& folder : folders)
    {
        roots.emplace_back();
        // The root is recorded before its scan, so a link inside it that leads back to it is
        // skipped.
        listedFolders.insert (realPathOf (folder));
        scanFolder (roots.back(), folder);
        addPresetItems (roots.back(), folder);
    }

    fillMenu();
    menuBuilt = true;
}

void ComboboxSubmenu::fillMenu()
{
    menu.clear();

    // Each root's contents go straight into the top level, without a submenu per root.
    for (auto& root : roots)
        fillLevel (menu, root);

    // A separator even at the top of an empty menu.
    juce::PopupMenu::Item separator;
    separator.isSeparator = true;
    menu.addItem (separator);
    menu.addItem (openPresetsFolderItemId, TRANS ("Open presets folder"));
}

void ComboboxSubmenu::fillLevel (juce::PopupMenu& target, const Level& level) const
{
    for (auto& folder : level.folders)
    {
        juce::PopupMenu submenu;
        fillLevel (submenu, folder);
        // Within a level, subfolders come before that folder's own presets.
        target.addSubMenu (folder.name, submenu, true);
    }

    for (auto id : level.items)
        target.addItem (id, getDisplayName (itemPaths[id - 1]), true, id == currentIndex);
}

void ComboboxSubmenu::setCurrentIndex (int index)
{
    // The tick follows the current preset.
    if (index != currentIndex)
    {
        currentIndex = index;

        // Before the first build only the index is stored; the build adds the tick.
        if (menuBuilt)
            fillMenu();
    }
}

void ComboboxSubmenu::addPresetItems (Level& level, const juce::File& folder)
{
    for (auto& path : childPaths (folder, juce::File::findFiles, presetPattern))
    {
        // Ids are consecutive in scan order. scanFolder runs before this for the same folder, so a
        // folder's own presets get ids after all presets in its subfolders.
        level.items.add (nextItemId++);
        itemPaths.add (path);
    }
}

bool ComboboxSubmenu::containsPresets (const juce::File& folder, std::set<juce::String>& seen) const
{
    // seen stops the walk at a folder already visited in this check, which ends loops made by
    // links.
    if (! seen.insert (realPathOf (folder)).second)
        return false;

    if (! childPaths (folder, juce::File::findFiles, presetPattern).isEmpty())
        return true;

    for (auto& child : childPaths (folder, juce::File::findDirectories, "*"))
        if (containsPresets (juce::File (child), seen))
            return true;

    return false;
}

void ComboboxSubmenu::scanFolder (Level& level, const juce::File& folder)
{
    for (auto& path : childPaths (folder, juce::File::findDirectories, "*"))
    {
        juce::File subfolder (path);

        // A link is replaced by its target, so the submenu takes the target folder's name, not the
        // link's.
        if (platform::isLinkOrJunction (subfolder))
            subfolder = platform::getLinkTarget (subfolder);

        if (! subfolder.isDirectory())
            continue;

        const auto name = tavric::fileNameOf (subfolder.getFullPathName());

        // StringArray::contains compares case-sensitively by default.
        if (excludedFolderNames.contains (name))
            continue;

        // A folder reached a second time (a link to an ancestor, or to a
        // folder listed elsewhere) is listed once, and never walked into again.
        if (! listedFolders.insert (realPathOf (subfolder)).second)
            continue;

        if (hideFoldersWithoutPresets)
        {
            // Each subfolder gets a fresh set, separate from listedFolders.
            std::set<juce::String> seen;

            if (! containsPresets (subfolder, seen))
                continue;
        }

        Level sub;
        sub.name = name;
        // Recursion depth follows folder depth; listedFolders keeps links from looping.
        scanFolder (sub, subfolder);
        addPresetItems (sub, subfolder);
        level.folders.push_back (std::move (sub));
    }
}

void ComboboxSubmenu::timerCallback()
{
    // Stopping first makes the timer fire once per request.
    stopTimer();
    rebuildMenu (false);
}

//==============================================================================
void ComboboxSubmenu::mouseDown (const juce::MouseEvent& event)
{
    // A click handler takes the place of the menu completely.
    if (clickHandler)
    {
        clickHandler (event);
        return;
    }

    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (this)
                            .withMinimumWidth (getWidth())
                            .withMaximumNumColumns (2)
                            .withStandardItemHeight (24),
                        [safe = juce::Component::SafePointer<ComboboxSubmenu> (this)] (int result)
                        {
                            // The component may be deleted while the menu is open. A result of 0
                            // means the menu was dismissed.
                            if (safe != nullptr && result != 0)
                                safe->menuItemChosen (result);
                        });
}

void ComboboxSubmenu::lookAndFeelChanged()
{
    menu.setLookAndFeel (&getLookAndFeel());
}

void ComboboxSubmenu::resized()
{
    label.setBounds (getLocalBounds());
}
}
