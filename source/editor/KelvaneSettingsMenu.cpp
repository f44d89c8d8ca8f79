// The settings menu, what each item does and stores, and the side panel
// that shows the menu over the window.

#include "KelvaneSettingsMenu.h"

#include "KelvaneControlPanel.h"
#include "KelvaneHeader.h"
#include "KelvanePluginWindow.h"

#include "MakerLinks.h"
#include "ground/HiddenText.h"
#include "toolkit/SettingsMenuTexts.h"

namespace kelvane
{
// Named, not anonymous: the layer builds several files as one.
namespace settingsMenuLayout
{
    // The texts and keys left to us, kept scrambled like the rest of the maker's texts.
    struct Texts
    {
        // Each field holds the revealed form of one HiddenText in texts(); windowSizes[i] is the
        // label for windowScales[i] and id windowSizeBase + i.
        juce::String copyPaste, copy, paste, link, about, notificationsKey, swapMouseKey, accelerationKey;
        std::array<juce::String, 3> windowSizes;
    };

    // The function-local static is built on the first call only, so each reveal() runs once and
    // every later call, including those from item actions, returns the same Texts.
    static const Texts& texts()
    {
        static constexpr tavric::HiddenText copyPaste ("Copy / Paste Settings");
        static constexpr tavric::HiddenText copy ("Copy Settings");
        static constexpr tavric::HiddenText paste ("Paste Settings");
        static constexpr tavric::HiddenText link ("Visit Ovaltrix Website");
        static constexpr tavric::HiddenText about ("About Kelvane");
        static constexpr tavric::HiddenText notificationsKey ("QZ-pn1");
        static constexpr tavric::HiddenText swapMouseKey ("QZ-LHMouse");
        static constexpr tavric::HiddenText accelerationKey ("QZ-AccelerateGUI");
        static constexpr tavric::HiddenText small ("75%");
        static constexpr tavric::HiddenText normal ("100%");
        static constexpr tavric::HiddenText large ("125%");

        static const Texts t { copyPaste.reveal(), copy.reveal(), paste.reveal(), link.reveal(), about.reveal(),
                               notificationsKey.reveal(), swapMouseKey.reveal(), accelerationKey.reveal(),
                               { small.reveal(), normal.reveal(), large.reveal() } };
        return t;
    }

    // Index i matches t.windowSizes[i], the item id windowSizeBase + i and the band tested by
    // scaleTicks (i, ...).
    constexpr std::array<double, 3> windowScales { 0.75, 1.0, 1.25 };

    // Which Window Size item a stored scale ticks.
    static bool scaleTicks (int item, double scale)
    {
        // Ticks by band, not exact value, so any stored scale from 0.5 to 2.0 ticks one item: 0.8
        // ticks item 0 (75%), 1.0 ticks item 1, 1.1 ticks item 2 (125%). A scale below 0.5 or
        // above 2.0 ticks none.
        switch (item)
        {
            case 0:  return scale >= 0.5 && scale < 0.99;
            case 1:  return scale >= 0.99 && scale <= 1.01;
            default: return scale > 1.01 && scale <= 2.0;
        }
    }

    static juce::String levelText (int step)
    {
        // Step 6 is neutral: step 0 gives 5 * -6 = -30 and "-30%", step 6 gives "0%", step 12
        // gives "+30", and only positive values get the leading "+", giving "+30%".
        const int percent = 5 * (step - 6);
        return (percent > 0 ? "+" : "") + juce::String (percent) + "%";
    }

    // Item ids: the panel runs each item's own action; the ids only tell them apart.
    enum ItemId
    {
        // With the implicit increments, pasteId is 201, swapMouseId 301, accelerationId 302, crtId
        // 303 and aboutId 801. Oversampling takes 100 to 104, brightness 400 to 412, contrast 500
        // to 512 and window sizes 700 to 702, so no ranges overlap.
        oversamplingBase = 100,
        copyId = 200,
        pasteId,
        notificationsId = 300,
        swapMouseId,
        accelerationId,
        crtId,
        brightnessBase = 400,
        contrastBase = 500,
        resetId = 600,
        windowSizeBase = 700,
        linkId = 800,
        aboutId
    };
}

// Entry i pairs with levelText (i): entry 0 is -0.3f and "-30%", entry 6 is 0.0f and "0%", entry
// 12 is 0.3f and "+30%".
const std::array<float, 13>& KelvaneSettingsMenu::displayLevelValues()
{
    // Written out, not computed: the ticks compare exactly, and -0.3f + 0.05f
    // steps would drift away from these.
    static const std::array<float, 13> values { -0.3f, -0.25f, -0.2f, -0.15f, -0.1f, -0.05f, 0.0f,
                                                0.05f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f };
    return values;
}

// Only references are kept, so the window, editor, view and settings must outlive this object.
KelvaneSettingsMenu::KelvaneSettingsMenu (KelvanePluginWindow& windowToUse, juce::AudioProcessorEditor& editorToUse,
                                          const KelvaneEditorView& processorView, tavric::GlobalSettings& settingsToUse)
    : window (windowToUse), editor (editorToUse), view (processorView), settings (settingsToUse)
{
}

KelvaneSettingsMenu::~KelvaneSettingsMenu()
{
    // The panel is released here too, even when closeDown() already ran; a second reset of an
    // empty pointer does nothing.
    closeDown();
}

void KelvaneSettingsMenu::closeDown()
{
    settingsPanel.reset();
    // Drops the menu's pointer to the window's look-and-feel so the menu holds no reference to it
    // after the window goes.
    settingsMenu.setLookAndFeel (nullptr);
}

//==============================================================================
void KelvaneSettingsMenu::buildSettingsMenu()
{
    using namespace settingsMenuLayout;
    namespace Text = tavric::SettingsMenuText;

    const auto& t = texts();

    // The menu is rebuilt from nothing on each call; without clear() every build would append a
    // second copy of every item.
    settingsMenu.clear();
    settingsMenu.setLookAndFeel (&window.toolkitLookAndFeel());

    // Each item carries its own action; the panel runs that action, and the id only keeps items
    // apart.
    const auto item = [] (int id, const juce::String& text, bool ticked, std::function<void()> action)
    {
        juce::PopupMenu::Item entry (text);
        entry.itemID = id;
        entry.isTicked = ticked;
        entry.action = std::move (action);
        return entry;
    };

    // 1: Oversampling. Its items may outlive the window in an open menu.
    {
        // Only these actions check that the window still exists; if it is gone, choosing an item
        // does nothing. The other items capture this directly.
        juce::Component::SafePointer<KelvanePluginWindow> safeWindow (&window);
        // With no oversampling parameter, current is -1 and no item is ticked; otherwise the
        // parameter's index is rounded to the nearest item.
        const int current = view.parameters.oversamplingParameter != nullptr
                                ? juce::roundToInt (view.parameters.oversamplingParameter->getIndex())
                                : -1;

        const char* names[] = { "Off", "2x", "4x", "8x", "16x" };
        juce::PopupMenu oversampling;

        for (int i = 0; i < 5; ++i)
        {
            // Places a separator between "Off" and the four multiples.
            if (i == 1)
                oversampling.addSeparator();

            oversampling.addItem (item (oversamplingBase + i, names[i], current == i, [safeWindow, i]
            {
                if (auto* w = safeWindow.getComponent())
                    w->getSettingsMenu().setOversamplingChoice (i);
            }));
        }

        settingsMenu.addSubMenu (Text::oversampling, oversampling);
    }

    settingsMenu.addSeparator();

    // 3: the settings through the clipboard.
    {
        juce::PopupMenu clipboard;
        clipboard.addItem (item (copyId, t.copy, false, [this] { copyStateToClipboard(); }));
        clipboard.addItem (item (pasteId, t.paste, false, [this] { view.actions.pasteSettingsFromClipboard(); }));
        settingsMenu.addSubMenu (t.copyPaste, clipboard);
    }

    settingsMenu.addSeparator();

    // 5 and 6: the maker-wide switches.
    settings.reloadGlobalSettings();
    // The notifications switch defaults to on when the key has never been stored.
    const bool notificationsOn = settings.getGlobalBool (t.notificationsKey, true);

    settingsMenu.addItem (item (notificationsId, Text::notifications, notificationsOn, [this, notificationsOn]
    {
        // The opposite of what the menu showed: the check itself follows later.
        settings.reloadGlobalSettings();
        // The flag is stored as an int 0 or 1 and read back through getGlobalBool.
        settings.setGlobalInt (texts().notificationsKey, notificationsOn ? 0 : 1);
        settings.saveGlobalSettings();
    }));

    settingsMenu.addItem (item (swapMouseId, Text::swapMouseButtons, view.viewSettings.swapMouseButtons, [this]
    {
        // Reloading just before the write means the save starts from the stored settings as they
        // are now, not as this instance last read them.
        settings.reloadGlobalSettings();
        view.viewSettings.swapMouseButtons = ! view.viewSettings.swapMouseButtons;
        settings.setGlobalInt (texts().swapMouseKey, view.viewSettings.swapMouseButtons ? 1 : 0);
        settings.saveGlobalSettings();

        // The change is also pushed to the control panel, so its knobs follow the swap at once.
        window.getControlPanel().setSwapMouseButtons (view.viewSettings.swapMouseButtons);
    }));

    settingsMenu.addSeparator();

    // 8: read again on every build, so another instance's choice shows.
    view.viewSettings.accelerateGui = settings.getGlobalBool (t.accelerationKey, false);

    settingsMenu.addItem (item (accelerationId, Text::guiAcceleration, view.viewSettings.accelerateGui, [this]
    {
        view.viewSettings.accelerateGui = ! view.viewSettings.accelerateGui;
        settings.reloadGlobalSettings();
        settings.setGlobalInt (texts().accelerationKey, view.viewSettings.accelerateGui ? 1 : 0);
        settings.saveGlobalSettings();

        // Turning acceleration on attaches the window's OpenGL context to the editor; turning it
        // off detaches it.
        if (view.viewSettings.accelerateGui)
            window.getOpenGLContext().attachTo (editor);
        else
            window.getOpenGLContext().detach();
    }));

    // The CRT state lives in the window, which flips it itself.
    settingsMenu.addItem (item (crtId, Text::crtDisplay, window.isCrtOn(), [this] { window.toggleCrt(); }));

    // 10: brightness, contrast and their reset.
    {
        const auto& values = displayLevelValues();
        juce::PopupMenu brightness, contrast;

        // Thirteen items in each submenu. A tick needs the stored value to equal the table entry
        // exactly, which the header relies on.
        for (int i = 0; i < (int) values.size(); ++i)
        {
            const float value = values[(size_t) i];
            brightness.addItem (item (brightnessBase + i, levelText (i), view.viewSettings.displayBrightness == value,
                                      [this, value] { chooseDisplayLevel (true, value); }));
            contrast.addItem (item (contrastBase + i, levelText (i), view.viewSettings.displayContrast == value,
                                    [this, value] { chooseDisplayLevel (false, value); }));
        }

        juce::PopupMenu graphics;
        graphics.addSubMenu (Text::brightness, brightness);
        graphics.addSubMenu (Text::contrast, contrast);
        graphics.addSeparator();
        // Reset sets both levels back to 0, the "0%" entry, then saves and rebuilds the window
        // just as chooseDisplayLevel does.
        graphics.addItem (item (resetId, Text::reset, false, [this]
        {
            view.viewSettings.displayBrightness = 0.0f;
            view.viewSettings.displayContrast = 0.0f;
            view.viewSettings.saveViewSettings();
            window.rebuildForDisplaySettings();
        }));

        settingsMenu.addSubMenu (Text::graphicsControls, graphics);
    }

    // 11: the window size.
    {
        juce::PopupMenu sizes;

        for (int i = 0; i < (int) windowScales.size(); ++i)
        {
            const double scale = windowScales[(size_t) i];
            // The label and the tick come from index i, while the action captures the scale
            // itself.
            sizes.addItem (item (windowSizeBase + i, t.windowSizes[(size_t) i], scaleTicks (i, view.viewSettings.windowScale),
                                 [this, scale] { setWindowScale (scale); }));
        }

        settingsMenu.addSubMenu (Text::windowSize, sizes);
    }

    settingsMenu.addSeparator();

    // 13 and 14: the maker's site and the about window.
    {
        const juce::String address (identity::websiteLink);
        auto link = item (linkId, t.link, false, [this, address] { window.getHeader().openWebAddress (address); });
        // With no website address, the item still shows but cannot be chosen.
        link.isEnabled = address.isNotEmpty();
        settingsMenu.addItem (std::move (link));
    }

    settingsMenu.addItem (item (aboutId, t.about, false, [this] { window.getOverlays().aboutWindow.show(); }));
}

// The flag picks which of the two stored levels changes; it is saved before the window is rebuilt
// with the new colours.
void KelvaneSettingsMenu::chooseDisplayLevel (bool brightness, float value)
{
    (brightness ? view.viewSettings.displayBrightness : view.viewSettings.displayContrast) = value;
    view.viewSettings.saveViewSettings();
    window.rebuildForDisplaySettings();
}

// Keeps the editor's position and sets its size to the design size times the scale, cut to whole
// pixels: at 1.25 a design width of 800 gives 1000. The scale is stored before setBounds and saved
// after it.
void KelvaneSettingsMenu::setWindowScale (double scale)
{
    view.viewSettings.windowScale = scale;

    // The editor rescales the window to its new size.
    editor.setBounds (editor.getX(), editor.getY(), (int) (scale * KelvanePluginWindow::designWidth),
                      (int) (scale * KelvanePluginWindow::designHeight));
    view.viewSettings.saveViewSettings();
}

void KelvaneSettingsMenu::showOptions()
{
    // The menu is always rebuilt first; if the panel is already open, the toggle then closes it.
    buildSettingsMenu();
    toggleSettingsPanel();
}

// The index is snapped to a legal value of the parameter's range and then normalised: for a range
// of 0 to 4, index 2 becomes 0.5.
void KelvaneSettingsMenu::setOversamplingChoice (int index)
{
    auto* parameter = view.parameters.oversamplingParameter;

    // With no oversampling parameter, the choice is ignored.
    if (parameter == nullptr)
        return;

    // A menu choice, not a control: one whole gesture, nothing left to keep.
    const auto& range = parameter->getNormalisableRange();
    tavric::ControlAttachment (*parameter).setValueAsCompleteGesture (range.convertTo0to1 (range.snapToLegalValue ((float) index)));
}

void KelvaneSettingsMenu::copyStateToClipboard()
{
    view.actions.copySettingsToClipboard();
}

//==============================================================================
tavric::SettingsSidePanel::Behaviour KelvaneSettingsMenu::settingsPanelBehaviour (const juce::StringArray& path,
                                                                                  const juce::String& itemText)
{
    using Behaviour = tavric::SettingsSidePanel::Behaviour;
    namespace Text = tavric::SettingsMenuText;

    // Top-level items are matched by their text. The four switches stay open and flip, and every
    // other top-level item closes the panel and runs. Changing a text in SettingsMenuText changes
    // how its item behaves.
    if (path.isEmpty())
    {
        for (const char* toggle : { Text::notifications, Text::swapMouseButtons, Text::guiAcceleration, Text::crtDisplay })
            if (itemText == toggle)
                return Behaviour::toggle;

        return Behaviour::closeAndRun;
    }

    // Inside a submenu, only the deepest submenu's name counts: a pick in Oversampling,
    // Brightness, Contrast or Window Size is a choice, and Copy and Paste under Copy / Paste close
    // and run.
    const auto& innermost = path[path.size() - 1];

    for (const char* choices : { Text::oversampling, Text::brightness, Text::contrast, Text::windowSize })
        if (innermost == choices)
            return Behaviour::choice;

    if (innermost == Text::graphicsControls && itemText == Text::reset)
        return Behaviour::runAndStay;

    return Behaviour::closeAndRun;
}

void KelvaneSettingsMenu::closeSettingsPanel()
{
    settingsPanel.reset();

    // Focus returns to the Options button only while that button is on screen.
    if (auto& options = window.getHeader().getControls().optionsButton; options.isShowing())
        options.grabKeyboardFocus();
}

void KelvaneSettingsMenu::toggleSettingsPanel()
{
    // A second call while the panel is open closes it, so the Options button opens and closes the
    // same panel.
    if (settingsPanel != nullptr)
    {
        closeSettingsPanel();
        return;
    }

    // The panel covers them; they would only wait underneath. Closing the
    // browser commits its open edits; one caught at the very start of its
    // fade-in (alpha still 0) stays up under its own rule, so it is hidden
    // here as well: it sits above the panel.
    auto& overlays = window.getOverlays();
    overlays.presetBrowser.close();
    overlays.presetBrowser.setVisible (false);
    overlays.saveWindow.close();
    // Any popup menu still open is closed, so it cannot stay on screen over the panel.
    juce::PopupMenu::dismissAllActiveMenus();

    juce::Component::SafePointer<KelvanePluginWindow> safeWindow (&window);

    // The panel gets four callbacks: one rebuilds and returns the menu whenever it is asked, one
    // maps each item to its behaviour, one ignores the int it is given, and one closes the panel.
    // Only the two that reach the window check that it still exists.
    settingsPanel = std::make_unique<tavric::SettingsSidePanel> (
        [safeWindow]
        {
            if (auto* w = safeWindow.getComponent())
            {
                auto& menu = w->getSettingsMenu();
                menu.buildSettingsMenu();
                return menu.getMenu();
            }

            // When the window is gone, the panel gets an empty menu.
            return juce::PopupMenu();
        },
        [] (const juce::StringArray& path, const juce::PopupMenu::Item& item)
        {
            return settingsPanelBehaviour (path, item.text);
        },
        [] (int) {},
        [safeWindow]
        {
            if (auto* w = safeWindow.getComponent())
                w->getSettingsMenu().closeSettingsPanel();
        });

    // The panel is placed over the window it covers.
    settingsPanel->attachToParent (window);
}
}
