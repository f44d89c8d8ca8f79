/*
 * Checks the CLAP parameter layer: copyText fills fixed-size name buffers with UTF-8, and
 * ParameterTable maps the processor's 70 parameters between CLAP values and JUCE's normalised
 * range. OutgoingParameterChanges queues gestures and values from any thread until pushTo hands
 * them to a host event list through the table. The tests pin the conversions, the rejection of
 * indices outside the table, the order and collapsing of gesture events, and that concurrent
 * writers lose no parameter's last value.
 */
#include "ClapEventLists.h"
#include "ClapParameters.h"
#include "ParameterTable.h"

#include "processor/Kelvane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

using namespace kelvane::clap;

using kelvane::testing::OutputEvents;

// The capacity includes the terminating zero. With capacity 3 only "a" fits, because "é" needs two
// bytes plus the zero; capacity 6 holds "aé" (three bytes), and "€" needs 7.
TEST (ClapText, CopiesEndInAZeroAndNeverSplitACharacter)
{
    // "é" is two bytes, "€" three.
    const auto text = juce::String::fromUTF8 ("a\xc3\xa9\xe2\x82\xac");

    struct Case { size_t capacity; const char* expected; };
    const Case cases[] = { { 1, "" }, { 2, "a" }, { 3, "a" }, { 4, "a\xc3\xa9" }, { 6, "a\xc3\xa9" }, { 7, "a\xc3\xa9\xe2\x82\xac" }, { 64, "a\xc3\xa9\xe2\x82\xac" } };

    for (const auto& c : cases)
    {
        char buffer[80];
        // Filled with 'x' so a missing terminator would show up in EXPECT_STREQ.
        std::memset (buffer, 'x', sizeof (buffer));
        copyText (buffer, c.capacity, text);
        EXPECT_STREQ (buffer, c.expected) << c.capacity;
    }

    // A null buffer and a zero capacity must write nothing.
    copyText (nullptr, 10, text);
    char untouched = 'x';
    copyText (&untouched, 0, text);
    EXPECT_EQ (untouched, 'x');
}

TEST (ClapParameterTable, ValuesMapBothWaysAndClamp)
{
    kelvane::Kelvane processor;
    ParameterTable table (processor);
    ASSERT_EQ (table.size(), 70);

    // Table indices: band and slope end at 0..1 here, shift spans 0..2 in CLAP units, and
    // oversampling has steps 0..4.
    const auto band = 0, shift = 51, oversampling = 69, slope = 52;

    struct Case { int index; double clapValue; float normalised; };
    // Out-of-range CLAP values clamp; for example shift 2.4 gives 1. Oversampling 1.49 is snapped
    // to step 1, which is 1 / 4 = 0.25.
    const Case cases[] = {
        { band, 0.0, 0.0f }, { band, 1.0, 1.0f }, { band, 0.25, 0.25f }, { band, 7.0, 1.0f }, { band, -3.0, 0.0f },
        { shift, 0.0, 0.0f }, { shift, 1.0, 0.5f }, { shift, 2.0, 1.0f }, { shift, 2.4, 1.0f }, { shift, 3.0, 1.0f },
        { oversampling, 0.0, 0.0f }, { oversampling, 4.0, 1.0f }, { oversampling, 5.0, 1.0f }, { oversampling, 1.49, 0.25f },
        { slope, 1.0, 1.0f }, { slope, 0.2, 0.0f },
        { band, HUGE_VAL, 1.0f }, { oversampling, -HUGE_VAL, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (table.toNormalised (c.index, c.clapValue), c.normalised) << c.index << " " << c.clapValue;

    // NaN is passed through as NaN rather than clamped.
    EXPECT_TRUE (std::isnan (table.toNormalised (band, std::nan (""))));
    EXPECT_TRUE (std::isnan (table.toNormalised (oversampling, std::nan (""))));

    // Each oversampling step must survive the round trip exactly.
    for (int step = 0; step <= 4; ++step)
        EXPECT_DOUBLE_EQ (table.toClapValue (oversampling, table.toNormalised (oversampling, step)), step);

    // Outside the table.
    EXPECT_EQ (table.parameter (-1), nullptr);
    EXPECT_EQ (table.parameter (70), nullptr);
    EXPECT_EQ (table.id (70), CLAP_INVALID_ID);
    EXPECT_EQ (table.indexOf (12345), -1);
    clap_param_info_t info {};
    EXPECT_FALSE (table.fillInfo (70, info));
    EXPECT_TRUE (table.fillInfo (69, info));

    // id and indexOf must be inverses for every parameter.
    for (int i = 0; i < table.size(); ++i)
        EXPECT_EQ (table.indexOf (table.id (i)), i);
}

TEST (ClapOutgoingChanges, GesturesAndValuesGoOutInOrderOnce)
{
    kelvane::Kelvane processor;
    ParameterTable table (processor);
    OutgoingParameterChanges changes (table.size());
    OutputEvents collected;

    EXPECT_FALSE (changes.hasPending());
    changes.noteGestureBegin (48);
    // Two values inside one gesture go out as a single value event carrying the last value, 0.4.
    changes.noteValue (48, 0.3f);
    changes.noteValue (48, 0.4f);
    changes.noteGestureEnd (48);
    // Normalised 0.75 on the five-step oversampling parameter is CLAP value 0.75 * 4 = 3.
    changes.noteValue (69, 0.75f);

    // Not ours, or not a number: nothing.
    changes.noteValue (70, 0.5f);
    changes.noteValue (-1, 0.5f);
    changes.noteValue (0, std::nanf (""));

    ASSERT_TRUE (changes.hasPending());
    changes.pushTo (collected.list, table);
    ASSERT_EQ (collected.size(), 4u);

    EXPECT_EQ (collected.at (0)->type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ (collected.at (1)->type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ (collected.at (2)->type, CLAP_EVENT_PARAM_GESTURE_END);
    EXPECT_EQ (collected.at (3)->type, CLAP_EVENT_PARAM_VALUE);

    const auto& mix = *reinterpret_cast<const clap_event_param_value_t*> (collected.at (1));
    EXPECT_EQ (mix.param_id, table.id (48));
    EXPECT_NEAR (mix.value, 0.4, 1.0e-6);

    const auto& oversampling = *reinterpret_cast<const clap_event_param_value_t*> (collected.at (3));
    EXPECT_EQ (oversampling.param_id, table.id (69));
    EXPECT_DOUBLE_EQ (oversampling.value, 3.0);

    // Handed out once.
    EXPECT_FALSE (changes.hasPending());
    changes.pushTo (collected.list, table);
    EXPECT_EQ (collected.size(), 4u);
}

TEST (ClapOutgoingChanges, TheHostNeverSeesASecondBeginOrAStrayEnd)
{
    kelvane::Kelvane processor;
    ParameterTable table (processor);

    // b: gesture begin, e: gesture end, v: value, |: hand out to the host.
    // Expected: B begin, E end, V value, | between hand-outs.
    struct Case { const char* steps; const char* expected; };
    // For example, "b|ebe|" gives "B|E|": the host saw one begin, so end, begin, end before the
    // next hand-out collapse to one end. "e|b|b|" gives "|B||", because a stray end and a second
    // begin while one is open are dropped.
    const Case cases[] = {
        { "bve|",       "BVE|" },
        { "b|ebv|",     "B|EBV|" },
        { "b|eb|",      "B|EB|" },
        { "b|ebe|",     "B|E|" },
        { "b|ebve|",    "B|VE|" },
        { "b|eb|e|",    "B|EB|E|" },
        { "bveb|e|",    "BVEB|E|" },
        { "e|b|b|",     "|B||" },
        { "b|v|e|e|",   "B|V|E||" },
        { "bv|ebv|e|",  "BV|EBV|E|" },
    };

    for (const auto& c : cases)
    {
        OutgoingParameterChanges changes (table.size());
        OutputEvents collected;
        std::string seen;
        size_t handedOut = 0;

        for (const char* step = c.steps; *step != 0; ++step)
        {
            switch (*step)
            {
                case 'b': changes.noteGestureBegin (48); break;
                case 'e': changes.noteGestureEnd (48); break;
                case 'v': changes.noteValue (48, 0.25f); break;
                // Any other character, here '|', hands out the queue.
                default:
                    changes.pushTo (collected.list, table);

                    // collected keeps everything handed out so far, so handedOut marks where this
                    // hand-out's events start.
                    for (; handedOut < collected.size(); ++handedOut)
                    {
                        const auto& event = *collected.at (handedOut);
                        EXPECT_EQ (reinterpret_cast<const clap_event_param_gesture_t&> (event).param_id, table.id (48));

                        switch (event.type)
                        {
                            case CLAP_EVENT_PARAM_GESTURE_BEGIN: seen += 'B'; break;
                            case CLAP_EVENT_PARAM_GESTURE_END:   seen += 'E'; break;
                            case CLAP_EVENT_PARAM_VALUE:         seen += 'V'; break;
                            default:                             seen += '?'; break;
                        }
                    }

                    seen += '|';
                    break;
            }
        }

        EXPECT_EQ (seen, c.expected) << c.steps;
    }
}

// Parameters 0..9 and 40..49 are written by two threads while a third keeps draining the queue;
// every parameter's final value must arrive, and arrive after its earlier ones.
TEST (ClapOutgoingChanges, ChangesFromTwoThreadsAtOnceAllArrive)
{
    kelvane::Kelvane processor;
    ParameterTable table (processor);
    OutgoingParameterChanges changes (table.size());
    OutputEvents collected;
    // Set only after both writers have joined, so the reader can stop.
    std::atomic<bool> done { false };

    // Two threads note changes while a third hands them out.
    auto writer = [&] (int first)
    {
        for (int round = 0; round < 2000; ++round)
            for (int index = first; index < first + 10; ++index)
                changes.noteValue (index, (float) (round % 100) / 100.0f);
    };

    std::thread a (writer, 0), b (writer, 40);
    std::thread reader ([&]
    {
        while (! done.load())
            changes.pushTo (collected.list, table);
    });

    a.join();
    b.join();
    done = true;
    reader.join();
    // Drains anything noted after the reader's last pass.
    changes.pushTo (collected.list, table);

    // The last value of each parameter arrived last.
    std::map<clap_id, double> last;

    // Later events overwrite earlier ones in the map, so it ends with each parameter's last value
    // as handed out.
    for (size_t i = 0; i < collected.size(); ++i)
    {
        ASSERT_EQ (collected.at (i)->type, CLAP_EVENT_PARAM_VALUE);
        const auto& event = *reinterpret_cast<const clap_event_param_value_t*> (collected.at (i));
        last[event.param_id] = event.value;
    }

    ASSERT_EQ (last.size(), 20u);

    // The last round is 1999, and 1999 % 100 / 100 gives 0.99.
    for (auto& [id, value] : last)
        EXPECT_NEAR (value, 0.99, 1.0e-6) << id;
}
