/*
 * Provides a test host. ClapModule loads the binary and obtains its factory. ClapTestHost supplies
 * the clap_host_t and only the extensions a test's HostOffers allow. ClapInstance creates one
 * plug-in through the factory and wraps its params, state and latency extensions, while the stream
 * types and StereoBlock supply state streams and audio buffers. The host counts requests and
 * main-thread violations and records the name of each call made through clap_host_t, so a test can
 * check what the plug-in did and on which thread. The module and the test host must both outlive
 * every instance, because the plug-in's code lives in the module and its callbacks reach the host
 * through host_data.
 */
#pragma once

// A small CLAP host for tests: loads the built module the way a host does,
// offers a chosen set of host extensions, and records what the plug-in asks
// of it. Plain C structures only; no JUCE on the host side.

#include "ClapEventLists.h"
#include "ClapExtensions.h"
#include "ModuleLibrary.h"

#include <clap/entry.h>
#include <clap/events.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>


#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kelvane::testing
{
    //==============================================================================
    // The module as a host loads it: load, clap_entry, init; deinit and unload at the end.
    class ClapModule
    {
    public:
        // A failure at any step leaves the later members null or false, so a test checks factory.
        // init receives the module's own path.
        explicit ClapModule (const char* path = KELVANE_CLAP_BINARY)
            : modulePath (path)
        {
            handle = loadModule (path);

            if (handle != nullptr)
                entry = static_cast<const clap_plugin_entry_t*> (moduleSymbol (handle, "clap_entry"));

            // A module without clap_entry stays loaded but is never initialised, and unload still
            // releases it.
            if (entry != nullptr && entry->init (path))
            {
                initialised = true;
                factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
            }
        }

        ~ClapModule() { unload(); }

        // Each step clears what it has undone, so calling this a second time does nothing more.
        // deinit runs only after a successful init, and it runs before the library is unloaded,
        // while the plug-in's code is still mapped.
        void unload()
        {
            if (initialised)
                entry->deinit();

            initialised = false;
            factory = nullptr;
            entry = nullptr;

            if (handle != nullptr)
                unloadModule (handle);

            handle = nullptr;
        }

        std::string modulePath;
        void* handle = nullptr;
        const clap_plugin_entry_t* entry = nullptr;
        const clap_plugin_factory_t* factory = nullptr;
        bool initialised = false;
    };

    //==============================================================================
    // Which host extensions the host offers.
    struct HostOffers
    {
        // none() gives one false per field in declaration order, so a new field needs a value
        // added there too.
        bool params = true, latency = true, state = true, timers = true, descriptors = true, gui = true, threadCheck = true, log = true;

        static HostOffers none() { return { false, false, false, false, false, false, false, false }; }
    };

    class ClapTestHost
    {
    public:
        // mainThread is the thread that constructs the host, and every main-thread check below
        // compares against it. Passing withExtensionQuery as false leaves get_extension null,
        // modelling a host with no extension query at all.
        explicit ClapTestHost (HostOffers offersToUse = {}, bool withExtensionQuery = true)
            : offers (offersToUse), mainThread (std::this_thread::get_id())
        {
            host.clap_version = CLAP_VERSION;
            host.host_data = this;
            host.name = "Kelvane test host";
            host.vendor = "Ovaltrix";
            host.url = "";
            host.version = "1.0";
            host.get_extension = withExtensionQuery ? getExtension : nullptr;
            // Each request is recorded by name in calls() and counted in its own atomic.
            host.request_restart = [] (const clap_host_t* h) { self (h)->called ("request_restart"); self (h)->restartRequests++; };
            host.request_process = [] (const clap_host_t* h) { self (h)->called ("request_process"); self (h)->processRequests++; };
            host.request_callback = [] (const clap_host_t* h) { self (h)->called ("request_callback"); self (h)->callbackRequests++; };
        }

        const clap_host_t* get() const { return &host; }

        bool isMainThread() const { return std::this_thread::get_id() == mainThread; }

        // Ticks every registered timer, as a host's main loop would.
        void tickTimers (const clap_plugin_t* plugin)
        {
            auto* support = static_cast<const clap_plugin_timer_support_t*> (plugin->get_extension (plugin, CLAP_EXT_TIMER_SUPPORT));

            if (support == nullptr)
                return;

            // This loops over a copy of the ids, because on_timer may register or unregister
            // timers through the host and change the set mid-loop.
            for (auto id : std::vector<clap_id> (timers.begin(), timers.end()))
                support->on_timer (plugin, id);
        }

        HostOffers offers;
        std::thread::id mainThread;

        // These are atomic because some of the callbacks that change them, such as the latency
        // one, carry no main-thread check.
        std::atomic<int> restartRequests { 0 }, processRequests { 0 }, callbackRequests { 0 };
        std::atomic<int> latencyChanges { 0 }, latencyChangesOffMainThread { 0 };
        std::atomic<int> rescans { 0 }, flushRequests { 0 }, mainThreadCallsOffMainThread { 0 };
        std::atomic<uint32_t> lastRescanFlags { 0 };
        // These sets are unlocked. Only callbacks that check the thread change them, and a call
        // from elsewhere is counted in mainThreadCallsOffMainThread.
        std::set<clap_id> timers;
        std::set<int> descriptors;

        // Every call the plug-in made through the host structure itself (the
        // extensions it then uses are reached only through get_extension),
        // named, with the extension asked for.
        std::vector<std::string> calls() const
        {
            // Returns a copy taken under callLock, so a test can read it while the plug-in is
            // still calling in.
            const std::lock_guard<std::mutex> lock (callLock);
            return callNames;
        }

        // What the plug-in wrote to the host's log.
        std::mutex logLock;
        std::vector<std::pair<clap_log_severity, std::string>> logged;
        // register_timer hands out ids starting here and rising by one, so the first two
        // registrations get 7 and 8.
        clap_id nextTimer = 7;

    private:
        // The constructor set host_data to this, so every callback finds its host this way.
        static ClapTestHost* self (const clap_host_t* h) { return static_cast<ClapTestHost*> (h->host_data); }

        void called (std::string name)
        {
            const std::lock_guard<std::mutex> lock (callLock);
            callNames.push_back (std::move (name));
        }

        mutable std::mutex callLock;
        std::vector<std::string> callNames;

        void checkMainThread()
        {
            if (! isMainThread())
                mainThreadCallsOffMainThread++;
        }

        // Every query is recorded with the id it asked for, even when that extension is not
        // offered, so a test can see what the plug-in looked for. The extension structures are
        // function-local statics shared by all test hosts. They hold no state and reach the right
        // host through the clap_host_t passed to each call.
        static const void* getExtension (const clap_host_t* h, const char* id)
        {
            self (h)->called (std::string ("get_extension ") + (id != nullptr ? id : "(null)"));
            auto& offers = self (h)->offers;
            const auto is = [id] (const char* name) { return id != nullptr && std::strcmp (id, name) == 0; };

            // rescan and clear are checked against the main thread, and rescan also stores its
            // flags. request_flush is only counted, with no thread check.
            static const clap_host_params_t params {
                [] (const clap_host_t* hh, clap_param_rescan_flags flags)
                {
                    self (hh)->checkMainThread();
                    self (hh)->rescans++;
                    self (hh)->lastRescanFlags = flags;
                },
                [] (const clap_host_t* hh, clap_id, clap_param_clear_flags) { self (hh)->checkMainThread(); },
                [] (const clap_host_t* hh) { self (hh)->flushRequests++; }
            };

            // Latency changes are counted from any thread. Those off the main thread are counted
            // separately, not in mainThreadCallsOffMainThread.
            static const clap_host_latency_t latency {
                [] (const clap_host_t* hh)
                {
                    self (hh)->latencyChanges++;

                    if (! self (hh)->isMainThread())
                        self (hh)->latencyChangesOffMainThread++;
                }
            };

            static const clap_host_state_t state { [] (const clap_host_t* hh) { self (hh)->checkMainThread(); } };

            // register records the id it hands out. unregister reports false for an id that was
            // never handed out or has already been removed.
            static const clap_host_timer_support_t timers {
                [] (const clap_host_t* hh, uint32_t, clap_id* timerId)
                {
                    self (hh)->checkMainThread();
                    *timerId = self (hh)->nextTimer++;
                    self (hh)->timers.insert (*timerId);
                    return true;
                },
                [] (const clap_host_t* hh, clap_id timerId)
                {
                    self (hh)->checkMainThread();
                    return self (hh)->timers.erase (timerId) == 1;
                }
            };

            // register fails for a descriptor that is already registered, modify succeeds only for
            // a registered one, and unregister reports whether it removed one.
            static const clap_host_posix_fd_support_t descriptors {
                [] (const clap_host_t* hh, int fd, clap_posix_fd_flags_t)
                {
                    self (hh)->checkMainThread();
                    return self (hh)->descriptors.insert (fd).second;
                },
                [] (const clap_host_t* hh, int fd, clap_posix_fd_flags_t)
                {
                    self (hh)->checkMainThread();
                    return self (hh)->descriptors.count (fd) == 1;
                },
                [] (const clap_host_t* hh, int fd)
                {
                    self (hh)->checkMainThread();
                    return self (hh)->descriptors.erase (fd) == 1;
                }
            };

            // Nothing is recorded for GUI requests. Resize hints and closed are ignored,
            // request_resize reports true, and request_show and request_hide report false.
            static const clap_host_gui_t gui {
                [] (const clap_host_t*) {},
                [] (const clap_host_t*, uint32_t, uint32_t) { return true; },
                [] (const clap_host_t*) { return false; },
                [] (const clap_host_t*) { return false; },
                [] (const clap_host_t*, bool) {}
            };

            // Any thread other than the constructing one counts as the audio thread.
            static const clap_host_thread_check_t threadCheck {
                [] (const clap_host_t* hh) { return self (hh)->isMainThread(); },
                [] (const clap_host_t* hh) { return ! self (hh)->isMainThread(); }
            };

            static const clap_host_log_t log {
                [] (const clap_host_t* hh, clap_log_severity severity, const char* message)
                {
                    const std::lock_guard<std::mutex> lock (self (hh)->logLock);
                    // A null message is stored as "(null)", so no string is ever built from a null
                    // pointer.
                    self (hh)->logged.emplace_back (severity, message != nullptr ? message : "(null)");
                }
            };

            // An extension is returned only when the id matches and HostOffers allows it. Anything
            // else, including a null id, gets null.
            if (is (CLAP_EXT_LOG) && offers.log)                          return &log;
            if (is (CLAP_EXT_PARAMS) && offers.params)                    return &params;
            if (is (CLAP_EXT_LATENCY) && offers.latency)                  return &latency;
            if (is (CLAP_EXT_STATE) && offers.state)                      return &state;
            if (is (CLAP_EXT_TIMER_SUPPORT) && offers.timers)             return &timers;
            if (is (CLAP_EXT_POSIX_FD_SUPPORT) && offers.descriptors)     return &descriptors;
            if (is (CLAP_EXT_GUI) && offers.gui)                          return &gui;
            if (is (CLAP_EXT_THREAD_CHECK) && offers.threadCheck)         return &threadCheck;
            return nullptr;
        }

        clap_host_t host {};
    };

    //==============================================================================
    // Streams that move at most a few bytes per call, and can be told to fail.
    struct OutputStream
    {
        // mostPerCall caps each write, so a plug-in has to keep writing after a short count. For
        // example, with a limit of 3, a 10-byte write returns 3.
        explicit OutputStream (uint64_t mostPerCall = 1u << 20) : limit (mostPerCall)
        {
            stream.ctx = this;
            stream.write = [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t
            {
                auto* self = static_cast<OutputStream*> (s->ctx);

                // failAfter -1 never fails. Otherwise, once that many bytes are stored, every
                // write returns -1; for example, failAfter 0 fails the first write. A write that
                // starts below the mark may still carry the total past it.
                if (self->failAfter >= 0 && (int64_t) self->bytes.size() >= self->failAfter)
                    return -1;

                const auto n = std::min (size, self->limit);
                self->bytes.insert (self->bytes.end(), static_cast<const uint8_t*> (data), static_cast<const uint8_t*> (data) + n);
                return (int64_t) n;
            };
        }

        uint64_t limit;
        int64_t failAfter = -1;
        std::vector<uint8_t> bytes;
        clap_ostream_t stream {};
    };

    struct InputStream
    {
        InputStream (std::vector<uint8_t> content, uint64_t mostPerCall = 1u << 20)
            : bytes (std::move (content)), limit (mostPerCall)
        {
            stream.ctx = this;
            stream.read = [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
            {
                auto* self = static_cast<InputStream*> (s->ctx);

                // Reads fail in the same way once position reaches failAfter. A read that starts
                // below the mark may still move past it.
                if (self->failAfter >= 0 && (int64_t) self->position >= self->failAfter)
                    return -1;

                // Once position reaches the end, each call returns 0, which marks the end of the
                // stream.
                const auto n = std::min ({ size, self->limit, (uint64_t) (self->bytes.size() - self->position) });
                // memcpy is skipped when nothing is copied, since data() of an empty vector may be
                // null.
                if (n > 0)
                    std::memcpy (buffer, self->bytes.data() + self->position, n);

                self->position += n;
                return (int64_t) n;
            };
        }

        std::vector<uint8_t> bytes;
        uint64_t limit;
        size_t position = 0;
        int64_t failAfter = -1;
        clap_istream_t stream {};
    };

    //==============================================================================
    // One created and initialised plug-in with typed access to its extensions.
    struct ClapInstance
    {
        // A plug-in whose init fails is destroyed at once, so a non-null plugin is always both
        // created and initialised. The extension pointers are fetched once after init and stay
        // null for any extension the plug-in does not provide.
        ClapInstance (const ClapModule& module, ClapTestHost& hostToUse, const char* id = "com.Ovaltrix.Kelvane")
            : host (hostToUse)
        {
            if (module.factory == nullptr)
                return;

            plugin = module.factory->create_plugin (module.factory, host.get(), id);

            if (plugin != nullptr && ! plugin->init (plugin))
            {
                plugin->destroy (plugin);
                plugin = nullptr;
            }

            if (plugin != nullptr)
            {
                params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
                state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
                latency = extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
            }
        }

        ~ClapInstance()
        {
            if (plugin == nullptr)
                return;

            // A plug-in must be deactivated before destroy.
            deactivate();
            plugin->destroy (plugin);
        }

        template <typename Extension>
        const Extension* extension (const char* id) const
        {
            return static_cast<const Extension*> (plugin->get_extension (plugin, id));
        }

        bool activate (double rate, uint32_t maximumFrames)
        {
            // The minimum frame count is 1, so the plug-in must accept blocks of any size up to
            // maximumFrames. A failed activation leaves active false, and deactivate then skips
            // the plug-in.
            active = plugin->activate (plugin, rate, 1, maximumFrames);
            return active;
        }

        void deactivate()
        {
            if (active)
                plugin->deactivate (plugin);

            active = false;
        }

        // Parameter ids in host order, and the index of a parameter by name.
        std::vector<clap_id> parameterIds() const
        {
            // This and the helpers below call through params or state without checking, so they
            // need a plug-in that provides those extensions.
            std::vector<clap_id> ids;

            for (uint32_t i = 0; i < params->count (plugin); ++i)
            {
                clap_param_info_t info {};
                // A get_info that fails leaves info zeroed, so 0 enters the list as the id.
                params->get_info (plugin, i, &info);
                ids.push_back (info.id);
            }

            return ids;
        }

        clap_param_info_t info (uint32_t index) const
        {
            clap_param_info_t result {};
            params->get_info (plugin, index, &result);
            return result;
        }

        double value (clap_id id) const
        {
            // The result stays -1 whenever get_value does not write v.
            double v = -1.0;
            params->get_value (plugin, id, &v);
            return v;
        }

        std::string text (clap_id id, double v) const
        {
            // The text stays "?" when value_to_text writes nothing.
            char display[256] = "?";
            params->value_to_text (plugin, id, v, display, sizeof (display));
            return display;
        }

        // Sets values the way a host does while the plug-in is not processing.
        void flush (InputEvents& in)
        {
            // Any events the plug-in sends during the flush are discarded along with this local
            // list.
            OutputEvents out;
            params->flush (plugin, &in.list, &out.list);
        }

        std::vector<uint8_t> save (uint64_t mostPerCall = 1u << 20) const
        {
            OutputStream out (mostPerCall);
            // A failed save gives an empty vector, just like a successful save of nothing.
            return state->save (plugin, &out.stream) ? out.bytes : std::vector<uint8_t> {};
        }

        bool load (std::vector<uint8_t> bytes, uint64_t mostPerCall = 1u << 20) const
        {
            // The stream lives only for this call, so the plug-in must finish reading before load
            // returns.
            InputStream in (std::move (bytes), mostPerCall);
            return state->load (plugin, &in.stream);
        }

        ClapTestHost& host;
        const clap_plugin_t* plugin = nullptr;
        const clap_plugin_params_t* params = nullptr;
        const clap_plugin_state_t* state = nullptr;
        const clap_plugin_latency_t* latency = nullptr;
        bool active = false;
    };

    //==============================================================================
    // Stereo blocks for process calls.
    struct StereoBlock
    {
        // Each channel has its own zeroed input and output vector. steady_time -1 tells the
        // plug-in there is no steady clock, and transport stays null from the zeroed process.
        explicit StereoBlock (uint32_t frames)
            : left (frames), right (frames), outLeft (frames), outRight (frames)
        {
            in.data32 = inputs;
            in.channel_count = 2;
            out.data32 = outputs;
            out.channel_count = 2;
            process.frames_count = frames;
            process.steady_time = -1;
            process.audio_inputs = &in;
            process.audio_outputs = &out;
            process.audio_inputs_count = 1;
            process.audio_outputs_count = 1;
        }

        clap_process_status run (const clap_plugin_t* plugin, InputEvents& events, OutputEvents& sent)
        {
            // The event lists are set on every call, so one block can be run again and again with
            // new events.
            process.in_events = &events.list;
            process.out_events = &sent.list;
            return plugin->process (plugin, &process);
        }

        double outputRms() const
        {
            double sum = 0.0;

            for (size_t i = 0; i < outLeft.size(); ++i)
                sum += (double) outLeft[i] * outLeft[i] + (double) outRight[i] * outRight[i];

            // This is the RMS over both output channels. For example, left all 1 and right all 0
            // give sqrt(N / 2N) ≈ 0.707. Zero frames give NaN.
            return std::sqrt (sum / (2.0 * (double) outLeft.size()));
        }

        std::vector<float> left, right, outLeft, outRight;
        // These pointers are taken from the vectors, which are built first because they are
        // declared first. After construction, the vectors must not be resized and the block must
        // not be copied, or the pointers would no longer point at this block's samples.
        float* inputs[2] { left.data(), right.data() };
        float* outputs[2] { outLeft.data(), outRight.data() };
        clap_audio_buffer_t in {}, out {};
        clap_process_t process {};
    };
}
