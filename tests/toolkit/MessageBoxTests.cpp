/*
 * Checks the asynchronous message and OK/Cancel helpers through a replaceable opener function.
 * FakeBoxes swaps in an opener that only records each request (its kind, title, message, component
 * and close callback) and puts the previous opener back when it is destroyed. Tests then answer
 * the recorded boxes by hand, newest first, to see which user callbacks run depending on the
 * answer, the box kind and whether the owning component still exists.
 */
#include "toolkit/MessageBoxes.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    // Stands in for the platform: keeps each box open until the test answers it.
    class FakeBoxes
    {
    public:
        struct Box
        {
            MessageBoxKind kind;
            juce::String title, message;
            juce::Component* component;
            std::function<void (int)> onClose;
        };

        FakeBoxes()
        {
            // setMessageBoxOpener returns the opener it replaces; keeping it lets the destructor
            // restore it, so fakes can nest as TheOpenerCanBeRestored shows.
            previous = setMessageBoxOpener ([this] (MessageBoxKind kind, const juce::String& title, const juce::String& message,
                                                    juce::Component* component, std::function<void (int)> onClose)
                                            { boxes.push_back ({ kind, title, message, component, std::move (onClose) }); });
        }

        ~FakeBoxes() { setMessageBoxOpener (std::move (previous)); }

        // Answers the newest open box. The box is moved out and popped before its callback runs,
        // so a callback that opens another box appends to a vector that no longer holds the one
        // being answered.
        void answer (int result)
        {
            auto box = std::move (boxes.back());
            boxes.pop_back();
            box.onClose (result);
        }

        std::vector<Box> boxes;

    private:
        MessageBoxOpener previous;
    };

    // The platform reports OK as 1 and Cancel or a closed box as 0.
    constexpr int ok = 1, cancelOrClosed = 0;
}

TEST (MessageBoxes, TheOpenerSeesKindTitleMessageAndComponent)
{
    FakeBoxes fake;
    juce::Component owner;

    showAsyncMessage (&owner, "Error", "The preset could not be saved.", {});
    showAsyncOkCancel (&owner, "Delete", "Delete the preset?", {});

    ASSERT_EQ (fake.boxes.size(), 2u);
    EXPECT_EQ (fake.boxes[0].kind, MessageBoxKind::message);
    EXPECT_EQ (fake.boxes[0].title, "Error");
    EXPECT_EQ (fake.boxes[0].message, "The preset could not be saved.");
    EXPECT_EQ (fake.boxes[0].component, &owner);
    EXPECT_EQ (fake.boxes[1].kind, MessageBoxKind::okCancel);

    // Empty callbacks are allowed.
    fake.answer (ok);
    // Boxes are answered newest first, so this second call closes the message box recorded at
    // index 0. Neither answer may fail even though both user callbacks are empty.
    fake.answer (ok);
}

TEST (MessageBoxes, CallbacksByAnswerAndComponentLife)
{
    struct Case
    {
        const char* what;
        bool okCancel;
        int answer;
        bool deleteComponentFirst;
        int expectedCalls;
    };

    // A plain message box calls back however it is closed, and an OK/Cancel box only on OK.
    // Neither calls back once its component has been deleted.
    const Case cases[] = {
        { "message closed", false, cancelOrClosed, false, 1 },
        { "message, component gone", false, cancelOrClosed, true, 0 },
        { "OK", true, ok, false, 1 },
        { "Cancel or closed", true, cancelOrClosed, false, 0 },
        { "OK after the component was deleted", true, ok, true, 0 },
        { "Cancel after the component was deleted", true, cancelOrClosed, true, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FakeBoxes fake;

        auto owner = std::make_unique<juce::Component>();
        int calls = 0, result = -1;
        auto callback = [&, raw = owner.get()] (int r)
        {
            EXPECT_NE (raw, nullptr);
            ++calls;
            result = r;
        };

        if (c.okCancel)
            showAsyncOkCancel (owner.get(), "t", "m", callback);
        else
            showAsyncMessage (owner.get(), "t", "m", callback);

        EXPECT_EQ (calls, 0); // returns at once

        if (c.deleteComponentFirst)
            owner.reset();

        // In the deleted cases the owner is destroyed after the box opened but before the answer,
        // so the helper must check the component at close time, not at open time.
        fake.answer (c.answer);

        EXPECT_EQ (calls, c.expectedCalls);

        if (c.expectedCalls > 0)
        {
            EXPECT_EQ (result, c.answer);
        }
    }
}

TEST (MessageBoxes, WithoutAComponentNoCallbackRuns)
{
    FakeBoxes fake;
    int calls = 0;

    // With a null component the callback is dropped even for OK, just as when the component was
    // deleted.
    showAsyncOkCancel (nullptr, "t", "m", [&] (int) { ++calls; });
    fake.answer (ok);

    EXPECT_EQ (calls, 0);
}

TEST (MessageBoxes, TheOpenerCanBeRestored)
{
    int opened = 0;
    // An outer counting opener. The nested fake must intercept the first call and, once destroyed,
    // hand calls back to this one, so the count ends at 1.
    auto previous = setMessageBoxOpener ([&] (auto&&...) { ++opened; });

    {
        FakeBoxes nested;
        showAsyncMessage (nullptr, "t", "m", {});
        EXPECT_EQ (nested.boxes.size(), 1u);
    }

    showAsyncMessage (nullptr, "t", "m", {});
    EXPECT_EQ (opened, 1);

    setMessageBoxOpener (std::move (previous));
}
