/*
 * Offers a text on the X11 CLIPBOARD selection from a thread with its own display connection. The
 * X server stores no copy of the text: a paste arrives as a SelectionRequest that answer() serves,
 * so the thread has to live until another client takes the selection or the stop pipe is written.
 * set_text() ends the former Owner, starts a new one and waits on a promise for the outcome of the
 * claim. The text is set before the thread starts and left alone afterwards, so it needs no lock.
 */
#include "platform/x11/x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <future>
#include <stdexcept>

#include "platform/x11/x11_display.h"

namespace tenvik {
namespace x11 {

namespace {

struct Atoms {
    Atom clipboard, targets, utf8_string, text, timestamp, ownership_probe;
    explicit Atoms(Display* display)
        : clipboard(XInternAtom(display, "CLIPBOARD", False)),
          targets(XInternAtom(display, "TARGETS", False)),
          utf8_string(XInternAtom(display, "UTF8_STRING", False)),
          text(XInternAtom(display, "TEXT", False)),
          timestamp(XInternAtom(display, "TIMESTAMP", False)),
          ownership_probe(XInternAtom(display, "TENVIK_CLIPBOARD_TIME", False)) {}
};

// STRING is Latin-1; characters beyond it become "?".
std::string latin1_from_utf8(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the length of the character: 0xC3 starts two bytes, 0xE2
        // three.
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : 4;
        if (length == 2 && i + 1 < text.size()) {
            // For "é", bytes C3 A9, this gives (3 << 6) | 0x29 = 0xE9, its Latin-1 code.
            unsigned code = ((lead & 0x1fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3fu);
            result += code < 0x100 ? static_cast<char>(code) : '?';
        } else {
            // A longer character becomes a single "?", not one for each byte, as does a two-byte
            // one cut off at the end.
            result += length == 1 ? static_cast<char>(lead) : '?';
        }
        i += length;
    }
    return result;
}

// A server timestamp for the ownership claim, taken from a property change on our own window.
Time current_server_time(Display* display, Window window, Atom probe) {
    // Appending nothing leaves the property's content alone but still raises a PropertyNotify with
    // the server's time. PropertyChangeMask must already be selected on the window, or the wait
    // below would not end.
    XChangeProperty(display, window, probe, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(display, window, PropertyChangeMask, &event);
    return event.xproperty.time;
}

}  // namespace

struct X11Clipboard::Owner {
    std::string text;
    int stop_pipe[2] = {-1, -1};
    std::thread thread;

    // The pipe is closed only after the join, since serve() polls its read end until then. If the
    // thread has already ended, the byte simply stays unread.
    ~Owner() {
        if (thread.joinable()) {
            char wake = 1;
            (void)!write(stop_pipe[1], &wake, 1);
            thread.join();
        }
        for (int fd : stop_pipe)
            if (fd >= 0) close(fd);
    }

    // An exception cannot leave the thread, so failures travel through the promise. Every return
    // before serve() must settle it, because set_text() is waiting.
    void run(std::promise<void> claimed) {
        Display* display = nullptr;
        try {
            display = open_display_or_throw();
        } catch (...) {
            claimed.set_exception(std::current_exception());
            return;
        }
        Atoms atoms(display);
        Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display, window, PropertyChangeMask);
        Time claim_time = current_server_time(display, window, atoms.ownership_probe);
        XSetSelectionOwner(display, atoms.clipboard, window, claim_time);
        // XSetSelectionOwner returns no verdict, and the server ignores a claim with an outdated
        // time, so the owner is asked for.
        if (XGetSelectionOwner(display, atoms.clipboard) != window) {
            claimed.set_exception(std::make_exception_ptr(std::runtime_error("无法获得X剪贴板的所有权")));
            XDestroyWindow(display, window);
            XCloseDisplay(display);
            return;
        }
        claimed.set_value();
        serve(display, atoms, claim_time);
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    void serve(Display* display, const Atoms& atoms, Time claim_time) {
        pollfd sources[2] = {{ConnectionNumber(display), POLLIN, 0}, {stop_pipe[0], POLLIN, 0}};
        while (true) {
            // Xlib may already have read events from the socket into its own queue, where poll()
            // cannot see them; the queue is emptied before sleeping.
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == SelectionClear) return;
                if (event.type == SelectionRequest) answer(display, event.xselectionrequest, atoms, claim_time);
            }
            if (poll(sources, 2, -1) < 0) continue;
            if (sources[1].revents) return;
        }
    }

    void answer(Display* display, const XSelectionRequestEvent& request, const Atoms& atoms, Time claim_time) {
        // Clients from before ICCCM name no property; they get the target's name.
        Atom property = request.property != None ? request.property : request.target;
        bool served = true;
        if (request.target == atoms.targets) {
            Atom offered[] = {atoms.targets, atoms.timestamp, atoms.utf8_string, XA_STRING, atoms.text};
            XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(offered), 5);
        } else if (request.target == atoms.timestamp) {
            // Format 32 data is passed to Xlib as an array of long, even where long has 64 bits.
            long time = static_cast<long>(claim_time);
            XChangeProperty(display, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&time), 1);
        } else if (request.target == atoms.utf8_string || request.target == atoms.text) {
            XChangeProperty(display, request.requestor, property, atoms.utf8_string, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        } else if (request.target == XA_STRING) {
            std::string latin1 = latin1_from_utf8(text);
            XChangeProperty(display, request.requestor, property, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(latin1.data()), static_cast<int>(latin1.size()));
        } else {
            served = false;
        }
        // A refused target is answered too, with property None; without a reply the requestor
        // would be left waiting.
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = display;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.property = served ? property : None;
        reply.xselection.time = request.time;
        XSendEvent(display, request.requestor, False, NoEventMask, &reply);
        XFlush(display);
    }
};

X11Clipboard::X11Clipboard() = default;

X11Clipboard::~X11Clipboard() { stop_owner(); }

void X11Clipboard::stop_owner() { owner_.reset(); }

void X11Clipboard::set_text(const std::string& text) {
    stop_owner();
    auto owner = std::make_unique<Owner>();
    owner->text = text;
    if (pipe(owner->stop_pipe) != 0) throw std::runtime_error("无法创建剪贴板线程的管道");
    std::promise<void> claimed;
    auto claim_result = claimed.get_future();
    // The thread keeps the Owner's raw address, which stays valid when the unique_ptr is moved
    // into owner_.
    owner->thread = std::thread(&Owner::run, owner.get(), std::move(claimed));
    owner_ = std::move(owner);
    // Blocks until the claim is settled and rethrows its failure here. The former text is no
    // longer on offer by then.
    claim_result.get();
}

}  // namespace x11
}  // namespace tenvik
