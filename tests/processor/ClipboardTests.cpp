/*
 * Checks that the processor's settings travel through the system clipboard as an XML element.
 * Copying writes a declaration and a Kelvane_SETTINGS element wrapped onto aligned lines. Pasting
 * that text restores every parameter and raises every request, while text that is not such an
 * element leaves the values alone but still raises the requests.
 */
#include "ProcessorFixture.h"

#include <juce_gui_basics/juce_gui_basics.h>

using namespace kelvane;
using namespace tavric;

using namespace kelvane::testing;

namespace
{
    class ClipboardTest : public ProcessorTest {};
}

TEST_F (ClipboardTest, CopiesTheElementAsWrappedText)
{
    Kelvane processor;
    processor.copySettingsToClipboard();

    const auto text = juce::SystemClipboard::getTextFromClipboard();
    // The declaration ends in two CRLF pairs, and Band1 at 0.5 is the first attribute on the
    // element's own line.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Kelvane_SETTINGS Band1=\"0.5\""));
    // The 18 spaces match the length of "<Kelvane_SETTINGS ", so wrapped attributes line up under
    // Band1.
    EXPECT_TRUE (text.contains ("\r\n                  Band7=\"0.5\""));
}

TEST_F (ClipboardTest, CopyThenPasteKeepsEveryValueAndRestartsTheFadeIn)
{
    Kelvane processor;
    scramble (processor);
    const auto before = values (processor);

    processor.copySettingsToClipboard();
    // Clearing the requests between copy and paste means any found afterwards were raised by the
    // paste itself.
    takeAllRequests (processor);
    processor.pasteSettingsFromClipboard();

    const auto after = values (processor);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR (after[i], before[i], 1.0e-6f) << i;

    EXPECT_TRUE (hasAllRequests (processor));
}

TEST_F (ClipboardTest, PasteAppliesTheEffectSwitchAndLockedParameters)
{
    Kelvane source;
    source.getKelvaneParameters().dspBypassParameter->setValue (0.0f);
    source.getKelvaneParameters().mixParameter->setValue (0.3f);
    source.copySettingsToClipboard();

    Kelvane target;
    target.getViewSettings().lockedParameters.add ("Mix");
    target.pasteSettingsFromClipboard();

    EXPECT_EQ (target.getKelvaneParameters().dspBypassParameter->getValue(), 0.0f);
    EXPECT_FLOAT_EQ (target.getKelvaneParameters().mixParameter->getValue(), 0.3f);
}

TEST_F (ClipboardTest, ForeignTextChangesNothingButRaisesRequests)
{
    // Plain text, empty text, another element, and a document that declares an entity and uses it
    // in an attribute are all refused alike.
    for (const char* text : { "hello", "", "<Other a=\"1\"/>", "<!DOCTYPE x [<!ENTITY e \"1\">]><Kelvane_SETTINGS Mix=\"&e;\"/>" })
    {
        juce::SystemClipboard::copyTextToClipboard (text);

        Kelvane processor;
        takeAllRequests (processor);
        const auto before = values (processor);

        processor.pasteSettingsFromClipboard();

        EXPECT_EQ (values (processor), before) << text;
        EXPECT_TRUE (hasAllRequests (processor)) << text;
    }
}
