#pragma once

// Counts the requests that X clients send, by kind, through the X server's
// RECORD extension: what a plug-in's own X connection costs its host's
// display while its editor sits open. Plain Xlib, no JUCE, so that the host
// tests and the kestra-xrequests tool share it. One thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kestraxrequests
{
class XRequestRecorder final
{
public:
    /** Records the requests of the clients that own the given X resources
        (a window of each: the server knows its client by it), on the
        display named (nullptr: $DISPLAY). */
    XRequestRecorder (const std::vector<std::uint64_t>& resourcesOfClients, const char* displayName = nullptr);
    ~XRequestRecorder();

    XRequestRecorder (const XRequestRecorder&) = delete;
    XRequestRecorder& operator= (const XRequestRecorder&) = delete;

    /** Empty while it records; else why it cannot. */
    [[nodiscard]] const std::string& problem() const noexcept { return why; }

    /** Takes in what the server has recorded of every request it carried out
        before this call: a request of its own goes to the server after them,
        and this waits (at most `timeoutMs`) until that one is recorded. False
        when it is not. */
    bool catchUp (int timeoutMs = 10000);

    /** Takes in what comes for the given time (a tool's measurement; tests
        count over a given number of events instead and call catchUp). */
    void recordFor (int milliseconds);

    /** Forgets the counts so far. */
    void clear();

    /** The requests taken in so far by kind ("QueryPointer", "GetProperty",
        "MIT-SHM.3" for an extension's minor request 3), of all the clients. */
    [[nodiscard]] std::map<std::string, long> counts() const;

    /** The requests of one kind taken in so far, of all the clients. */
    [[nodiscard]] long count (const std::string& kind) const;

    /** The requests of one kind taken in so far, of the client that owns the
        resource (one of those given). */
    [[nodiscard]] long countOf (std::uint64_t resourceOfClient, const std::string& kind) const;

    /** The requests taken in so far by kind, of the client that owns the
        resource. */
    [[nodiscard]] std::map<std::string, long> countsOf (std::uint64_t resourceOfClient) const;

    /** True when one client owns both resources. */
    [[nodiscard]] bool sameClient (std::uint64_t a, std::uint64_t b) const;

    /** All requests taken in so far, of all the clients. */
    [[nodiscard]] long total() const;

    /** The recording itself, kept out of this header (Xlib's macros). */
    struct Recording;

private:
    std::unique_ptr<Recording> recording;
    std::string why;
};
} // namespace kestraxrequests
