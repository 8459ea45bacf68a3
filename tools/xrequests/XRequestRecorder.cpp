/*
 * Counts the X requests of chosen clients through the RECORD extension, using three connections.
 * The constructor opens them and names each client by one of its resources, plus a private marker
 * window. It creates a context on one connection, enables it asynchronously on another, then waits
 * for the start of the data. Recorded requests arrive through the static intercept, which files
 * them by the client's id base and a kind name. catchUp sends a NoOperation on the marker
 * connection and pumps the stream until that request is seen; the query methods only read the
 * counts map.
 */
#include "tools/xrequests/XRequestRecorder.h"

#include <X11/Xlib.h>
#include <X11/extensions/record.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <chrono>

namespace kestraxrequests
{
namespace
{
// The core protocol's requests by major opcode (1..127).
// clang-format off
constexpr std::array<const char*, 128> coreRequests {
    "", "CreateWindow", "ChangeWindowAttributes", "GetWindowAttributes", "DestroyWindow", "DestroySubwindows",
    "ChangeSaveSet", "ReparentWindow", "MapWindow", "MapSubwindows", "UnmapWindow", "UnmapSubwindows",
    "ConfigureWindow", "CirculateWindow", "GetGeometry", "QueryTree", "InternAtom", "GetAtomName",
    "ChangeProperty", "DeleteProperty", "GetProperty", "ListProperties", "SetSelectionOwner",
    "GetSelectionOwner", "ConvertSelection", "SendEvent", "GrabPointer", "UngrabPointer", "GrabButton",
    "UngrabButton", "ChangeActivePointerGrab", "GrabKeyboard", "UngrabKeyboard", "GrabKey", "UngrabKey",
    "AllowEvents", "GrabServer", "UngrabServer", "QueryPointer", "GetMotionEvents", "TranslateCoordinates",
    "WarpPointer", "SetInputFocus", "GetInputFocus", "QueryKeymap", "OpenFont", "CloseFont", "QueryFont",
    "QueryTextExtents", "ListFonts", "ListFontsWithInfo", "SetFontPath", "GetFontPath", "CreatePixmap",
    "FreePixmap", "CreateGC", "ChangeGC", "CopyGC", "SetDashes", "SetClipRectangles", "FreeGC", "ClearArea",
    "CopyArea", "CopyPlane", "PolyPoint", "PolyLine", "PolySegment", "PolyRectangle", "PolyArc", "FillPoly",
    "PolyFillRectangle", "PolyFillArc", "PutImage", "GetImage", "PolyText8", "PolyText16", "ImageText8",
    "ImageText16", "CreateColormap", "FreeColormap", "CopyColormapAndFree", "InstallColormap",
    "UninstallColormap", "ListInstalledColormaps", "AllocColor", "AllocNamedColor", "AllocColorCells",
    "AllocColorPlanes", "FreeColors", "StoreColors", "StoreNamedColor", "QueryColors", "LookupColor",
    "CreateCursor", "CreateGlyphCursor", "FreeCursor", "RecolorCursor", "QueryBestSize", "QueryExtension",
    "ListExtensions", "ChangeKeyboardMapping", "GetKeyboardMapping", "ChangeKeyboardControl",
    "GetKeyboardControl", "Bell", "ChangePointerControl", "GetPointerControl", "SetScreenSaver",
    "GetScreenSaver", "ChangeHosts", "ListHosts", "SetAccessControl", "SetCloseDownMode", "KillClient",
    "RotateProperties", "ForceScreenSaver", "SetPointerMapping", "GetPointerMapping",
    "SetModifierMapping", "GetModifierMapping", "", "", "", "", "", "", "", "NoOperation"
};
// clang-format on

constexpr unsigned char noOperation = 127;
} // namespace

struct XRequestRecorder::Recording
{
    Display* control = nullptr; // creates the context; Xlib's calls go here
    Display* data = nullptr; // the recorded stream, read without blocking
    Display* marker = nullptr; // sends the request that catchUp waits for
    XRecordContext context = 0;
    // The id base of the marker's own client; its requests are never filed as data.
    XID markerBase = 0;
    XID baseMask = 0; // the bits of a resource id that name its client
    bool started = false;
    // Grows by one for each NoOperation of the marker client and is never reset, so catchUp
    // compares against a value read just before it sends.
    long markersSeen = 0;
    // Filled once in the constructor, for major opcodes from 128 up.
    std::map<unsigned char, std::string> extensions; // major opcode: name
    std::map<XID, std::map<std::string, long>> byClient; // id base: kind: count

    // Masking a resource id with baseMask leaves the part that names its client, so two windows of
    // one client give the same base.
    [[nodiscard]] XID baseOf (std::uint64_t resource) const { return (XID) resource & baseMask; }

    [[nodiscard]] std::string kindOf (const unsigned char* request) const
    {
        // Core opcodes index the table directly. For an extension, the name of the major opcode is
        // joined with the minor opcode from the second byte. For example, a major listed as
        // MIT-SHM with minor 3 gives "MIT-SHM.3", and an unlisted major 200 with minor 5 gives
        // "extension 200.5".
        if (request[0] < 128)
            return coreRequests[request[0]];

        const auto extension = extensions.find (request[0]);
        const auto name = extension != extensions.end() ? extension->second : "extension " + std::to_string (request[0]);
        return name + "." + std::to_string (request[1]);
    }

    static void intercept (XPointer closure, XRecordInterceptData* datum)
    {
        auto& self = *reinterpret_cast<Recording*> (closure);

        // StartOfData arrives once the context is enabled; the constructor waits for it.
        if (datum->category == XRecordStartOfData)
            self.started = true;

        if (datum->category == XRecordFromClient && datum->data_len > 0)
        {
            // The marker client's requests serve only as fences: its NoOperations count as
            // markers, and anything else it sends is ignored.
            if (datum->id_base == self.markerBase)
            {
                if (datum->data[0] == noOperation)
                    ++self.markersSeen;
            }
            else
            {
                ++self.byClient[datum->id_base][self.kindOf (datum->data)];
            }
        }

        // Every datum is freed here, whatever its category, including those that are not counted.
        XRecordFreeData (datum);
    }

    /** Reads what comes until `done` holds or the deadline passes; the
        result of `done` then. Xlib takes the stream's data in as replies,
        not events, so its count of waiting events says nothing of them: the
        data read are handled first, and only then does it wait for more. */
    template <typename Done>
    bool takeInUntil (std::chrono::steady_clock::time_point deadline, Done done)
    {
        // The 50 ms cap bounds a single wait, so done is rechecked regularly even when the
        // deadline is far away.
        constexpr std::chrono::milliseconds longestWait { 50 };

        for (;;)
        {
            XRecordProcessReplies (data);

            if (done())
                return true;

            const auto now = std::chrono::steady_clock::now();

            if (now >= deadline)
                return false;

            const auto wait = std::min (longestWait, std::chrono::duration_cast<std::chrono::milliseconds> (deadline - now));
            // The extra millisecond keeps poll from returning at once when the remaining time
            // rounds down to 0 ms, which would spin until the deadline.
            pollfd fd { ConnectionNumber (data), POLLIN, 0 };
            (void) poll (&fd, 1, static_cast<int> (wait.count()) + 1);
        }
    }

    ~Recording()
    {
        // Disabling and freeing go over the control connection, and XSync makes the server act on
        // them before the connections close.
        if (context != 0)
        {
            XRecordDisableContext (control, context);
            XRecordFreeContext (control, context);
            XSync (control, False);
        }

        // Only connections that opened are closed, so a constructor that stopped early still
        // releases what it got.
        for (auto* d : { data, marker, control })
            if (d != nullptr)
                XCloseDisplay (d);
    }
};

XRequestRecorder::XRequestRecorder (const std::vector<std::uint64_t>& resourcesOfClients, const char* displayName)
    : recording (std::make_unique<Recording>())
{
    // Each failure below sets why and returns early; the connections opened so far are closed by
    // Recording's destructor.
    auto& r = *recording;
    r.control = XOpenDisplay (displayName);
    r.data = XOpenDisplay (displayName);
    r.marker = XOpenDisplay (displayName);

    if (r.control == nullptr || r.data == nullptr || r.marker == nullptr)
    {
        why = "no connection to the X server";
        return;
    }

    int major = 0, minor = 0;

    if (XRecordQueryVersion (r.control, &major, &minor) == 0)
    {
        why = "the X server has no RECORD extension";
        return;
    }

    // The mask is read before any base is computed, because baseOf needs it for the marker.
    r.baseMask = XRecordIdBaseMask (r.control);

    int numExtensions = 0;

    if (auto** names = XListExtensions (r.control, &numExtensions))
    {
        for (int i = 0; i < numExtensions; ++i)
        {
            int opcode = 0, event = 0, error = 0;

            // Only extensions with a major opcode of their own are kept; one that reports an
            // opcode below 128 is skipped.
            if (XQueryExtension (r.control, names[i], &opcode, &event, &error) && opcode >= 128)
                r.extensions[(unsigned char) opcode] = names[i];
        }

        XFreeExtensionList (names);
    }

    // A window of its own names the marker's client to the server.
    const auto markerWindow = XCreateWindow (r.marker, DefaultRootWindow (r.marker), 0, 0, 1, 1, 0, 0, InputOnly, nullptr /* the parent's visual */, 0, nullptr);
    // XSync makes the server create the window before its id names the marker's client in the
    // context.
    XSync (r.marker, False);
    r.markerBase = r.baseOf (markerWindow);

    // The marker comes first in the client list, ahead of the caller's resources.
    std::vector<XRecordClientSpec> clients { markerWindow };

    for (auto resource : resourcesOfClients)
        clients.push_back ((XRecordClientSpec) resource);

    XRecordRange* range = XRecordAllocRange();

    if (range == nullptr)
    {
        why = "out of memory";
        return;
    }

    // Core requests 1..127 are recorded, as is every extension request with any major from 128 to
    // 255 and any minor.
    range->core_requests = { 1, 127 };
    range->ext_requests.ext_major = { 128, 255 };
    range->ext_requests.ext_minor = { 0, 65535 };
    r.context = XRecordCreateContext (r.control, 0, clients.data(), (int) clients.size(), &range, 1);
    XFree (range);
    XSync (r.control, False);

    // The closure is the Recording itself. It lives behind a unique_ptr, so its address stays
    // fixed while the context is enabled.
    if (r.context == 0 || XRecordEnableContextAsync (r.data, r.context, Recording::intercept, reinterpret_cast<XPointer> (&r)) == 0)
    {
        why = "the X server refused to record those clients";
        return;
    }

    // Once StartOfData is in, the context is running, so requests the clients send from then on
    // are recorded.
    if (! r.takeInUntil (std::chrono::steady_clock::now() + std::chrono::seconds (10), [&r]
            { return r.started; }))
        why = "the recording did not start";
}

XRequestRecorder::~XRequestRecorder() = default;

bool XRequestRecorder::catchUp (int timeoutMs)
{
    if (! why.empty())
        return false;

    auto& r = *recording;
    // awaited is one past the markers seen so far: after two catchUps markersSeen is 2, and this
    // call waits for 3.
    const auto awaited = r.markersSeen + 1;
    XNoOp (r.marker);
    // XSync pushes the NoOperation to the server, which records it after every request it carried
    // out earlier.
    XSync (r.marker, False);

    return r.takeInUntil (std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs),
        [&r, awaited]
        { return r.markersSeen >= awaited; });
}

// A done that never holds makes takeInUntil run until the deadline, so its false result is
// expected and dropped.
void XRequestRecorder::recordFor (int milliseconds)
{
    if (! why.empty())
        return;

    (void) recording->takeInUntil (std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds),
        []
        { return false; });
}

void XRequestRecorder::clear()
{
    // Only the counts go; markersSeen and the context stay, so recording continues.
    recording->byClient.clear();
}

std::map<std::string, long> XRequestRecorder::counts() const
{
    std::map<std::string, long> all;

    for (const auto& [base, kinds] : recording->byClient)
        for (const auto& [kind, n] : kinds)
            all[kind] += n;

    return all;
}

long XRequestRecorder::count (const std::string& kind) const
{
    const auto all = counts();
    const auto found = all.find (kind);
    return found != all.end() ? found->second : 0;
}

std::map<std::string, long> XRequestRecorder::countsOf (std::uint64_t resourceOfClient) const
{
    // The resource is reduced to its client's base. A client that sent nothing, or one that was
    // never recorded, gives an empty map.
    const auto client = recording->byClient.find (recording->baseOf (resourceOfClient));
    return client != recording->byClient.end() ? client->second : std::map<std::string, long> {};
}

long XRequestRecorder::countOf (std::uint64_t resourceOfClient, const std::string& kind) const
{
    const auto all = countsOf (resourceOfClient);
    const auto found = all.find (kind);
    return found != all.end() ? found->second : 0;
}

bool XRequestRecorder::sameClient (std::uint64_t a, std::uint64_t b) const
{
    // Compares bases only, without asking the server, so it works before anything is recorded.
    return recording->baseOf (a) == recording->baseOf (b);
}

long XRequestRecorder::total() const
{
    // Sums the merged counts of all clients; the marker's requests are never filed, so they are
    // not included.
    long n = 0;

    for (const auto& [kind, count] : counts())
        n += count;

    return n;
}
} // namespace kestraxrequests
