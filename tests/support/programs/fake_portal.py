#!/usr/bin/python3
"""A stand-in for xdg-desktop-portal on the session bus: its GlobalShortcuts
interface, and the RemoteDesktop (version 2, sessions persist) and ScreenCast
interfaces as far as starting a session goes.

It takes org.freedesktop.portal.Desktop and answers through Request objects
as the portal does. With --refuse, the user "cancels" every dialog (binding
shortcuts, starting a remote desktop); with --no-cursor-metadata, screen
casts cannot carry the pointer beside the picture. It prints "ready" once it owns the name,
"bound <id> <preferred trigger>" for every shortcut bound,
"devices <types> <persist_mode> <restore_token or ->" for SelectDevices,
"sources <types> <multiple> <cursor_mode>" for SelectSources and "start" for
Start, which grants keyboard and pointer, shares no monitor and hands out the
restore token "token-<n>" for the n-th start. A line "press" on its standard
input makes it emit Activated for the last shortcut bound.
"""
import sys

from gi.repository import Gio, GLib

SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"
REMOTE_DESKTOP = "org.freedesktop.portal.RemoteDesktop"
SCREEN_CAST = "org.freedesktop.portal.ScreenCast"
PATH = "/org/freedesktop/portal/desktop"
XML = f"""<node>
<interface name="{SHORTCUTS}">
  <method name="CreateSession"><arg type="a{{sv}}" direction="in"/><arg type="o" direction="out"/></method>
  <method name="BindShortcuts">
    <arg type="o" direction="in"/><arg type="a(sa{{sv}})" direction="in"/><arg type="s" direction="in"/>
    <arg type="a{{sv}}" direction="in"/><arg type="o" direction="out"/>
  </method>
  <signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{{sv}}"/></signal>
  <property name="version" type="u" access="read"/>
</interface>
<interface name="{REMOTE_DESKTOP}">
  <method name="CreateSession"><arg type="a{{sv}}" direction="in"/><arg type="o" direction="out"/></method>
  <method name="SelectDevices">
    <arg type="o" direction="in"/><arg type="a{{sv}}" direction="in"/><arg type="o" direction="out"/>
  </method>
  <method name="Start">
    <arg type="o" direction="in"/><arg type="s" direction="in"/><arg type="a{{sv}}" direction="in"/>
    <arg type="o" direction="out"/>
  </method>
  <property name="AvailableDeviceTypes" type="u" access="read"/>
  <property name="version" type="u" access="read"/>
</interface>
<interface name="{SCREEN_CAST}">
  <method name="SelectSources">
    <arg type="o" direction="in"/><arg type="a{{sv}}" direction="in"/><arg type="o" direction="out"/>
  </method>
  <property name="AvailableSourceTypes" type="u" access="read"/>
  <property name="AvailableCursorModes" type="u" access="read"/>
  <property name="version" type="u" access="read"/>
</interface>
</node>"""
PROPERTIES = {
    (SHORTCUTS, "version"): 1,
    (REMOTE_DESKTOP, "version"): 2, (REMOTE_DESKTOP, "AvailableDeviceTypes"): 7,
    (SCREEN_CAST, "version"): 4, (SCREEN_CAST, "AvailableSourceTypes"): 3, (SCREEN_CAST, "AvailableCursorModes"): 3 if "--no-cursor-metadata" in sys.argv else 7,
}
REFUSE = "--refuse" in sys.argv
bound = []  # (session handle, shortcut id)
starts = [0]


def emit(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def object_path(kind, sender, token):
    return f"{PATH}/{kind}/{sender[1:].replace('.', '_')}/{token}"


def answer_later(connection, request, code, results):
    def answer():
        connection.emit_signal(None, request, "org.freedesktop.portal.Request", "Response",
                               GLib.Variant("(ua{sv})", (code, results)))
        return False
    GLib.idle_add(answer)


def called(connection, sender, _path, interface, method, parameters, invocation):
    arguments = parameters.unpack()
    options = arguments[-1]
    request = object_path("request", sender, options["handle_token"])
    invocation.return_value(GLib.Variant("(o)", (request,)))
    code, results = 0, {}
    if method == "CreateSession":
        session = object_path("session", sender, options["session_handle_token"])
        results = {"session_handle": GLib.Variant("s", session)}
    elif method == "BindShortcuts":
        session, shortcuts = arguments[0], arguments[1]
        for shortcut_id, properties in shortcuts:
            emit(f"bound {shortcut_id} {properties.get('preferred_trigger', '')}")
            bound.append((session, shortcut_id))
        code = 1 if REFUSE else 0
    elif method == "SelectDevices":
        emit(f"devices {options.get('types')} {options.get('persist_mode')} {options.get('restore_token', '-')}")
    elif method == "SelectSources":
        emit(f"sources {options.get('types')} {options.get('multiple')} {options.get('cursor_mode')}")
    elif method == "Start":
        emit("start")
        starts[0] += 1
        code = 1 if REFUSE else 0
        results = {"devices": GLib.Variant("u", 3), "streams": GLib.Variant("a(ua{sv})", []),
                   "restore_token": GLib.Variant("s", f"token-{starts[0]}")}
    answer_later(connection, request, code, results)


def property_asked(_connection, _sender, _path, interface, name):
    value = PROPERTIES.get((interface, name))
    return None if value is None else GLib.Variant("u", value)


def command(channel, _condition):
    line = channel.readline()
    if not line:
        loop.quit()
        return False
    if line.strip() == "press" and bound:
        session, shortcut_id = bound[-1]
        bus.emit_signal(None, PATH, SHORTCUTS, "Activated", GLib.Variant("(osta{sv})", (session, shortcut_id, 0, {})))
    return True


bus = Gio.bus_get_sync(Gio.BusType.SESSION)
for interface in Gio.DBusNodeInfo.new_for_xml(XML).interfaces:
    bus.register_object(PATH, interface, called, property_asked, None)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE,
                               lambda *_: emit("ready"), lambda *_: loop.quit())
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, command)
loop = GLib.MainLoop()
loop.run()
