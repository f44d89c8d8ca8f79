/*
 * Shows a "Save Preset" dialog over its parent: it dims the parent's area and draws a panel with
 * rows for name, bank, category, rating, tags and author. open() reads the current preset's
 * metadata and path, fills the bank and category choosers from the folders under the presets root,
 * and fades the window in. Each edit to a name field or chooser re-runs updateSaveEnabled(), which
 * sets Save's enabled state and shows any refused name in the status label. Save builds
 * SaveDetails, checks them, makes the target folder, asks before overwriting, then passes the
 * details to the owner's callback and closes on success. close() drops that callback, so each
 * open() must supply its own.
 */
#include "PresetSaveWindow.h"

#include "ground/TextOrder.h"
#include "platform/PlatformListing.h"
#include "presets/PresetMetadata.h"
#include "presets/PresetPaths.h"
#include "settings/GlobalSettings.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/TavricFonts.h"

using namespace tavric;

namespace
{
    const char* const problemTitle = "Problem saving preset";
    const char* const factoryBank = "Factory";
    const char* const userBank = "User";
    // Folders whose names start with this are left out of both choosers by listFolderNames.
    const char* const workFolderPrefix = ".tavric-";
    // Used for both the fade-in in open() and the fade-out in close().
    constexpr int fadeMilliseconds = 35;

    const juce::Colour dimColour = juce::Colours::black.withAlpha ((juce::uint8) 0x47);
    const juce::Colour panelColour { 0xfaf5f5f2 };
    const juce::Colour panelOutlineColour { 0x73969696 };
    const juce::Colour separatorColour { 0xffc8ccc8 };
    const juce::Colour fieldTextColour { 0xff202020 };
    const juce::Colour titleColour { 0xff4a4a46 };
    const juce::Colour labelColour { 0xff74746f };
    const juce::Colour selectionColour { 0xffd8ded8 };

    // The framework's legal-file-name rule, between two trims.
    juce::String legalFolderName (const juce::String& text)
    {
        // The second trim removes spaces that the removal exposes: "*  Pads" trims to itself,
        // loses the '*' to become "  Pads", then trims to "Pads".
        return juce::File::createLegalFileName (text.trim()).trim();
    }

    // Letters the embedded face cannot draw (a Japanese name, say) are shown
    // in an installed face that can, as the browser's own fields show them.
    void useFaceThatDraws (juce::TextEditor& editor)
    {
        const auto font = fontForText (makeOpenSansFont (12.0f), editor.getText());

        // The font is applied only when the chosen face differs, so typing within one script does
        // not restyle all the text on every change.
        if (editor.getFont().getTypefacePtr() != font.getTypefacePtr())
            editor.applyFontToAllText (font);
    }

    // A preset name: the same characters removed, but '#' kept.
    juce::String cleanPresetName (const juce::String& text)
    {
        // "  Lead: Soft? " becomes "Lead Soft". The result is cut to 128 characters and trimmed
        // again, so a cut that ends on a space leaves none.
        return text.trim().removeCharacters ("\"@,;:<>*^|?\\/").substring (0, 128).trim();
    }

    bool isFactoryBank (const juce::String& bank)
    {
        // Case-insensitive, so a bank typed as "factory" also means the factory folder.
        return bank.equalsIgnoreCase (factoryBank);
    }

    // The text between the last separator (of either kind) and the last dot.
    juce::String nameOfPath (const juce::String& path)
    {
        const auto fileName = path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
        // "/a/b\Lead.v2.qzp" gives "Lead.v2", and a name without a dot is returned whole. ".qzp"
        // gives an empty name, which open() replaces with "Custom Preset".
        return fileName.containsChar ('.') ? fileName.upToLastOccurrenceOf (".", false, false) : fileName;
    }
}

PresetSaveWindow::PresetSaveWindow()
{
    // Hidden until open() fades it in.
    setVisible (false);
    setAlwaysOnTop (true);
    setWantsKeyboardFocus (true);
    // Tab goes round the dialog's own controls, never out into the window below.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    styleLabel (titleLabel, "Save Preset", makeOpenSansFont (16.0f, true), titleColour);
    styleLabel (statusLabel, {}, makeOpenSansFont (12.0f), labelColour);

    const auto rowFont = makeOpenSansFont (11.0f, true);
    styleLabel (nameLabel, "NAME", rowFont, labelColour);
    styleLabel (bankLabel, "BANK", rowFont, labelColour);
    styleLabel (categoryLabel, "CATEGORY", rowFont, labelColour);
    styleLabel (ratingLabel, "RATING", rowFont, labelColour);
    styleLabel (tagsLabel, "TAGS", rowFont, labelColour);
    styleLabel (authorLabel, "AUTHOR", rowFont, labelColour);
    styleLabel (newNameLabel, {}, rowFont, labelColour);

    styleEditor (nameEditor, "Preset Name");
    styleEditor (newBankEditor, "New Bank");
    styleEditor (newCategoryEditor, "New Category");
    styleEditor (tagsEditor, "Tags");
    styleEditor (authorEditor, "Author");

    // Tags and author do not affect whether Save is possible, so their changes only re-pick the
    // face.
    for (auto* editor : { &tagsEditor, &authorEditor })
        editor->onTextChange = [editor] { useFaceThatDraws (*editor); };

    for (auto* editor : { &nameEditor, &newBankEditor, &newCategoryEditor })
    {
        // These three fields decide whether Save is possible, so every change recomputes the
        // enabled state and the refusal text.
        editor->onTextChange = [this, editor]
        {
            useFaceThatDraws (*editor);
            updateSaveEnabled();
        };
        editor->onReturnKey = [this]
        {
            // Return saves through the same click path as the button, and only while Save is
            // enabled.
            if (saveButton.isEnabled())
                saveButton.triggerClick();
        };
    }

    for (auto* chooser : { &bankChooser, &categoryChooser })
    {
        // The listener routes changes to comboBoxChanged, which refills categories and re-lays out
        // the rows.
        chooser->addListener (this);
        addAndMakeVisible (*chooser);
    }

    addAndMakeVisible (ratingSelector);
    addAndMakeVisible (closeButton);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (saveButton);
    // Shown only while their chooser holds its "New ..." item; layoutPanel switches them on and
    // off.
    newBankEditor.setVisible (false);
    newCategoryEditor.setVisible (false);

    // Kept out of keyboard focus, so Tab skips it; Escape and Cancel close the window as well.
    closeButton.setWantsKeyboardFocus (false);
    closeButton.onClick = [this] { close(); };
    cancelButton.onClick = [this] { close(); };
    saveButton.onClick = [this] { saveClicked(); };

    // Tab and Shift+Tab follow the rows from the top, then Cancel and Save.
    int order = 1;
    for (juce::Component* c : std::initializer_list<juce::Component*> { &nameEditor, &bankChooser, &newBankEditor,
                                                                         &categoryChooser, &newCategoryEditor,
                                                                         &ratingSelector, &tagsEditor, &authorEditor,
                                                                         &cancelButton, &saveButton })
        c->setExplicitFocusOrder (order++);

    // Stays disabled until open() runs updateSaveEnabled with real field contents.
    saveButton.setEnabled (false);
}

PresetSaveWindow::~PresetSaveWindow()
{
    // Undoes the addListener calls made in the constructor.
    bankChooser.removeListener (this);
    categoryChooser.removeListener (this);
}

void PresetSaveWindow::styleLabel (juce::Label& label, const juce::String& text, juce::Font font, juce::Colour colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (juce::Justification::centredLeft);
    // Clicks pass through labels to this component, where mouseDown closes the window only for
    // points outside the panel.
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
}

void PresetSaveWindow::styleEditor (PresetBrowserMetadataEditor& editor, const juce::String& placeholder)
{
    editor.setFont (makeOpenSansFont (12.0f));
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::textColourId, fieldTextColour);
    editor.setColour (juce::TextEditor::highlightColourId, selectionColour);
    editor.setColour (juce::TextEditor::highlightedTextColourId, fieldTextColour);
    editor.setColour (juce::CaretComponent::caretColourId, fieldTextColour);
    editor.setPlaceholder (placeholder, labelColour.withAlpha ((juce::uint8) 0xbf));
    // Escape in a field closes the dialog, as keyPressed does for the window itself.
    editor.onEscapeKey = [this] { close(); };
    addAndMakeVisible (editor);
}

//==============================================================================
void PresetSaveWindow::setPresetsRoot (const juce::File& root)
{
    presetsRoot = root;
    // An empty root leaves the factory folder empty too; open() then derives both.
    factoryFolder = root == juce::File() ? juce::File() : root.getChildFile (factoryBank);
}

void PresetSaveWindow::open (const juce::String& path, SaveCallback callback)
{
    saveCallback = std::move (callback);
    currentPresetPath = path;

    // A path that is not a full one (the processor's "(Init)" with no preset
    // loaded) would otherwise be read in the host's working folder.
    const auto current = fileAtFullPath (path);
    const bool hasPreset = current != juce::File();

    // A directory counts as a preset for its name and bank but gives no metadata, so the fields
    // start blank.
    if (hasPreset && ! current.isDirectory())
    {
        const auto info = readPresetMetadata (current);
        presetRating = info.rating;
        presetTags = info.tags;
        presetAuthor = info.author;
    }
    else
    {
        presetRating = 0;
        presetTags = {};
        presetAuthor = {};
    }

    // The root comes from global settings only when none was set. The settings object is made once
    // and kept for later opens.
    if (presetsRoot == juce::File())
    {
        if (settings == nullptr)
            settings = std::make_unique<GlobalSettings>();
        presetsRoot = settings->getPresetsFolder();
    }
    if (factoryFolder == juce::File())
        factoryFolder = presetsRoot.getChildFile (factoryBank);
    // The root is made if missing, so the bank listing and later saves have a folder to work in.
    if (! presetsRoot.isDirectory())
        presetsRoot.createDirectory();

    // With no preset the empty path lies inside neither folder, so bank and category are empty and
    // the bank falls back to User.
    auto [bank, category] = bankAndCategoryFromPath (hasPreset ? current.getFullPathName() : juce::String());
    if (bank.isEmpty())
        bank = userBank;

    newBankEditor.clear();
    newCategoryEditor.clear();
    tagsEditor.setText (presetTags, false);
    authorEditor.setText (presetAuthor, false);

    fillBankCombo (bank);
    fillCategoryCombo (bank, category);

    auto name = hasPreset ? nameOfPath (current.getFullPathName()) : juce::String();
    if (name.isEmpty())
        name = "Custom Preset";
    nameEditor.setText (name, false);

    // Filled in without a change message: each field takes its face here.
    for (auto* editor : { &nameEditor, &newBankEditor, &newCategoryEditor, &tagsEditor, &authorEditor })
        useFaceThatDraws (*editor);

    // A rating read from the file is held to the selector's range of 0 to 5.
    ratingSelector.setRating (juce::jlimit (0, 5, presetRating));
    statusLabel.setText ({}, juce::dontSendNotification);
    // Forgets the last refusal shown, so updateSaveEnabled does not clear status text left from an
    // earlier opening.
    shownRefusal = {};
    updateSaveEnabled();

    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
    layoutPanel();
    toFront (false);

    // Stops a fade-out still running from an earlier close before this fade-in starts.
    animator.cancelAnimation (this, false);
    animator.fadeIn (this, fadeMilliseconds);

    nameEditor.grabKeyboardFocus();
    // The whole name is selected, so typing replaces it.
    nameEditor.selectAll();
}

void PresetSaveWindow::close()
{
    animator.cancelAnimation (this, false);

    // Fades out only when actually on screen. The animator fades a snapshot of the window, so
    // hiding the component right after does not cut the fade short.
    if (isVisible() && getAlpha() > 0.0f && isShowing())
        animator.fadeOut (this, fadeMilliseconds);

    setVisible (false);

    // The owner's callback is not kept past the closing: the owner may be
    // going away (an overwrite box answered later finds the window closed).
    saveCallback = nullptr;
}

//==============================================================================
std::pair<juce::String, juce::String> PresetSaveWindow::bankAndCategoryFromPath (const juce::String& path) const
{
    juce::String base, bank, category;
    bool inFactory = false;

    // The root is tested first, so with the factory folder at root/Factory a factory path takes
    // this branch, and its bank "Factory" comes from the first folder name.
    if (isInsideFolder (path, presetsRoot.getFullPathName()))
    {
        base = presetsRoot.getFullPathName();
    }
    else if (isInsideFolder (path, factoryFolder.getFullPathName()))
    {
        base = factoryFolder.getFullPathName();
        bank = factoryBank;
        inFactory = true;
    }
    else
    {
        return {};
    }

    // The text after the base is split on either separator, and removing empty parts drops the one
    // left by the leading separator. For root/User/Bass/Sub.qzp the parts are User, Bass and
    // Sub.qzp, giving bank User and category Bass.
    auto parts = juce::StringArray::fromTokens (path.substring (base.length()), "/\\", {});
    parts.removeEmptyStrings();

    if (inFactory)
    {
        // Under the factory folder, the first folder is the category: Pads/x.qzp gives category
        // Pads.
        if (parts.size() >= 2)
            category = parts[0];
    }
    else
    {
        // A file directly in the root (one part) gives no bank, and a file directly in a bank (two
        // parts) gives no category.
        if (parts.size() >= 2)
            bank = parts[0];
        if (parts.size() >= 3)
            category = parts[1];
    }

    return { bank, category };
}

juce::StringArray PresetSaveWindow::listFolderNames (const juce::File& folder) const
{
    juce::StringArray paths;

    // An unset folder, such as an empty factory folder, lists nothing.
    if (folder == juce::File())
        return paths;

    // As the scanner: links are not entered and hidden work folders of imports
    // and renames are not presets. A name no safe join accepts could not be
    // saved into, and one not read exactly from the disk names another folder.
    for (const auto& item : platform::listFolder (folder))
        if (item.exists && item.isFolder && ! item.isLink && ! item.nameReplaced
            && ! item.name.startsWith (workFolderPrefix) && isSafePathName (item.name))
            paths.add (item.file.getFullPathName());

    // Paths are sorted before their file names are taken, so the names come out in
    // sortPathsByFileName's order.
    sortPathsByFileName (paths);

    juce::StringArray names;
    for (const auto& p : paths)
        names.add (juce::File (p).getFileName());
    return names;
}

void PresetSaveWindow::fillBankCombo (const juce::String& bankToSelect)
{
    // User and Factory always come first and in this order. Disk folders that match either one,
    // ignoring case, are not listed twice.
    juce::StringArray names { userBank, factoryBank };

    for (const auto& name : listFolderNames (presetsRoot))
        if (! name.equalsIgnoreCase (userBank) && ! name.equalsIgnoreCase (factoryBank))
            names.addIfNotAlreadyThere (name);

    bankChooser.clear (juce::dontSendNotification);
    bankChooser.addItem ("New Bank...", newBankItemId);
    bankChooser.addSeparator();

    int selected = userBankItemId;
    for (int i = 0; i < names.size(); ++i)
    {
        // Names take consecutive ids from userBankItemId, so User is userBankItemId and Factory
        // the next. If bankToSelect matches no name, User stays selected.
        bankChooser.addItem (names[i], userBankItemId + i);
        if (names[i].equalsIgnoreCase (bankToSelect))
            selected = userBankItemId + i;
    }

    bankChooser.setSelectedId (selected, juce::dontSendNotification);
}

void PresetSaveWindow::fillCategoryCombo (const juce::String& bank, const juce::String& categoryToSelect)
{
    // The factory bank maps to its own folder; any other bank is joined to the root.
    const auto bankFolder = isFactoryBank (bank) ? factoryFolder : safeChildFile (presetsRoot, bank);

    juce::StringArray names;
    for (const auto& name : listFolderNames (bankFolder))
        names.addIfNotAlreadyThere (name);

    // A category taken from the current path is kept as an item even if its folder is not listed,
    // so open() can still select it. Unlike bank names, the comparison here is case-sensitive.
    if (categoryToSelect.isNotEmpty() && ! names.contains (categoryToSelect) && isSafePathName (categoryToSelect))
        names.add (categoryToSelect);

    categoryChooser.clear (juce::dontSendNotification);
    categoryChooser.addItem ("No Category", noCategoryItemId);
    categoryChooser.addItem ("New Category...", newCategoryItemId);

    // Listed names take ids above newCategoryItemId; comboBoxChanged relies on this to tell a
    // chosen name from the two fixed items.
    constexpr int firstNameId = newCategoryItemId + 1;
    int selected = noCategoryItemId;

    // The separator appears only when names follow it.
    if (! names.isEmpty())
        categoryChooser.addSeparator();

    for (int i = 0; i < names.size(); ++i)
    {
        categoryChooser.addItem (names[i], firstNameId + i);
        if (categoryToSelect.isNotEmpty() && names[i] == categoryToSelect)
            selected = firstNameId + i;
    }

    categoryChooser.setSelectedId (selected, juce::dontSendNotification);
}

//==============================================================================
juce::File PresetSaveWindow::bankFolderFor (const juce::String& bank, bool isNew) const
{
    if (bank.isEmpty())
        return {};
    if (isFactoryBank (bank))
        return factoryFolder;
    // A new bank is checked as a folder to be made, an existing one as a child of the root. An
    // empty File here means the name was refused.
    return isNew ? safeNewFolder (presetsRoot, bank) : safeChildFile (presetsRoot, bank);
}

juce::String PresetSaveWindow::selectedBank() const
{
    const bool isNew = bankChooser.getSelectedId() == newBankItemId;
    // With "New Bank..." selected, the typed text is used; otherwise the chooser's shown item
    // text.
    const auto bank = legalFolderName (isNew ? newBankEditor.getText() : bankChooser.getText());

    // A name the safe join refuses ("..", "~", ...) counts as no bank.
    if (bankFolderFor (bank, isNew) == juce::File())
        return {};

    // Any spelling of "factory" is returned as the bank's own spelling.
    return isFactoryBank (bank) ? juce::String (factoryBank) : bank;
}

juce::File PresetSaveWindow::selectedBankFolder() const
{
    return bankFolderFor (selectedBank(), bankChooser.getSelectedId() == newBankItemId);
}

juce::String PresetSaveWindow::selectedCategory() const
{
    const int id = categoryChooser.getSelectedId();
    // Id 0 means nothing is selected in the chooser.
    if (id == noCategoryItemId || id == 0)
        return {};

    const bool isNew = id == newCategoryItemId;
    const auto category = legalFolderName (isNew ? newCategoryEditor.getText() : categoryChooser.getText());
    if (category.isEmpty())
        return {};

    // The name is checked against its bank's folder, or against the root
    // while there is no bank yet: either way it must stay one folder name.
    auto parent = selectedBankFolder();
    // With no bank chosen, the category is still checked as a single folder name against the root.
    if (parent == juce::File())
        parent = presetsRoot;

    const auto folder = isNew ? safeNewFolder (parent, category) : safeChildFile (parent, category);
    return folder == juce::File() ? juce::String() : category;
}

PresetSaveWindow::SaveDetails PresetSaveWindow::buildSaveDetails() const
{
    SaveDetails details;
    details.name = cleanPresetName (nameEditor.getText());
    // A name no file may have ("CON", one too long) counts as none.
    if (details.name.isNotEmpty() && ! isSafePathName (details.name + ".qzp"))
        details.name = {};

    details.bank = selectedBank();
    details.category = selectedCategory();

    // The folder is built as bank, then category: bank User, category Bass and name Sub give
    // root/User/Bass/Sub.qzp. The file is set only when both a folder and a name exist.
    details.folder = selectedBankFolder();
    if (details.folder != juce::File() && details.category.isNotEmpty())
        details.folder = categoryChooser.getSelectedId() == newCategoryItemId
                             ? safeNewFolder (details.folder, details.category)
                             : safeChildFile (details.folder, details.category);

    if (details.folder != juce::File() && details.name.isNotEmpty())
        details.file = safeChildFile (details.folder, details.name + ".qzp");

    details.rating = ratingSelector.getRating();
    details.tags = tagsEditor.getText().trim();
    details.author = authorEditor.getText().trim();
    return details;
}

juce::String PresetSaveWindow::describeRefusedName() const
{
    const auto refused = [] (const juce::String& name, const char* field, const juce::String& reason)
    {
        // An empty reason gives empty text, so each check below falls through to the next.
        return reason.isEmpty() ? juce::String() : "\"" + name + "\" cannot be " + field + ": " + reason;
    };

    const auto name = cleanPresetName (nameEditor.getText());

    // The first refusal wins, in row order: name, then bank, then category.
    if (name.isNotEmpty())
        if (auto text = refused (name, "a preset name", whyNameIsRefused (name + ".qzp")); text.isNotEmpty())
            return text;

    const bool newBank = bankChooser.getSelectedId() == newBankItemId;
    const auto bank = legalFolderName (newBank ? newBankEditor.getText() : bankChooser.getText());

    // The factory bank is not checked, since it maps to its fixed folder rather than to the typed
    // name.
    if (bank.isNotEmpty() && ! isFactoryBank (bank))
        if (auto text = refused (bank, "a bank name", newBank ? whyFolderNameIsRefused (bank) : whyNameIsRefused (bank));
            text.isNotEmpty())
            return text;

    const int categoryId = categoryChooser.getSelectedId();

    if (categoryId != noCategoryItemId && categoryId != 0)
    {
        const bool newCategory = categoryId == newCategoryItemId;
        const auto category = legalFolderName (newCategory ? newCategoryEditor.getText() : categoryChooser.getText());

        if (category.isNotEmpty())
            return refused (category, "a category name",
                            newCategory ? whyFolderNameIsRefused (category) : whyNameIsRefused (category));
    }

    return {};
}

void PresetSaveWindow::updateSaveEnabled()
{
    // "New Category..." with empty or refused text would save into the bank itself, so Save stays
    // off in that case.
    const bool typedCategoryMissing = categoryChooser.getSelectedId() == newCategoryItemId
                                      && selectedCategory().isEmpty();
    saveButton.setEnabled (nameEditor.getText().trim().isNotEmpty() && selectedBank().isNotEmpty()
                           && ! typedCategoryMissing);

    // Save may be disabled by a refused name: the status says why while it is typed.
    const auto refusal = describeRefusedName();

    // A refusal is shown at once. The status is cleared only while it still shows the last
    // refusal, so a message set by showError survives.
    if (refusal.isNotEmpty())
        statusLabel.setText (refusal, juce::dontSendNotification);
    else if (shownRefusal.isNotEmpty() && statusLabel.getText() == shownRefusal)
        statusLabel.setText ({}, juce::dontSendNotification);

    shownRefusal = refusal;
}

//==============================================================================
void PresetSaveWindow::saveClicked()
{
    const auto details = buildSaveDetails();

    // The refusal is checked first, so the user sees its reason rather than the generic "Enter a
    // preset name" or "Choose a bank".
    if (const auto refusal = describeRefusedName(); refusal.isNotEmpty())
    {
        showError (refusal);
        return;
    }

    if (details.name.isEmpty())
    {
        showError ("Enter a preset name");
        return;
    }

    if (details.bank.isEmpty() || details.folder == juce::File())
    {
        showError ("Choose a bank");
        return;
    }

    // Save is disabled while the category being typed is none (or refused);
    // saving then into the bank itself would put the preset elsewhere.
    if (categoryChooser.getSelectedId() == newCategoryItemId && details.category.isEmpty())
        return;

    // The folder is made before the overwrite check and the callback, so a failure is reported
    // while the window is still open.
    if (! details.folder.isDirectory())
    {
        // A folder that cannot be made (a read-only bank, a file in its
        // place) fails here, never later with the window gone.
        if (details.folder.createDirectory().failed() || ! details.folder.isDirectory())
        {
            showError ("Could not create preset folder");
            return;
        }
    }

    if (! details.file.existsAsFile())
    {
        doSave (details);
        return;
    }

    const auto message = "A preset named \"" + details.name + "\" already exists. Overwrite it?";
    // The details are captured by value, so the answer saves exactly what was checked when the box
    // appeared.
    showAsyncOkCancel (this, "Overwrite Preset", message, [this, details] (int)
    {
        // A window closed while the box was up (the settings panel opened) was
        // given up on: nothing is written behind it.
        if (isOpen())
            doSave (details);
    });
}

void PresetSaveWindow::doSave (const SaveDetails& details)
{
    // There is no callback if open() was never given one or close() has already dropped it.
    if (! saveCallback)
    {
        showError ("Preset saving is not configured");
        return;
    }

    // Kept, so a callback that opens or closes the window cannot destroy the
    // function while it runs.
    const auto callback = saveCallback;
    const auto result = callback (details);

    // On failure the window stays open with the error shown, so the user can change a field and
    // retry; only success closes it.
    if (result.failed())
        showError (result.getErrorMessage());
    else
        close();
}

void PresetSaveWindow::showError (const juce::String& text)
{
    statusLabel.setText (text, juce::dontSendNotification);
    // The error goes both into the status line and into a separate message box.
    showAsyncMessage (this, problemTitle, text, {});
}

//==============================================================================
void PresetSaveWindow::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &bankChooser)
    {
        // The category chosen stays; one being typed stays with its text.
        const int categoryId = categoryChooser.getSelectedId();
        const bool typingCategory = categoryId == newCategoryItemId;
        // Only ids above newCategoryItemId are listed names, so the fixed items carry no name
        // over.
        const auto category = categoryId > newCategoryItemId ? categoryChooser.getText() : juce::String();

        auto bank = selectedBank();
        // A refused or not-yet-typed bank lists User's categories.
        if (bank.isEmpty())
            bank = userBank;

        // The chosen category name is passed on and stays selected in the new bank, added as an
        // item if that bank lacks it. A typing session has "New Category..." reselected, and its
        // editor text is left untouched.
        fillCategoryCombo (bank, category);
        if (typingCategory)
            categoryChooser.setSelectedId (newCategoryItemId, juce::dontSendNotification);
    }

    // Switching to or from a "New ..." item adds or removes a row, so the panel is laid out again.
    layoutPanel();
    updateSaveEnabled();
}

//==============================================================================
void PresetSaveWindow::resized()
{
    layoutPanel();
}

void PresetSaveWindow::layoutPanel()
{
    const bool newBank = bankChooser.getSelectedId() == newBankItemId;
    const bool newCategory = categoryChooser.getSelectedId() == newCategoryItemId;
    const int newFields = (newBank ? 1 : 0) + (newCategory ? 1 : 0);

    const int w = getWidth(), h = getHeight();
    const int width = juce::jmin (juce::jmax (w - 16, 300), maxPanelWidth);
    // Each new-name row adds 28 pixels (24 for the row, 4 for the gap). The height is capped by
    // the maximum and by the window less 16, but never drops below 260.
    int height = juce::jmin (261 + 28 * newFields, maxPanelHeight);
    height = juce::jmin (juce::jmax (h - 16, 260), height);
    // The panel is centred, but never closer than 8 pixels to the top or left edge; a window
    // narrower than the panel lets it run past the right edge.
    panel = { juce::jmax ((w - width) / 2, 8), juce::jmax ((h - height) / 2, 8), width, height };

    const int x = panel.getX(), y = panel.getY();
    titleLabel.setBounds (x + 14, y + 5, 160, 24);
    closeButton.setBounds (x + width - 32, y + 6, 22, 22);
    statusLabel.setBounds (x + 140, y + 7, width - 184, 20);

    // Rows start below the title bar, whose separator paint draws 34 pixels down.
    juce::Rectangle<int> area (x + 14, y + 49, width - 28, height - 63);
    const int labelWidth = juce::jmin (area.getWidth(), 76);

    const auto row = [&] (juce::Label& label, juce::Component& field, bool gap)
    {
        // Every take is held to the height left, so a short window gives empty rows rather than
        // negative sizes.
        auto r = area.removeFromTop (juce::jmin (area.getHeight(), 24));
        label.setBounds (r.removeFromLeft (labelWidth));
        field.setBounds (r);
        if (gap)
            area.removeFromTop (juce::jmin (area.getHeight(), 4));
    };

    row (nameLabel, nameEditor, true);
    row (bankLabel, bankChooser, true);
    newBankEditor.setVisible (newBank);
    if (newBank)
        row (newNameLabel, newBankEditor, true);
    row (categoryLabel, categoryChooser, true);
    newCategoryEditor.setVisible (newCategory);
    if (newCategory)
    {
        // The one empty label heads whichever new-name rows show.
        if (newBank)
        {
            auto r = area.removeFromTop (juce::jmin (area.getHeight(), 24));
            newCategoryEditor.setBounds (r.withTrimmedLeft (labelWidth));
            area.removeFromTop (juce::jmin (area.getHeight(), 4));
        }
        else
        {
            row (newNameLabel, newCategoryEditor, true);
        }
    }
    newNameLabel.setVisible (newFields > 0);
    row (ratingLabel, ratingSelector, true);
    row (tagsLabel, tagsEditor, true);
    row (authorLabel, authorEditor, false);

    area.removeFromTop (juce::jmin (area.getHeight(), 8));
    auto buttons = area.removeFromTop (juce::jmin (area.getHeight(), 26));
    // Save sits at the right edge, with Cancel 8 pixels to its left.
    saveButton.setBounds (buttons.removeFromRight (86));
    buttons.removeFromRight (8);
    cancelButton.setBounds (buttons.removeFromRight (86));

    repaint();
}

void PresetSaveWindow::paint (juce::Graphics& g)
{
    // The whole window is dimmed first, then the panel and its outline are drawn on top.
    g.fillAll (dimColour);

    const auto p = panel.toFloat();
    g.setColour (panelColour);
    g.fillRoundedRectangle (p, 9.0f);
    g.setColour (panelOutlineColour);
    g.drawRoundedRectangle (p, 9.0f, 1.0f);

    g.setColour (separatorColour);
    g.fillRect (panel.getX(), panel.getY() + 34, panel.getWidth(), 1);
}

void PresetSaveWindow::mouseDown (const juce::MouseEvent& e)
{
    // A click outside the panel closes the window, as Cancel does.
    if (! panel.contains (e.getPosition()))
        close();
}

bool PresetSaveWindow::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Only a bare Escape is taken; with any modifier the key is returned unhandled for others to
    // use.
    if (key.getKeyCode() == juce::KeyPress::escapeKey
        && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown() && ! mods.isCommandDown())
    {
        close();
        return true;
    }

    return false;
}
