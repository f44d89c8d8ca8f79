// JUCE's message thread runs the X11 window system, whose declaration needs the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ClapMessageLoop.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

namespace kelvane::clap
{
// The holder keeps JUCE's message-thread type out of the header, so only this file needs its
// declaration.
struct JuceMessageThreadReference::Holder
{
    // A SharedResourcePointer: every holder in the process refers to the same MessageThread, which
    // is created with the first holder and destroyed with the last.
    juce::SharedResourcePointer<juce::MessageThread> thread;
};

JuceMessageThreadReference::JuceMessageThreadReference() : holder (std::make_unique<Holder>()) {}
JuceMessageThreadReference::~JuceMessageThreadReference() = default;

bool JuceMessageThreadReference::isRunning() const  { return holder->thread->isRunning(); }
void JuceMessageThreadReference::start()            { holder->thread->start(); }
void JuceMessageThreadReference::stop()             { holder->thread->stop(); }
// Counts every live share, this instance's included, so a result above one means some other
// instance still holds the thread.
int JuceMessageThreadReference::sharers() const     { return holder->thread.getReferenceCount(); }

//==============================================================================
namespace
{
    // About 60 ticks a second; hosts may round it.
    constexpr uint32_t timerPeriodMs = 16;

    // Instances whose host drives the loop (main thread only).
    int attachedLoops = 0;

    template <typename Extension>
    const Extension* hostExtension (const clap_host_t& host, const char* id)
    {
        return host.get_extension != nullptr ? static_cast<const Extension*> (host.get_extension (&host, id)) : nullptr;
    }
}

std::unique_ptr<HostDrivenMessageLoop> HostDrivenMessageLoop::attachIfOffered (const clap_host_t& host,
                                                                              JuceMessageThreadReference& messageThread)
{
    const auto* timers = hostExtension<clap_host_timer_support_t> (host, CLAP_EXT_TIMER_SUPPORT);

    // Without a complete timer interface or a successful registration nothing could drive the
    // loop, so the caller gets null and JUCE's own thread keeps running it.
    if (timers == nullptr || timers->register_timer == nullptr || timers->unregister_timer == nullptr)
        return nullptr;

    clap_id timerId = CLAP_INVALID_ID;

    if (! timers->register_timer (&host, timerPeriodMs, &timerId))
        return nullptr;

    auto* descriptors = hostExtension<clap_host_posix_fd_support_t> (host, CLAP_EXT_POSIX_FD_SUPPORT);

    // Descriptor support is optional and only taken whole; without it the loop runs on timer ticks
    // alone.
    if (descriptors != nullptr && (descriptors->register_fd == nullptr || descriptors->unregister_fd == nullptr))
        descriptors = nullptr;

    return std::unique_ptr<HostDrivenMessageLoop> (new HostDrivenMessageLoop (host, *timers, descriptors, timerId, messageThread));
}

HostDrivenMessageLoop::HostDrivenMessageLoop (const clap_host_t& hostToUse,
                                              const clap_host_timer_support_t& timersToUse,
                                              const clap_host_posix_fd_support_t* descriptorsToUse,
                                              clap_id timer,
                                              JuceMessageThreadReference& thread)
    : host (hostToUse), timers (timersToUse), descriptors (descriptorsToUse), timerId (timer), messageThread (thread)
{
    // Only the first attached instance takes over: JUCE's thread stops and the calling thread, the
    // host's main thread, becomes the message thread; later instances find this already done.
    if (attachedLoops++ == 0)
    {
        if (messageThread.isRunning())
            messageThread.stop();

        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

    // Listening starts before the first refresh, so a descriptor JUCE adds or drops after that
    // refresh still raises fdCallbacksChanged.
    juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
    refreshDescriptors();
}

HostDrivenMessageLoop::~HostDrivenMessageLoop()
{
    juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);

    if (descriptors != nullptr)
        for (auto fd : registeredDescriptors)
            descriptors->unregister_fd (&host, fd);

    timers.unregister_timer (&host, timerId);

    // Other instances, of hosts without a timer, still need the loop to run.
    if (--attachedLoops == 0 && messageThread.sharers() > 1 && ! messageThread.isRunning())
        messageThread.start();
}

bool HostDrivenMessageLoop::onTimer (clap_id id)
{
    if (id != timerId)
        return false;

    // Descriptors JUCE changed on another thread are registered before dispatching, so a new one
    // can wake the host before the next tick.
    refreshDescriptorsIfNeeded();
    dispatchPending();
    return true;
}

bool HostDrivenMessageLoop::onFd (int fd)
{
    // A descriptor dropped by the last refresh is no longer in the set, so a late wakeup for it is
    // refused.
    if (registeredDescriptors.count (fd) == 0)
        return false;

    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    return true;
}

void HostDrivenMessageLoop::dispatchPending()
{
    // With true, dispatchNextMessageOnSystemQueue returns false instead of waiting when nothing is
    // pending, so one tick drains the queue and hands control back to the host.
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

void HostDrivenMessageLoop::fdCallbacksChanged()
{
    // The host takes descriptors on its main thread only; from elsewhere the
    // next tick does it.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        refreshDescriptors();
    else
        descriptorsChanged.store (true);
}

void HostDrivenMessageLoop::refreshDescriptorsIfNeeded()
{
    // The exchange reads and clears the flag in one step; a change flagged during the refresh
    // below sets it again and is picked up on the next tick.
    if (descriptorsChanged.exchange (false))
        refreshDescriptors();
}

void HostDrivenMessageLoop::refreshDescriptors()
{
    if (descriptors == nullptr)
        return;

    // The host's set is brought in line with JUCE's: with 5 and 7 registered and JUCE now holding
    // 7 and 9, 5 is unregistered, 9 registered and 7 left alone.
    const auto current = juce::LinuxEventLoopInternal::getRegisteredFds();
    const std::set<int> wanted (current.begin(), current.end());

    for (auto it = registeredDescriptors.begin(); it != registeredDescriptors.end();)
    {
        if (wanted.count (*it) == 0)
        {
            descriptors->unregister_fd (&host, *it);
            it = registeredDescriptors.erase (it);
        }
        else
        {
            ++it;
        }
    }

    // A descriptor the host refuses stays out of the set, so the next refresh tries it again.
    for (auto fd : wanted)
        if (registeredDescriptors.count (fd) == 0 && descriptors->register_fd (&host, fd, CLAP_POSIX_FD_READ))
            registeredDescriptors.insert (fd);
}
}
#endif
