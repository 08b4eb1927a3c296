#!/usr/bin/python3
"""A stand-in for xdg-desktop-portal's GlobalShortcuts interface, on the session bus.

It takes org.freedesktop.portal.Desktop and answers CreateSession and
BindShortcuts through Request objects as the portal does (with --refuse, the
user "cancels" the binding). It prints "ready" once it owns the name and
"bound <id> <preferred trigger>" for every shortcut bound. A line "press" on
its standard input makes it emit Activated for the last shortcut bound.
"""
import sys

from gi.repository import Gio, GLib

INTERFACE = "org.freedesktop.portal.GlobalShortcuts"
PATH = "/org/freedesktop/portal/desktop"
XML = f"""<node><interface name="{INTERFACE}">
  <method name="CreateSession"><arg type="a{{sv}}" direction="in"/><arg type="o" direction="out"/></method>
  <method name="BindShortcuts">
    <arg type="o" direction="in"/><arg type="a(sa{{sv}})" direction="in"/><arg type="s" direction="in"/>
    <arg type="a{{sv}}" direction="in"/><arg type="o" direction="out"/>
  </method>
  <signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{{sv}}"/></signal>
  <property name="version" type="u" access="read"/>
</interface></node>"""
REFUSE = "--refuse" in sys.argv
bound = []  # (session handle, shortcut id)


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


def called(connection, sender, _path, _interface, method, parameters, invocation):
    if method == "CreateSession":
        options = parameters.unpack()[0]
        request = object_path("request", sender, options["handle_token"])
        session = object_path("session", sender, options["session_handle_token"])
        invocation.return_value(GLib.Variant("(o)", (request,)))
        answer_later(connection, request, 0, {"session_handle": GLib.Variant("s", session)})
    elif method == "BindShortcuts":
        session, shortcuts, _parent, options = parameters.unpack()
        request = object_path("request", sender, options["handle_token"])
        invocation.return_value(GLib.Variant("(o)", (request,)))
        for shortcut_id, properties in shortcuts:
            emit(f"bound {shortcut_id} {properties.get('preferred_trigger', '')}")
            bound.append((session, shortcut_id))
        answer_later(connection, request, 1 if REFUSE else 0, {})


def property_asked(_connection, _sender, _path, _interface, name):
    return GLib.Variant("u", 1) if name == "version" else None


def command(channel, _condition):
    line = channel.readline()
    if not line:
        loop.quit()
        return False
    if line.strip() == "press" and bound:
        session, shortcut_id = bound[-1]
        bus.emit_signal(None, PATH, INTERFACE, "Activated", GLib.Variant("(osta{sv})", (session, shortcut_id, 0, {})))
    return True


bus = Gio.bus_get_sync(Gio.BusType.SESSION)
interface = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
bus.register_object(PATH, interface, called, property_asked, None)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE,
                               lambda *_: emit("ready"), lambda *_: loop.quit())
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, command)
loop = GLib.MainLoop()
loop.run()
