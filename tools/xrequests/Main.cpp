// kestra-xrequests: counts the X requests of the clients that own the given
// windows (a plug-in's editor window, a host's main window), by kind, over a
// number of seconds, through the X server's RECORD extension. --help
// explains it.

#include "tools/xrequests/XRequestRecorder.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Exit codes: 0 when done, 1 when the X server or the recording fails, 2 for a bad command line.
constexpr int exitOk = 0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

void printUsage()
{
    std::cout << "usage: kestra-xrequests [--seconds S | --during COMMAND] [--rounds N] WINDOW...\n"
                 "Counts the X requests of the client that owns each WINDOW (an X id, 0x... or decimal)\n"
                 "on $DISPLAY, by kind, over S seconds (default 3) or while the shell COMMAND runs (from\n"
                 "before it starts to after it ends: xdotool moving the pointer), N times (default 1).\n"
                 "Each round prints one line per client and kind: the round, the WINDOW, the kind and\n"
                 "the count. Windows of one client count once, under the first of them.\n";
}
} // namespace

int main (int argc, char** argv)
{
    double seconds = 3.0;
    int rounds = 1;
    std::string command;
    std::vector<std::uint64_t> windows;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];

        if (arg == "--help")
        {
            printUsage();
            return exitOk;
        }

        // An option given as the last argument has no value. It falls through to the window-id
        // parse below, which refuses it with the usage text.
        if (arg == "--during" && i + 1 < argc)
        {
            command = argv[++i];
            continue;
        }

        if (arg == "--seconds" && i + 1 < argc)
        {
            // atof yields 0 for text that is no number, and the check after the loop rejects that.
            seconds = std::atof (argv[++i]);
            continue;
        }

        if (arg == "--rounds" && i + 1 < argc)
        {
            rounds = std::atoi (argv[++i]);
            continue;
        }

        char* end = nullptr;
        // Base 0 accepts "0x" hex, a leading 0 as octal, and decimal. Trailing characters or an id
        // of 0 are refused.
        const auto id = std::strtoull (arg.c_str(), &end, 0);

        if (end == arg.c_str() || *end != '\0' || id == 0)
        {
            printUsage();
            return exitUsage;
        }

        windows.push_back (id);
    }

    // Zero or negative seconds and rounds are refused. Without --during, seconds such as 2.5
    // record for 2500 ms.
    if (windows.empty() || seconds <= 0.0 || rounds <= 0)
    {
        printUsage();
        return exitUsage;
    }

    kestraxrequests::XRequestRecorder recorder (windows);

    if (! recorder.problem().empty())
    {
        std::cerr << "kestra-xrequests: " << recorder.problem() << "\n";
        return exitFailure;
    }

    for (int round = 1; round <= rounds; ++round)
    {
        // catchUp takes in everything the server did before the round, and clear then drops it, so
        // each round counts only its own requests.
        recorder.catchUp();
        recorder.clear();
        if (command.empty())
        {
            recorder.recordFor ((int) (seconds * 1000.0));
        }
        else
        {
            // The stream is read meanwhile, so that the server never holds much of it.
            std::atomic<bool> done { false };
            // system runs the command through the shell and blocks this helper thread; done tells
            // the main loop when the command has returned.
            std::thread run ([&]
                { (void) std::system (command.c_str()); done = true; });

            // Recording in 20 ms slices lets the loop notice done within about that time after the
            // command ends.
            while (! done)
                recorder.recordFor (20);

            run.join();
        }

        // The second catchUp takes in requests that were carried out up to now but not yet read.
        // If its marker is not seen in time the counts would be short, so the tool stops.
        if (! recorder.catchUp())
        {
            std::cerr << "kestra-xrequests: the recording fell behind\n";
            return exitFailure;
        }

        std::vector<std::uint64_t> shown;

        for (auto window : windows)
        {
            // Another window of a client already shown adds nothing.
            if (std::any_of (shown.begin(), shown.end(), [&] (auto w)
                    { return recorder.sameClient (w, window); }))
                continue;

            shown.push_back (window);
            long total = 0;

            for (const auto& [kind, n] : recorder.countsOf (window))
            {
                // Each line gives the round, the window in hex, the kind and the count; std::dec
                // restores decimal output for the count.
                std::cout << round << " 0x" << std::hex << window << std::dec << " " << kind << " " << n << "\n";
                total += n;
            }

            // A total line follows every shown window, with 0 when its client sent nothing.
            std::cout << round << " 0x" << std::hex << window << std::dec << " total " << total << "\n";
        }

        std::cout.flush();
    }

    return exitOk;
}
