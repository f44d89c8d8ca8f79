/*
 * Translates between the processor's parameters and CLAP's parameter model. ParameterTable gives
 * each parameter a CLAP id from a string hash, keeps id-to-index pairs sorted for lookup, fills
 * info records, and converts normalised values to CLAP values, which are whole step numbers for
 * discrete parameters and 0 to 1 otherwise. OutgoingParameterChanges gathers the editor's value
 * edits and gesture begins and ends into atomic per-parameter slots from any thread; pushTo later
 * turns them into CLAP events on an output queue, using the table for ids and value conversion.
 * copyText fills CLAP's fixed-size text fields.
 */
#include "ClapParameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelvane::clap
{
// Cuts at a UTF-8 character boundary: with capacity 4 and "abé" (bytes 61 62 C3 A9), length 4
// becomes 3, byte A9 is a continuation so it drops to 2, and "ab" is written.
void copyText (char* destination, size_t capacity, const juce::String& text)
{
    // Null or zero capacity writes nothing, not even a terminator.
    if (destination == nullptr || capacity == 0)
        return;

    const auto* utf8 = text.toRawUTF8();
    size_t length = std::strlen (utf8);

    if (length >= capacity)
    {
        length = capacity - 1;

        // Never end inside a character: step back over continuation bytes.
        while (length > 0 && (static_cast<unsigned char> (utf8[length]) & 0xc0) == 0x80)
            --length;
    }

    std::memcpy (destination, utf8, length);
    destination[length] = 0;
}

//==============================================================================
ParameterTable::ParameterTable (juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        Entry entry;
        entry.parameter = parameter;
        entry.id = idFor (*parameter);
        // Discrete parameters get at least 2 steps, so the steps - 1 divisor used in conversion is
        // never zero; 0 marks a continuous parameter.
        entry.steps = parameter->isDiscrete() ? juce::jmax (2, parameter->getNumSteps()) : 0;
        indexById.emplace_back (entry.id, (int) entries.size());
        entries.push_back (entry);
    }

    // Pairs sort by id, then by index, so among parameters whose ids hash alike, indexOf finds the
    // lowest index.
    std::sort (indexById.begin(), indexById.end());
}

clap_id ParameterTable::idFor (const juce::AudioProcessorParameter& parameter)
{
    // Parameters without a string id are hashed from their index written as text.
    if (auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter))
        return (clap_id) juce::String (withId->paramID).hashCode();

    return (clap_id) juce::String (parameter.getParameterIndex()).hashCode();
}

juce::AudioProcessorParameter* ParameterTable::parameter (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, size()) ? entries[(size_t) index].parameter : nullptr;
}

clap_id ParameterTable::id (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, size()) ? entries[(size_t) index].id : CLAP_INVALID_ID;
}

int ParameterTable::indexOf (clap_id wanted) const noexcept
{
    // Indices are never negative, so pairing with 0 lands on the first entry carrying that id.
    const auto found = std::lower_bound (indexById.begin(), indexById.end(), std::make_pair (wanted, 0));
    return found != indexById.end() && found->first == wanted ? found->second : -1;
}

bool ParameterTable::fillInfo (int index, clap_param_info_t& info) const
{
    auto* p = parameter (index);

    if (p == nullptr)
        return false;

    const auto& entry = entries[(size_t) index];
    info = {};
    info.id = entry.id;
    info.flags = 0;

    if (p->isAutomatable())
        info.flags |= CLAP_PARAM_IS_AUTOMATABLE;

    if (entry.steps > 0)
        info.flags |= CLAP_PARAM_IS_STEPPED;

    info.cookie = nullptr;
    // The processor is asked for a name that already fits; copyText still guards the boundary.
    copyText (info.name, sizeof (info.name), p->getName ((int) sizeof (info.name) - 1));
    copyText (info.module, sizeof (info.module), {});
    info.min_value = 0.0;
    // Stepped parameters span whole steps: 5 steps gives 0 to 4.
    info.max_value = entry.steps > 0 ? (double) (entry.steps - 1) : 1.0;
    info.default_value = toClapValue (index, p->getDefaultValue());
    return true;
}

double ParameterTable::toClapValue (int index, float normalised) const noexcept
{
    if (! juce::isPositiveAndBelow (index, size()))
        return 0.0;

    const auto steps = entries[(size_t) index].steps;
    const auto clamped = juce::jlimit (0.0, 1.0, (double) normalised);
    // With 5 steps, 0.6 becomes 0.6 * 4 = 2.4, rounded to 2.
    return steps > 0 ? std::round (clamped * (steps - 1)) : clamped;
}

float ParameterTable::toNormalised (int index, double clapValue) const noexcept
{
    // NaN comes back as NaN rather than being clamped to a number.
    if (std::isnan (clapValue))
        return std::numeric_limits<float>::quiet_NaN();

    if (! juce::isPositiveAndBelow (index, size()))
        return 0.0f;

    const auto steps = entries[(size_t) index].steps;

    if (steps == 0)
        return (float) juce::jlimit (0.0, 1.0, clapValue);

    // With 5 steps, 2.6 rounds to 3 and gives 3 / 4 = 0.75; 7 is first clamped to 4 and gives 1.0.
    const auto step = std::round (juce::jlimit (0.0, (double) (steps - 1), clapValue));
    return (float) (step / (steps - 1));
}

//==============================================================================
OutgoingParameterChanges::OutgoingParameterChanges (int numParameters)
    : slots (new Slot[(size_t) juce::jmax (0, numParameters)]),
      numSlots (juce::jmax (0, numParameters))
{
}

void OutgoingParameterChanges::mark (int index, uint32_t bit) noexcept
{
    // The bit is set before pending is raised, so a pushTo that takes pending also sees the bit;
    // bits accumulate until the next hand-out.
    slots[(size_t) index].flags.fetch_or (bit, std::memory_order_acq_rel);
    pending.store (true, std::memory_order_release);
}

void OutgoingParameterChanges::noteValue (int index, float normalised) noexcept
{
    if (! juce::isPositiveAndBelow (index, numSlots) || ! std::isfinite (normalised))
        return;

    // Only the latest value survives between hand-outs; non-finite or out-of-range input was
    // dropped above.
    slots[(size_t) index].value.store (normalised, std::memory_order_relaxed);
    mark (index, valueBit);
}

void OutgoingParameterChanges::noteGestureBegin (int index) noexcept
{
    if (! juce::isPositiveAndBelow (index, numSlots))
        return;

    // The editor's current gesture state settles pushTo's case where both begin and end arrived.
    slots[(size_t) index].gestureOpen.store (true, std::memory_order_relaxed);
    mark (index, beginBit);
}

void OutgoingParameterChanges::noteGestureEnd (int index) noexcept
{
    if (! juce::isPositiveAndBelow (index, numSlots))
        return;

    slots[(size_t) index].gestureOpen.store (false, std::memory_order_relaxed);
    mark (index, endBit);
}

void OutgoingParameterChanges::pushTo (const clap_output_events_t& out, const ParameterTable& table)
{
    // Pending is cleared only when events can be pushed; with no try_push it stays raised.
    if (out.try_push == nullptr || ! pending.exchange (false, std::memory_order_acq_rel))
        return;

    auto pushGesture = [&] (int index, uint16_t type)
    {
        clap_event_param_gesture_t event {};
        event.header.size = sizeof (event);
        event.header.time = 0;
        event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
        event.header.type = type;
        event.header.flags = 0;
        event.param_id = table.id (index);
        out.try_push (&out, &event.header);
    };

    const auto count = juce::jmin (numSlots, table.size());

    for (int index = 0; index < count; ++index)
    {
        auto& slot = slots[(size_t) index];
        // Taking and clearing the bits at once leaves later marks for the next hand-out.
        const auto flags = slot.flags.exchange (0, std::memory_order_acq_rel);

        if (flags == 0)
            continue;

        const bool begin = (flags & beginBit) != 0;
        const bool end = (flags & endBit) != 0;

        auto pushValue = [&]
        {
            if ((flags & valueBit) == 0)
                return;

            clap_event_param_value_t event {};
            event.header.size = sizeof (event);
            event.header.time = 0;
            event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
            event.header.type = CLAP_EVENT_PARAM_VALUE;
            event.header.flags = 0;
            event.param_id = table.id (index);
            event.cookie = nullptr;
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            event.value = table.toClapValue (index, slot.value.load (std::memory_order_relaxed));
            out.try_push (&out, &event.header);
        };

        // The bits lose the order of what the editor did; its gesture state now and
        // what the host was already told settle it, so the host never gets a second
        // begin or a stray end.
        if (begin && end && slot.gestureOpen.load (std::memory_order_relaxed))
        {
            // Ended and began again since the last hand-out.
            if (slot.hostGestureOpen)
            {
                // The host is inside an older gesture: close it, then open the current one with
                // its value.
                pushGesture (index, CLAP_EVENT_PARAM_GESTURE_END);
                pushGesture (index, CLAP_EVENT_PARAM_GESTURE_BEGIN);
                pushValue();
            }
            else
            {
                // The host saw no gesture: the finished one opens and closes around the value,
                // then the current one opens.
                pushGesture (index, CLAP_EVENT_PARAM_GESTURE_BEGIN);
                pushValue();
                pushGesture (index, CLAP_EVENT_PARAM_GESTURE_END);
                pushGesture (index, CLAP_EVENT_PARAM_GESTURE_BEGIN);
            }

            slot.hostGestureOpen = true;
            continue;
        }

        // A begin with no open host gesture opens one; a begin and end with the editor now idle
        // yields begin, value, end.
        if (begin && ! slot.hostGestureOpen)
        {
            pushGesture (index, CLAP_EVENT_PARAM_GESTURE_BEGIN);
            slot.hostGestureOpen = true;
        }

        pushValue();

        // An end closes only a gesture the host was told about.
        if (end && slot.hostGestureOpen)
        {
            pushGesture (index, CLAP_EVENT_PARAM_GESTURE_END);
            slot.hostGestureOpen = false;
        }
    }
}
}
