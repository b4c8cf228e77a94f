'''GeoClue 2 for the tests: the Manager, its clients and their locations.

The Manager's clients start when allowed (SetAccessAllowed) and receive
LocationUpdated for each position the test sets (SetLocation), as the real
service sends them.
'''

import dbus

from dbusmock import MOCK_IFACE, mockobject

BUS_NAME = 'org.freedesktop.GeoClue2'
MAIN_OBJ = '/org/freedesktop/GeoClue2/Manager'
MAIN_IFACE = 'org.freedesktop.GeoClue2.Manager'
CLIENT_IFACE = 'org.freedesktop.GeoClue2.Client'
LOCATION_IFACE = 'org.freedesktop.GeoClue2.Location'
SYSTEM_BUS = True

CLIENT_START = '''
manager = objects['/org/freedesktop/GeoClue2/Manager']
if not manager.access_allowed:
    raise dbus.exceptions.DBusException('Not allowed', name='org.freedesktop.DBus.Error.AccessDenied')
self.props['org.freedesktop.GeoClue2.Client']['Active'] = dbus.Boolean(True)
if manager.location_path != '/':
    old = self.props['org.freedesktop.GeoClue2.Client']['Location']
    self.props['org.freedesktop.GeoClue2.Client']['Location'] = dbus.ObjectPath(manager.location_path)
    self.EmitSignal('org.freedesktop.GeoClue2.Client', 'LocationUpdated', 'oo', [old, manager.location_path])
'''

CLIENT_STOP = '''
self.props['org.freedesktop.GeoClue2.Client']['Active'] = dbus.Boolean(False)
'''


def load(mock, parameters):
    mock.access_allowed = bool(parameters.get('access_allowed', True))
    mock.client_count = 0
    mock.location_count = 0
    mock.location_path = '/'
    mock.AddProperties(MAIN_IFACE, {
        'InUse': dbus.Boolean(False),
        'AvailableAccuracyLevel': dbus.UInt32(8),
    })


def add_client(self):
    self.client_count += 1
    path = f'/org/freedesktop/GeoClue2/Client/{self.client_count}'
    self.AddObject(path, CLIENT_IFACE, {
        'Location': dbus.ObjectPath('/'),
        'DistanceThreshold': dbus.UInt32(0),
        'TimeThreshold': dbus.UInt32(0),
        'DesktopId': dbus.String(''),
        'RequestedAccuracyLevel': dbus.UInt32(0),
        'Active': dbus.Boolean(False),
    }, [
        ('Start', '', '', CLIENT_START),
        ('Stop', '', '', CLIENT_STOP),
    ])
    return dbus.ObjectPath(path)


@dbus.service.method(MAIN_IFACE, in_signature='', out_signature='o')
def GetClient(self):
    return add_client(self)


@dbus.service.method(MAIN_IFACE, in_signature='', out_signature='o')
def CreateClient(self):
    return add_client(self)


@dbus.service.method(MAIN_IFACE, in_signature='o', out_signature='')
def DeleteClient(self, path):
    if path in mockobject.objects:
        self.RemoveObject(path)


@dbus.service.method(MAIN_IFACE, in_signature='s', out_signature='')
def AddAgent(self, _desktop_id):
    pass


@dbus.service.method(MOCK_IFACE, in_signature='b', out_signature='')
def SetAccessAllowed(self, allowed):
    self.access_allowed = bool(allowed)


@dbus.service.method(MOCK_IFACE, in_signature='ddddd', out_signature='o')
def SetLocation(self, latitude, longitude, accuracy, speed, heading):
    '''A new fix: a new Location object, announced to every active client.'''
    self.location_count += 1
    path = f'/org/freedesktop/GeoClue2/Location/{self.location_count}'
    self.AddObject(path, LOCATION_IFACE, {
        'Latitude': dbus.Double(latitude),
        'Longitude': dbus.Double(longitude),
        'Accuracy': dbus.Double(accuracy),
        'Altitude': dbus.Double(-1.7976931348623157e308),
        'Speed': dbus.Double(speed),
        'Heading': dbus.Double(heading),
        'Description': dbus.String(''),
        'Timestamp': dbus.Struct((dbus.UInt64(0), dbus.UInt64(0)), signature='tt'),
    }, [])
    self.location_path = path
    for client_path, client in list(mockobject.objects.items()):
        if not client_path.startswith('/org/freedesktop/GeoClue2/Client/'):
            continue
        props = client.props[CLIENT_IFACE]
        if not props['Active']:
            continue
        old = props['Location']
        props['Location'] = dbus.ObjectPath(path)
        client.EmitSignal(CLIENT_IFACE, 'LocationUpdated', 'oo', [old, path])
    return dbus.ObjectPath(path)


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='a(sbuuus)')
def GetClients(self):
    '''Each client's path, whether it runs, its accuracy level, its thresholds and its desktop id.'''
    clients = []
    for path, client in sorted(mockobject.objects.items()):
        if not path.startswith('/org/freedesktop/GeoClue2/Client/'):
            continue
        props = client.props[CLIENT_IFACE]
        clients.append((path, props['Active'], props['RequestedAccuracyLevel'], props['DistanceThreshold'],
                        props['TimeThreshold'], props['DesktopId']))
    return clients
