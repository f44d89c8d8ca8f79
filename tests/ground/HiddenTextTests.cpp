#include "ground/HiddenText.h"

#include <gtest/gtest.h>

#include <string_view>

using tavric::HiddenText;

namespace
{
    bool programHolds (const juce::String& text)
    {
        juce::MemoryBlock program;

        if (! juce::File::getSpecialLocation (juce::File::currentExecutableFile).loadFileAsData (program))
            return true;

        const auto utf8 = text.toStdString();
        const std::string_view bytes (static_cast<const char*> (program.getData()), program.getSize());
        return bytes.find (utf8) != std::string_view::npos;
    }

    // The expected texts are put together at run time from pieces shorter
    // than any searched for, so only the hidden texts could bring them into
    // the program.
    juce::String joined (std::initializer_list<const char*> parts)
    {
        juce::String text;

        for (auto* part : parts)
            text << juce::String::fromUTF8 (part);

        return text;
    }

    juce::String revealedLongText()
    {
        static constexpr HiddenText hidden ("Quiet marmots whisper: the lantern by the harbour is lit.\nSecond line.");
        return hidden.reveal();
    }

    juce::String revealedShortText()
    {
        static constexpr HiddenText hidden ("SIGNAL PROCESSING");
        return hidden.reveal();
    }
}

TEST (HiddenText, RevealsThePlainText)
{
    EXPECT_EQ (revealedLongText(), joined ({ "Quiet ", "marmot", "s whis", "per: t", "he lan", "tern b", "y the ", "harbou", "r is l", "it.\nSe", "cond l", "ine." }));
    EXPECT_EQ (revealedShortText(), joined ({ "SIGNAL", " PROCE", "SSING" }));

    static constexpr HiddenText empty ("");
    EXPECT_EQ (empty.length(), 0u);
    EXPECT_EQ (empty.reveal(), juce::String());

    static constexpr HiddenText accented ("Gr\xc3\xbc\xc3\x9f" "e, na\xc3\xafve");
    EXPECT_EQ (accented.reveal(), juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f" "e, na\xc3\xafve"));
    EXPECT_EQ (accented.length(), 15u);
}

TEST (HiddenText, ThePlainTextIsNowhereInTheProgram)
{
    // An optimiser that works the unscrambling out at compile time would put
    // the plain text back into the program.
    for (const auto& text : { revealedLongText(), revealedShortText() })
    {
        SCOPED_TRACE (text);
        EXPECT_FALSE (programHolds (text));
        EXPECT_FALSE (programHolds (text.substring (0, 12)));
    }

    // The search finds what the program does hold.
    EXPECT_TRUE (programHolds ("The search finds what the program does hold."));
}
