#pragma once

#include "ClapExtensions.h"

#include <clap/ext/timer-support.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>

 #include <set>

namespace kelvane::clap
{
    // A share in JUCE's own message thread (one per process), which runs
    // JUCE's message loop unless a host drives it.
    class JuceMessageThreadReference
    {
    public:
        JuceMessageThreadReference();
        ~JuceMessageThreadReference();

        bool isRunning() const;
        void start();
        void stop();
        int sharers() const;

    private:
        struct Holder;
        std::unique_ptr<Holder> holder;
    };

    // JUCE's message loop on the host's main thread. A host with timer support
    // drives it: every tick dispatches what is pending, and when the host also
    // watches descriptors it wakes the loop as soon as one of JUCE's is ready.
    // While any instance is attached this way, JUCE's own message thread is
    // stopped; when the last one lets go it runs again for the others.
    class HostDrivenMessageLoop : private juce::LinuxEventLoopInternal::Listener
    {
    public:
        // Null when the host offers no timer (JUCE's own thread then runs the loop).
        static std::unique_ptr<HostDrivenMessageLoop> attachIfOffered (const clap_host_t& host,
                                                                       JuceMessageThreadReference& messageThread);

        ~HostDrivenMessageLoop() override;

        // Both on the main thread; false when the timer or descriptor is not ours.
        bool onTimer (clap_id timerId);
        bool onFd (int fd);

        // For the host's main-thread callback: registers descriptors JUCE added
        // or removed from another thread.
        void refreshDescriptorsIfNeeded();

    private:
        HostDrivenMessageLoop (const clap_host_t& host,
                               const clap_host_timer_support_t& timers,
                               const clap_host_posix_fd_support_t* descriptors,
                               clap_id timerId,
                               JuceMessageThreadReference& messageThread);

        void fdCallbacksChanged() override;
        void refreshDescriptors();
        static void dispatchPending();

        const clap_host_t& host;
        const clap_host_timer_support_t& timers;
        const clap_host_posix_fd_support_t* const descriptors;
        const clap_id timerId;
        std::set<int> registeredDescriptors;
        std::atomic<bool> descriptorsChanged { false };
        JuceMessageThreadReference& messageThread; // the instance's share
    };
}
#endif
