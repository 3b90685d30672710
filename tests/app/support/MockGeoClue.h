#pragma once
// The computer's position in tests: GeoClue as a dbusmock template, written
// to a file for `python3 -m dbusmock --system --template FILE`.
namespace OrvantaTest {

// GeoClue's manager, one client and one location (Oslo, 500 m). Parameters:
// "deny" refuses the client's start as GeoClue's agent does; "early" sends
// the location inside Start, before its answer (a cached location);
// "silent" starts and never sends one.
inline constexpr auto geoClueMockTemplate = R"PY(
import dbus
from dbusmock import MOCK_IFACE

BUS_NAME = 'org.freedesktop.GeoClue2'
MAIN_OBJ = '/org/freedesktop/GeoClue2/Manager'
MAIN_IFACE = 'org.freedesktop.GeoClue2.Manager'
SYSTEM_BUS = True
CLIENT = '/org/freedesktop/GeoClue2/Client/1'
LOCATION = '/org/freedesktop/GeoClue2/Location/1'

def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {'InUse': False, 'AvailableAccuracyLevel': dbus.UInt32(8)})
    mock.AddMethods(MAIN_IFACE, [
        ('GetClient', '', 'o', 'ret = dbus.ObjectPath("%s")' % CLIENT),
        ('CreateClient', '', 'o', 'ret = dbus.ObjectPath("%s")' % CLIENT),
        ('DeleteClient', 'o', '', ''),
    ])
    signal = ('self.EmitSignal("org.freedesktop.GeoClue2.Client", "LocationUpdated", "oo", '
              '[dbus.ObjectPath("/"), dbus.ObjectPath("%s")])' % LOCATION)
    if parameters.get('deny', False):
        start = 'raise dbus.exceptions.DBusException("refused", name="org.freedesktop.DBus.Error.AccessDenied")'
    elif parameters.get('silent', False):
        start = ''
    elif parameters.get('early', False):
        # A cached location, sent inside Start before its answer.
        start = signal
    else:
        # As GeoClue does most often, the location comes after Start has answered.
        start = ('from gi.repository import GLib\n'
                 'GLib.timeout_add(20, lambda client=self: client.%s and False)' % signal[len('self.'):])
    mock.AddObject(CLIENT, 'org.freedesktop.GeoClue2.Client', {
        'Location': dbus.ObjectPath('/'),
        'DistanceThreshold': dbus.UInt32(0),
        'TimeThreshold': dbus.UInt32(0),
        'DesktopId': '',
        'RequestedAccuracyLevel': dbus.UInt32(0),
        'Active': False,
    }, [('Start', '', '', start), ('Stop', '', '', '')])
    mock.AddObject(LOCATION, 'org.freedesktop.GeoClue2.Location', {
        'Latitude': 59.9139,
        'Longitude': 10.7522,
        'Accuracy': 500.0,
        'Altitude': -1.7976931348623157e308,
        'Speed': -1.0,
        'Heading': -1.0,
        'Description': '',
        'Timestamp': dbus.Struct((dbus.UInt64(1700000000), dbus.UInt64(0)), signature='tt'),
    }, [])
)PY";

}  // namespace OrvantaTest
