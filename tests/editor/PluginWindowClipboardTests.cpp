// The settings menu's copy and paste through the system clipboard, on a
// virtual display of the test's own.
#include "HeaderTestFixture.h"

#include "toolkit/SettingsMenuTexts.h"

namespace window_clipboard_tests
{
    using namespace kelvane;
    using namespace kelvane::testing;
    using namespace kelvane::testing::header;

    // The clipboard submenu and its two items: position 3 of the menu.
    struct ClipboardItems
    {
        // Holds the texts of the three menu entries; all three stay empty when no submenu is
        // found, so the tests' isNotEmpty checks stop them before any item is run.
        juce::String menu, copy, paste;
    };

    // Takes the text of the third top-level item (index 2), looks up that item by its text, then
    // reads its submenu's first two item texts as copy and paste, in that order.
    static ClipboardItems clipboardItems (const juce::PopupMenu& settingsMenu)
    {
        const auto top = itemTexts (settingsMenu);
        const auto* sub = findItem (settingsMenu, top[2]);

        if (sub == nullptr || sub->subMenu == nullptr)
            return {};

        const auto texts = itemTexts (*sub->subMenu);
        return { top[2], texts[0], texts[1] };
    }

TEST_F (HeaderTest, CopyThenPasteBringsBackEveryParameter)
{
    auto& p = makeProcessor();
    auto& w = open();
    w.getSettingsMenu().buildSettingsMenu();

    const auto items = clipboardItems (w.getSettingsMenu().getMenu());
    ASSERT_TRUE (items.copy.isNotEmpty());
    ASSERT_TRUE (items.paste.isNotEmpty());

    // Values away from the defaults: every parameter gets its own.
    juce::Random random (1234);
    // Random values from a fixed seed give each parameter its own value, so a paste that swapped
    // or skipped parameters would show.
    for (auto* parameter : p.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());

    std::vector<float> copied;
    for (auto* parameter : p.getParameters())
        copied.push_back (parameter->getValue());

    ASSERT_TRUE (runItem (w.getSettingsMenu().getMenu(), { items.menu, items.copy }));

    const auto text = juce::SystemClipboard::getTextFromClipboard();
    // On failure only the first 80 characters are printed, enough to see what the clipboard held
    // instead.
    EXPECT_TRUE (text.startsWith ("<?xml")) << text.substring (0, 80);
    EXPECT_TRUE (text.contains ("\r\n"));

    // The same generator goes on to new values for every parameter, so the paste has to restore
    // each copied one, not just leave things as they were.
    for (auto* parameter : p.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());

    ASSERT_TRUE (runItem (w.getSettingsMenu().getMenu(), { items.menu, items.paste }));

    const auto parameters = p.getParameters();
    // The counts must match before indexing copied by parameter position.
    ASSERT_EQ ((size_t) parameters.size(), copied.size());

    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_NEAR (parameters[i]->getValue(), copied[(size_t) i], 1.0e-4f) << parameters[i]->getName (50);
}

TEST_F (HeaderTest, PastingTextThatIsNoSettingsChangesNothing)
{
    auto& p = makeProcessor();
    auto& w = open();
    w.getSettingsMenu().buildSettingsMenu();
    const auto items = clipboardItems (w.getSettingsMenu().getMenu());

    std::vector<float> before;
    for (auto* parameter : p.getParameters())
        before.push_back (parameter->getValue());

    // Every text is tried against the same snapshot: empty, plain words, XML with another root,
    // and a document declaring an internal entity; values must stay exactly equal, not just near.
    for (const char* junk : { "", "hello", "<Nothing/>", "<!DOCTYPE x [<!ENTITY a \"b\">]><x>&a;</x>" })
    {
        juce::SystemClipboard::copyTextToClipboard (junk);
        ASSERT_TRUE (runItem (w.getSettingsMenu().getMenu(), { items.menu, items.paste }));

        for (int i = 0; i < p.getParameters().size(); ++i)
            EXPECT_EQ (p.getParameters()[i]->getValue(), before[(size_t) i]) << junk;
    }
}
}
