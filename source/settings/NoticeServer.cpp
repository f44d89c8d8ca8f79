// The build's notice server, alone in its file: the modules get it from a
// library of its own, so that the host-level tests can build a copy of the
// modules that asks a server of theirs on this machine instead.

#include "PluginNotifications.h"

#include "ground/HiddenText.h"
#include "NoticeServer.h"
#include "ground/ScrambledText.h"
#include "ground/TextScrambler.h"

namespace tavric
{
namespace
{
    // The key and the enciphered address. The build setting is read only
    // here, at compile time, so the address reaches the binary enciphered.
   #define TAVRIC_NOTICE_SERVER_KEY "tQ4-xz"
    constexpr auto storedServer = scrambling::encipher (KELVANE_NOTICE_SERVER_ADDRESS, TAVRIC_NOTICE_SERVER_KEY);

    const juce::String& serverKeyText()
    {
        static constexpr HiddenText hidden (TAVRIC_NOTICE_SERVER_KEY);
        static const juce::String text = hidden.reveal();
        return text;
    }
   #undef TAVRIC_NOTICE_SERVER_KEY
}

juce::String buildNoticeServer()
{
    return TextScrambler (serverKeyText()).decipher (juce::String (storedServer.data(), storedServer.length));
}
}
