/*
 * Defines RandR monitors on the current X display for as long as the object lives. The constructor
 * sets one named monitor for each list entry, then asks the server for its monitors and throws if
 * the number differs. The names stay with the open connection, so that the destructor can delete
 * the same monitors.
 */
#include "support/randr_monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <stdexcept>
#include <string>

namespace tenvik::testing {

struct RandrMonitors::Connection {
    Display* display = nullptr;
    std::vector<Atom> names;
};

RandrMonitors::RandrMonitors(const std::vector<Monitor>& monitors) : connection_(std::make_unique<Connection>()) {
    // The connection stays open: a server without clients may reset and forget the monitors.
    connection_->display = XOpenDisplay(nullptr);
    if (!connection_->display) throw std::runtime_error("no X display for the monitors");
    Display* display = connection_->display;
    Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        // The first monitor claims the first output. The server lists an automatic monitor for an
        // active output that no set monitor covers, and that one would upset the count below.
        bool takes_output = i == 0 && resources && resources->noutput > 0;
        XRRMonitorInfo* info = XRRAllocateMonitor(display, takes_output ? 1 : 0);
        Atom name = XInternAtom(display, ("TENVIK-" + std::to_string(i + 1)).c_str(), False);
        info->name = name;
        info->primary = monitors[i].primary;
        info->automatic = False;
        info->x = monitors[i].area.left;
        info->y = monitors[i].area.top;
        info->width = monitors[i].area.width;
        info->height = monitors[i].area.height;
        // About 96 dots per inch.
        info->mwidth = monitors[i].area.width * 254 / 960;
        // Millimetres, rounded down: 1080 pixels give 1080 * 254 / 960 = 285.
        info->mheight = monitors[i].area.height * 254 / 960;
        if (takes_output) info->outputs[0] = resources->outputs[0];
        XRRSetMonitor(display, root, info);
        XRRFreeMonitors(info);
        connection_->names.push_back(name);
    }
    if (resources) XRRFreeScreenResources(resources);
    XSync(display, False);
    int count = 0;
    XRRMonitorInfo* listed = XRRGetMonitors(display, root, True, &count);
    if (listed) XRRFreeMonitors(listed);
    if (count != static_cast<int>(monitors.size())) {
        // Connection has no destructor and ours does not run after a throw, so the display is
        // closed by hand.
        XCloseDisplay(display);
        throw std::runtime_error("the X server reports " + std::to_string(count) + " monitors instead of " +
                                 std::to_string(monitors.size()));
    }
}

RandrMonitors::~RandrMonitors() {
    Window root = DefaultRootWindow(connection_->display);
    for (Atom name : connection_->names) XRRDeleteMonitor(connection_->display, root, name);
    XCloseDisplay(connection_->display);
}

}  // namespace tenvik::testing
