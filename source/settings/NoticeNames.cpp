/*
 * Defines each fixed name of the notice document as a function that turns its stored form back
 * into text on first call and returns that same string on every later call.
 */
#include "NoticeNames.h"

#include "ground/HiddenText.h"

namespace tavric::notice
{
// The function-local statics are set up on first call, so each name is revealed once per process,
// and the returned reference stays valid for the rest of the program.
#define TAVRIC_HIDDEN_NAME(function, plain)                      \
    const juce::String& function()                               \
    {                                                             \
        static constexpr HiddenText hidden (plain);               \
        static const juce::String text = hidden.reveal();         \
        return text;                                              \
    }

TAVRIC_HIDDEN_NAME (rootName, "OvaltrixNoticeBoard")
TAVRIC_HIDDEN_NAME (versionAttribute, "version")
TAVRIC_HIDDEN_NAME (idAttribute, "nid")
TAVRIC_HIDDEN_NAME (newMarker, "unseen")
TAVRIC_HIDDEN_NAME (downloadIconMarker, "update")
TAVRIC_HIDDEN_NAME (faceIconMarker, "friend")

#undef TAVRIC_HIDDEN_NAME
}
