#include "HeaderTestFixture.h"
#include "../presets/SmallDisk.h"

#include "presets/PresetMetadata.h"
#include "settings/SafeXmlReader.h"
#include "settings/GlobalSettings.h"
#include "toolkit/MessageBoxes.h"

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace window_save_tests
{
    using namespace kelvane;
    using namespace kelvane::testing;
    using namespace kelvane::testing::header;

    // Keeps every message box the window opens, unanswered until the test
    // answers it (or never, as when the editor closes first).
    struct HeldBoxes
    {
        struct Box
        {
            tavric::MessageBoxKind kind;
            juce::String title, message;
            std::function<void (int)> onClose;
        };

        HeldBoxes()
        {
            previous = tavric::setMessageBoxOpener ([this] (tavric::MessageBoxKind kind, const juce::String& title,
                                                            const juce::String& message, juce::Component*,
                                                            std::function<void (int)> onClose)
            {
                boxes.push_back ({ kind, title, message, std::move (onClose) });
            });
        }

        ~HeldBoxes() { tavric::setMessageBoxOpener (previous); }

        void answer (size_t index, int result)
        {
            if (auto onClose = boxes.at (index).onClose)
                onClose (result);
        }

        std::vector<Box> boxes;
        tavric::MessageBoxOpener previous;
    };

    static juce::File presetsRoot()
    {
        return tavric::GlobalSettings().getPresetsFolder();
    }

    class WindowSaveTest : public HeaderTest
    {
    protected:
        tavric::PresetSaveWindow& saveWindow() { return Parts::saveWindow (*window); }

        // A preset written by the processor itself, with the mix at the level.
        juce::File writePreset (const juce::String& relativePath, float mix)
        {
            const auto file = presetsRoot().getChildFile (relativePath);
            const auto before = processor->getKelvaneParameters().mixParameter->getValue();
            processor->getKelvaneParameters().mixParameter->setValueNotifyingHost (mix);
            EXPECT_TRUE (processor->savePresetFile (file).wasOk());
            processor->getKelvaneParameters().mixParameter->setValueNotifyingHost (before);
            return file;
        }

        void clickSave()
        {
            auto& button = Parts::savePresetButton (*window);
            ASSERT_TRUE (button.onClick != nullptr);
            button.onClick();
        }
    };

//==============================================================================
TEST_F (WindowSaveTest, TheSaveWindowIsAHiddenOverlayAboveTheBrowser)
{
    auto& w = open();
    auto& save = saveWindow();

    EXPECT_EQ (save.getParentComponent(), &w);
    EXPECT_FALSE (save.isVisible());
    EXPECT_FALSE (w.getOverlays().saveWindow.isOpen());
    EXPECT_GT (w.getIndexOfChildComponent (&save), w.getIndexOfChildComponent (&Parts::presetBrowser (w)));
    EXPECT_EQ (save.getBounds(), w.getLocalBounds());
}

TEST_F (WindowSaveTest, TheSaveButtonOpensTheWindowForTheCurrentPreset)
{
    makeProcessor();
    const auto kick = writePreset ("Drums/Kicks/Big.qzp", 0.4f);
    const auto lead = writePreset ("Leads/Bright Lead.qzp", 0.4f);

    const struct
    {
        juce::String path, name, bank, category;
    } cases[] = {
        { kick.getFullPathName(), "Big", "Drums", "Kicks" },
        { lead.getFullPathName(), "Bright Lead", "Leads", "No Category" },
        // No preset loaded: the name the processor shows is no file.
        { "(Init)", "Custom Preset", "User", "No Category" },
        { {}, "Custom Preset", "User", "No Category" },
    };

    auto& w = open();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        processor->getViewSettings().presetPath = c.path;
        clickSave();

        auto& save = saveWindow();
        ASSERT_TRUE (w.getOverlays().saveWindow.isOpen());
        EXPECT_EQ (save.getPresetsRoot(), presetsRoot());
        EXPECT_EQ (save.getFactoryFolder(), presetsRoot().getChildFile ("Factory"));
        EXPECT_EQ (save.getBounds(), w.getLocalBounds());
        EXPECT_EQ (save.getNameEditor().getText(), c.name);
        EXPECT_EQ (save.getBankChooser().getText(), c.bank);
        EXPECT_EQ (save.getCategoryChooser().getText(), c.category);

        // The panel stays within its limits in the window.
        EXPECT_LE (save.getPanelBounds().getWidth(), 320);
        EXPECT_LE (save.getPanelBounds().getHeight(), 320);
        EXPECT_TRUE (w.getLocalBounds().contains (save.getPanelBounds()));

        save.close();
        EXPECT_FALSE (w.getOverlays().saveWindow.isOpen());
    }
}

TEST_F (WindowSaveTest, ASaveWritesTheSoundAndItsMetadataAndMakesItTheCurrentPreset)
{
    auto& p = makeProcessor();
    auto& w = open();
    HeldBoxes boxes;

    p.getKelvaneParameters().mixParameter->setValueNotifyingHost (0.3f);
    p.getViewSettings().presetPath = "(Init)";
    clickSave();

    auto& save = saveWindow();
    ASSERT_TRUE (save.isOpen());
    save.getNameEditor().setText ("Night Drive", true);
    save.getRatingSelector().setRating (4);
    save.getTagsEditor().setText ("dark, wide", true);
    save.getAuthorEditor().setText ("Mara", true);
    save.updateSaveEnabled();
    ASSERT_TRUE (save.getSaveButton().isEnabled());

    const auto file = save.buildSaveDetails().file;
    ASSERT_EQ (file, presetsRoot().getChildFile ("User").getChildFile ("Night Drive.qzp"));
    ASSERT_FALSE (file.exists());

    save.saveClicked();

    EXPECT_TRUE (boxes.boxes.empty()) << boxes.boxes.front().message;
    EXPECT_FALSE (w.getOverlays().saveWindow.isOpen());
    ASSERT_TRUE (file.existsAsFile());

    // The current preset everywhere: processor, drop-down, browser.
    EXPECT_EQ (p.getViewSettings().presetPath, file.getFullPathName());
    EXPECT_EQ (Parts::presetBox (w).getShownName(), "Night Drive");
    EXPECT_EQ (Parts::presetBrowser (w).getCurrentPresetPath(), file.getFullPathName());
    EXPECT_EQ (w.getHeader().dropDownPresetPath(), file.getFullPathName());

    const auto info = tavric::readPresetMetadata (file);
    EXPECT_EQ (info.rating, 4);
    EXPECT_EQ (info.tags, "dark, wide");
    EXPECT_EQ (info.author, "Mara");

    // The bytes are the sound: a change after the save is undone by loading them,
    // in this processor and in a fresh one.
    p.getKelvaneParameters().mixParameter->setValueNotifyingHost (0.9f);
    p.loadPresetFile (file.getFullPathName());
    EXPECT_NEAR (p.getKelvaneParameters().mixParameter->getValue(), 0.3f, 1.0e-4f);

    Kelvane other;
    other.getKelvaneParameters().mixParameter->setValueNotifyingHost (0.9f);
    other.loadPresetFile (file.getFullPathName());
    EXPECT_NEAR (other.getKelvaneParameters().mixParameter->getValue(), 0.3f, 1.0e-4f);

    // The poll that follows leaves it as it is.
    Parts::pollProcessor (w);
    EXPECT_EQ (Parts::presetBox (w).getShownName(), "Night Drive");

    // The save asked for a fresh list: the browser's scan finds the new file.
    auto& browser = Parts::presetBrowser (w);
    ASSERT_TRUE (browser.getLibrary().waitForScanAndApply (20000));
    const auto& entries = browser.getLibrary().getEntries();
    const auto found = std::find_if (entries.begin(), entries.end(),
                                     [&] (const auto& e) { return e.path == file.getFullPathName(); });
    ASSERT_NE (found, entries.end());
    EXPECT_EQ (found->rating, 4);
}

TEST_F (WindowSaveTest, OverwritingTheCurrentPresetAsksAndSavesOnceAfterOk)
{
    auto& p = makeProcessor();
    const auto file = writePreset ("Pads/Warm.qzp", 0.2f);
    auto& w = open();
    HeldBoxes boxes;

    p.getViewSettings().presetPath = file.getFullPathName();
    p.getKelvaneParameters().mixParameter->setValueNotifyingHost (0.7f);
    clickSave();
    saveWindow().getRatingSelector().setRating (2);
    saveWindow().saveClicked();

    ASSERT_EQ (boxes.boxes.size(), 1u);
    EXPECT_EQ (boxes.boxes[0].title, "Overwrite Preset");
    EXPECT_TRUE (w.getOverlays().saveWindow.isOpen());

    boxes.answer (0, 1);
    EXPECT_FALSE (w.getOverlays().saveWindow.isOpen());

    Kelvane other;
    other.loadPresetFile (file.getFullPathName());
    EXPECT_NEAR (other.getKelvaneParameters().mixParameter->getValue(), 0.7f, 1.0e-4f);
    EXPECT_EQ (tavric::readPresetMetadata (file).rating, 2);
    EXPECT_EQ (p.getViewSettings().presetPath, file.getFullPathName());
}

// A failed write is returned as the processor gives it, and nothing becomes current.
TEST_F (WindowSaveTest, AFailingWriteReturnsTheErrorAndChangesNothing)
{
    auto& p = makeProcessor();
    const auto current = writePreset ("Keep/Current.qzp", 0.5f);
    auto& w = open();

    p.getViewSettings().presetPath = current.getFullPathName();
    Parts::pollProcessor (w);
    ASSERT_EQ (Parts::presetBox (w).getShownName(), "Current");

    // The bank folder is a file; and a folder sits where the preset file would go.
    const auto blocker = presetsRoot().getChildFile ("Blocked");
    writeBytes (blocker, "not a folder");
    const auto folderInTheWay = presetsRoot().getChildFile ("Taken").getChildFile ("Name.qzp");
    ASSERT_TRUE (folderInTheWay.createDirectory().wasOk());

    const juce::File targets[] = { blocker.getChildFile ("Lost.qzp"), folderInTheWay, juce::File() };

    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.getFullPathName());

        tavric::PresetSaveWindow::SaveDetails details;
        details.file = target;
        details.folder = target.getParentDirectory();
        details.name = target.getFileNameWithoutExtension();
        details.rating = 3;

        Kelvane reference;
        const auto expected = reference.savePresetFile (target);
        ASSERT_TRUE (expected.failed());

        const auto result = w.getHeader().saveFromSaveWindow (details);
        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), expected.getErrorMessage());

        EXPECT_EQ (p.getViewSettings().presetPath, current.getFullPathName());
        EXPECT_EQ (Parts::presetBox (w).getShownName(), "Current");
        EXPECT_EQ (Parts::presetBrowser (w).getCurrentPresetPath(), current.getFullPathName());
    }

    EXPECT_EQ (readBytes (blocker), "not a folder");
    EXPECT_TRUE (folderInTheWay.isDirectory());
}

// A preset whose metadata is more than a preset may hold (tags beyond what
// the reader takes) would not load again: the save fails, says why, leaves
// no file, and nothing becomes current.
TEST_F (WindowSaveTest, AFailedMetadataWriteAfterTheSoundIsAFailedSave)
{
    auto& p = makeProcessor();
    const auto current = writePreset ("Keep/Current.qzp", 0.5f);
    auto& w = open();

    p.getViewSettings().presetPath = current.getFullPathName();
    Parts::pollProcessor (w);
    ASSERT_EQ (Parts::presetBox (w).getShownName(), "Current");

    const auto target = presetsRoot().getChildFile ("User").getChildFile ("Too Many Tags.qzp");
    ASSERT_TRUE (target.getParentDirectory().createDirectory().wasOk());

    tavric::PresetSaveWindow::SaveDetails details;
    details.file = target;
    details.folder = target.getParentDirectory();
    details.name = "Too Many Tags";
    details.bank = "User";
    details.rating = 3;
    details.tags = juce::String::repeatedString ("x", (int) tavric::SafeXmlReader::maximumBytes + 16);

    const auto result = w.getHeader().saveFromSaveWindow (details);

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (p.getViewSettings().presetPath, current.getFullPathName());
    EXPECT_EQ (Parts::presetBox (w).getShownName(), "Current");
    EXPECT_EQ (Parts::presetBrowser (w).getCurrentPresetPath(), current.getFullPathName());
}

// On a disk with room for the preset but not for a second copy of it, a save
// fails whole: no new file, or the old one as it was, and nothing beside it.
TEST_F (WindowSaveTest, ASaveThatFailsOnAFullDiskLeavesWhatWasThereBefore)
{
    auto& p = makeProcessor();
    auto& w = open();
    const auto folder = presetsRoot().getChildFile ("Small");
    SmallDisk disk (folder, 256);
    KELVANE_NEEDS_SMALL_DISK (disk);

    tavric::PresetSaveWindow::SaveDetails details;
    details.folder = folder;
    details.file = folder.getChildFile ("New.qzp");
    details.name = "New";
    details.rating = 4;
    details.tags = juce::String (noise (24 * 1024, 7));
    details.author = "Bo";

    // The whole preset takes this many pages; its body alone at least one.
    juce::MemoryOutputStream whole;
    {
        auto element = p.createSettingsXml();
        tavric::setPresetMetadata (*element, { details.rating, details.tags, details.author });
        whole << element->toString (juce::XmlElement::TextFormat());
    }
    const auto pages = (juce::int64) (whole.getDataSize() + 4095) / 4096;

    // Page by page, unbuffered, so the disk ends with exactly this many free.
    const auto leaveFree = [&disk, &folder] (juce::int64 numPages)
    {
        const auto filler = folder.getChildFile (".filler");
        filler.deleteFile();
        const auto fd = ::open (filler.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE (fd, 0);
        const std::string page (4096, 'f');

        while (disk.bytesFree() > numPages * 4096)
            if (::write (fd, page.data(), page.size()) != (ssize_t) page.size())
                break;

        ::close (fd);
        ASSERT_EQ (disk.bytesFree(), numPages * 4096);
    };

    const auto namesBeside = [&folder]
    {
        juce::StringArray names;
        for (const auto& item : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            if (item.getFileName() != ".filler")
                names.add (item.getFileName());
        names.sort (false);
        return names;
    };

    // Room for the whole preset once, not for its body and then the whole
    // preset beside it: one write of body and metadata fits.
    leaveFree (pages);
    ASSERT_TRUE (w.getHeader().saveFromSaveWindow (details).wasOk());
    EXPECT_EQ (tavric::readPresetMetadata (details.file).rating, 4);
    EXPECT_EQ (tavric::readPresetMetadata (details.file).tags, details.tags);
    EXPECT_EQ (namesBeside(), juce::StringArray ("New.qzp"));
    ASSERT_TRUE (details.file.deleteFile());

    // Less room than that: the save fails and leaves nothing.
    leaveFree (pages - 1);
    EXPECT_FALSE (w.getHeader().saveFromSaveWindow (details).wasOk());
    EXPECT_FALSE (details.file.exists());
    EXPECT_EQ (namesBeside(), juce::StringArray());

    // Over an old preset: the old one stays as it was.
    const std::string old = "<?xml version=\"1.0\"?><Kelvane_SETTINGS><PresetMetadata rating=\"2\"/></Kelvane_SETTINGS>";
    writeBytes (details.file, old);
    leaveFree (pages - 1);
    EXPECT_FALSE (w.getHeader().saveFromSaveWindow (details).wasOk());
    EXPECT_EQ (readBytes (details.file), old);
    EXPECT_EQ (namesBeside(), juce::StringArray ("New.qzp"));
}

// Through the window: the error is shown and the window stays open.
TEST_F (WindowSaveTest, AFailedSaveThroughTheWindowIsShownAndTheWindowStays)
{
    auto& p = makeProcessor();
    auto& w = open();
    HeldBoxes boxes;

    const auto folderInTheWay = presetsRoot().getChildFile ("Taken").getChildFile ("Name.qzp");
    ASSERT_TRUE (folderInTheWay.createDirectory().wasOk());
    const auto other = writePreset ("Taken/Other.qzp", 0.5f);

    p.getViewSettings().presetPath = other.getFullPathName();
    clickSave();
    auto& save = saveWindow();
    save.getNameEditor().setText ("Name", true);
    save.updateSaveEnabled();
    ASSERT_EQ (save.buildSaveDetails().file, folderInTheWay);

    save.saveClicked();

    ASSERT_EQ (boxes.boxes.size(), 1u);
    EXPECT_EQ (boxes.boxes[0].title, "Problem saving preset");
    EXPECT_FALSE (boxes.boxes[0].message.isEmpty());
    EXPECT_EQ (save.getStatusText(), boxes.boxes[0].message);
    EXPECT_TRUE (w.getOverlays().saveWindow.isOpen());
    EXPECT_EQ (p.getViewSettings().presetPath, other.getFullPathName());
}

TEST_F (WindowSaveTest, OpeningTheSettingsPanelClosesTheSaveWindow)
{
    auto& w = open();
    clickSave();
    ASSERT_TRUE (w.getOverlays().saveWindow.isOpen());

    w.getSettingsMenu().toggleSettingsPanel();
    EXPECT_TRUE (w.getSettingsMenu().isSettingsPanelOpen());
    EXPECT_FALSE (w.getOverlays().saveWindow.isOpen());

    // Closing the panel again does not bring it back.
    w.getSettingsMenu().toggleSettingsPanel();
    EXPECT_FALSE (w.getSettingsMenu().isSettingsPanelOpen());
    EXPECT_FALSE (w.getOverlays().saveWindow.isOpen());
}

// An overwrite answered after the panel took the window's place writes nothing.
TEST_F (WindowSaveTest, AnOverwriteAnsweredAfterTheSettingsPanelOpenedWritesNothing)
{
    auto& p = makeProcessor();
    const auto file = writePreset ("Pads/Warm.qzp", 0.2f);
    const auto before = readBytes (file);
    auto& w = open();
    HeldBoxes boxes;

    p.getViewSettings().presetPath = file.getFullPathName();
    p.getKelvaneParameters().mixParameter->setValueNotifyingHost (0.8f);
    clickSave();
    saveWindow().saveClicked();
    ASSERT_EQ (boxes.boxes.size(), 1u);

    w.getSettingsMenu().toggleSettingsPanel();
    boxes.answer (0, 1);

    EXPECT_EQ (readBytes (file), before);
    EXPECT_FALSE (w.getOverlays().saveWindow.isOpen());
}

// However the save window was closed while its overwrite question was up,
// OK on that question afterwards writes nothing and raises no second box
// behind it (the window no longer holds a way to save).
TEST_F (WindowSaveTest, AnOverwriteAnsweredAfterTheWindowClosedRaisesNoSecondBox)
{
    auto& p = makeProcessor();
    const auto file = writePreset ("Pads/Warm.qzp", 0.2f);
    const auto before = readBytes (file);
    auto& w = open();

    const struct
    {
        const char* how;
        std::function<void (tavric::PresetSaveWindow&)> close;
    } closings[] = {
        { "close button", [] (tavric::PresetSaveWindow& s) { s.getCloseButton().triggerClick(); } },
        { "Cancel", [] (tavric::PresetSaveWindow& s) { s.getCancelButton().triggerClick(); } },
        { "Escape", [] (tavric::PresetSaveWindow& s) { s.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "a click outside the panel", [] (tavric::PresetSaveWindow& s)
          {
              s.mouseDown (mouseEventAt (s, { 2.0f, 2.0f }));
          } },
        { "the settings panel", [&w] (tavric::PresetSaveWindow&) { w.getSettingsMenu().toggleSettingsPanel(); w.getSettingsMenu().toggleSettingsPanel(); } },
    };

    for (const auto& closing : closings)
    {
        SCOPED_TRACE (closing.how);
        HeldBoxes boxes;

        p.getViewSettings().presetPath = file.getFullPathName();
        p.getKelvaneParameters().mixParameter->setValueNotifyingHost (0.8f);
        clickSave();
        auto& save = saveWindow();
        ASSERT_TRUE (save.isOpen());
        save.saveClicked();
        ASSERT_EQ (boxes.boxes.size(), 1u);
        ASSERT_EQ (boxes.boxes[0].title, "Overwrite Preset");

        closing.close (save);
        for (int i = 0; i < 50 && dispatchPendingMessage(); ++i) {}
        ASSERT_FALSE (w.getOverlays().saveWindow.isOpen());

        boxes.answer (0, 1);
        for (int i = 0; i < 50 && dispatchPendingMessage(); ++i) {}

        EXPECT_EQ (boxes.boxes.size(), 1u) << boxes.boxes.back().title << ": " << boxes.boxes.back().message;
        EXPECT_TRUE (save.getStatusText().isEmpty()) << save.getStatusText();
        EXPECT_FALSE (w.getOverlays().saveWindow.isOpen());
        EXPECT_EQ (readBytes (file), before);
    }
}

TEST_F (WindowSaveTest, ClosingTheEditorWithTheSaveWindowOpenIsSafe)
{
    for (const bool withOverwriteBox : { false, true })
    {
        SCOPED_TRACE (withOverwriteBox ? "with an overwrite box" : "without a box");
        clearMakerFolder();
        switchNotificationsOff();

        auto& p = makeProcessor();
        const auto file = writePreset ("Pads/Warm.qzp", 0.2f);
        const auto before = readBytes (file);
        HeldBoxes boxes;

        auto& w = open();
        p.getViewSettings().presetPath = file.getFullPathName();
        p.getKelvaneParameters().mixParameter->setValueNotifyingHost (0.8f);
        clickSave();
        ASSERT_TRUE (w.getOverlays().saveWindow.isOpen());

        if (withOverwriteBox)
        {
            saveWindow().saveClicked();
            ASSERT_EQ (boxes.boxes.size(), 1u);
        }

        close();

        // The box answered after the editor went: nothing is written.
        if (withOverwriteBox)
            boxes.answer (0, 1);

        runMessageLoop (50);
        EXPECT_EQ (readBytes (file), before);
        EXPECT_EQ (p.getViewSettings().presetPath, file.getFullPathName());
    }
}
}
