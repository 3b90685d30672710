/*
 * Runs fake MPRIS players as separate Python processes on a given session bus, so tests exercise
 * real D-Bus traffic. The constructor writes the embedded script into a temporary folder, and
 * start launches it once per player, returning when the script has printed its ready line or the
 * attempt has failed. After that the two sides meet through the bus and through one log file per
 * player, which the script appends to and calls reads back. playerctl runs the command-line client
 * against the same bus.
 */
#pragma once
// A media player on a private bus that speaks MPRIS, written at test time
// for Debian's Python with dbus-python: its title, playback status and
// artwork address come from the command line, the transport methods it
// receives are appended to a log, and "silent" makes it never answer a
// property read.
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/support/PrivateBus.h"
#include "app/support/TestProcesses.h"

namespace OrvantaTest {

// The six arguments are unpacked by position, in the order start passes them. Get and GetAll
// answer through callbacks, so in silent mode no reply goes out and the reader waits for its own
// timeout, while commands and change signals still work. step logs first, then changes state, then
// signals, so a client that sees the change finds the log entry written. Next from track 0 gives
// "Track 1"; Previous at 0 stays at 0 through max. The reference in owned must live on, because
// dbus-python releases the name with that object, and "ready" is printed after the claim.
inline const char* fakeMediaPlayerScript = R"PY(
import sys
import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

name, title, status, art, log, mode = sys.argv[1:7]
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
ROOT = 'org.mpris.MediaPlayer2'
PLAYER = 'org.mpris.MediaPlayer2.Player'

class Player(dbus.service.Object):
    def __init__(self):
        super().__init__(bus, '/org/mpris/MediaPlayer2')
        self.title = title
        self.status = status
        self.track = 0

    def note(self, what):
        with open(log, 'a') as f:
            f.write(what + '\n')

    def metadata(self):
        m = {'mpris:trackid': dbus.ObjectPath('/org/orvanta/track/%d' % self.track),
             'xesam:title': self.title,
             'xesam:artist': dbus.Array(['Test Artist'], signature='s'),
             'xesam:album': 'Test Album'}
        if art:
            m['mpris:artUrl'] = art
        return dbus.Dictionary(m, signature='sv')

    def props(self, interface):
        if interface == ROOT:
            return dbus.Dictionary({'Identity': name, 'CanQuit': False, 'CanRaise': False, 'HasTrackList': False,
                                    'SupportedUriSchemes': dbus.Array([], signature='s'),
                                    'SupportedMimeTypes': dbus.Array([], signature='s')}, signature='sv')
        return dbus.Dictionary({'PlaybackStatus': self.status, 'Metadata': self.metadata(), 'CanGoNext': True,
                                'CanGoPrevious': True, 'CanPlay': True, 'CanPause': True, 'CanSeek': False,
                                'CanControl': True, 'Rate': 1.0, 'Volume': 1.0, 'Position': dbus.Int64(0),
                                'MinimumRate': 1.0, 'MaximumRate': 1.0}, signature='sv')

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature='ss', out_signature='v',
                         async_callbacks=('ok', 'err'))
    def Get(self, interface, prop, ok, err):
        if mode != 'silent':
            ok(self.props(interface)[prop])

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature='s', out_signature='a{sv}',
                         async_callbacks=('ok', 'err'))
    def GetAll(self, interface, ok, err):
        if mode != 'silent':
            ok(self.props(interface))

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature='ssv')
    def Set(self, interface, prop, value):
        pass

    @dbus.service.signal(dbus.PROPERTIES_IFACE, signature='sa{sv}as')
    def PropertiesChanged(self, interface, changed, invalidated):
        pass

    def changed(self):
        self.PropertiesChanged(PLAYER, {'PlaybackStatus': self.status, 'Metadata': self.metadata()},
                               dbus.Array([], signature='s'))

    def step(self, what, track=None, status=None):
        self.note(what)
        if track is not None:
            self.track = track
            self.title = 'Track %d' % track
        if status is not None:
            self.status = status
        self.changed()

    @dbus.service.method(PLAYER)
    def Next(self):
        self.step('Next', track=self.track + 1)

    @dbus.service.method(PLAYER)
    def Previous(self):
        self.step('Previous', track=max(self.track - 1, 0))

    @dbus.service.method(PLAYER)
    def PlayPause(self):
        self.step('PlayPause', status='Paused' if self.status == 'Playing' else 'Playing')

    @dbus.service.method(PLAYER)
    def Play(self):
        self.step('Play', status='Playing')

    @dbus.service.method(PLAYER)
    def Pause(self):
        self.step('Pause', status='Paused')

    @dbus.service.method(PLAYER)
    def Stop(self):
        self.step('Stop', status='Stopped')

    @dbus.service.method('org.orvanta.TestPlayer', in_signature='s')
    def SetTitle(self, text):
        self.title = text
        self.changed()

    @dbus.service.method(ROOT)
    def Raise(self):
        pass

    @dbus.service.method(ROOT)
    def Quit(self):
        pass

player = Player()
owned = dbus.service.BusName('org.mpris.MediaPlayer2.' + name, bus)
print('ready', flush=True)
GLib.MainLoop().run()
)PY";

class FakeMediaPlayers {
 public:
  explicit FakeMediaPlayers(QString busAddress) : address_(std::move(busAddress)) {
    QFile script(folder_.filePath(QStringLiteral("player.py")));
    // A failed open is not reported here; it surfaces in start, where Python finds no script and
    // exits without the ready line.
    if (script.open(QIODevice::WriteOnly)) script.write(fakeMediaPlayerScript);
  }

  // Starts the player "org.mpris.MediaPlayer2.<name>" and waits until it owns its name.
  ::testing::AssertionResult start(const QString& name, const QString& title, const QString& status,
                                   const QString& artAddress = {}, const QString& mode = QStringLiteral("normal")) {
    auto child = std::make_unique<ChildProcess>();
    auto environment = QProcessEnvironment::systemEnvironment();
    // Only the child's copy of the environment is changed, so the test process keeps its own
    // session bus address.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    child->process.setProcessEnvironment(environment);
    // Errors from Python show up in the test's own stderr, while stdout stays readable here for
    // the ready line.
    child->process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // An empty artAddress is still passed as an argument of its own, which keeps the log path and
    // mode in their places; the script then leaves out mpris:artUrl.
    child->process.start(debianPython, {folder_.filePath(QStringLiteral("player.py")), name, title, status, artAddress,
                                        logPath(name), mode});
    if (!child->process.waitForStarted(5000)) return ::testing::AssertionFailure() << "the player did not start";
    auto* process = &child->process;
    // qWaitFor keeps the event loop turning, so the child's output can arrive. The wait also ends
    // when the process exits, so a crashed script fails at once instead of after 10 seconds;
    // readLine then has no ready line to return.
    if (!QTest::qWaitFor([process] { return process->canReadLine() || process->state() != QProcess::Running; }, 10000) ||
        !process->readLine().startsWith("ready")) {
      return ::testing::AssertionFailure() << "the player " << name.toStdString() << " did not get ready";
    }
    // Only a player that got ready is kept; on the failure returns above, the child is destroyed
    // with its local pointer.
    players_.push_back(std::move(child));
    return ::testing::AssertionSuccess();
  }

  // The transport methods `name` received, one a line.
  QStringList calls(const QString& name) const {
    QFile log(logPath(name));
    // The script creates the log with its first entry, so a player that has received no command
    // yields an empty list.
    if (!log.open(QIODevice::ReadOnly)) return {};
    // Each entry ends in a newline, so "Next\nPause\n" would split into three parts; skipping
    // empty ones leaves Next and Pause.
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  // playerctl on the private bus; its output trimmed, or nothing on failure.
  std::optional<QString> playerctl(const QStringList& arguments) const {
    QProcess process;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("playerctl"), arguments);
    // This blocks the calling thread for up to 10 seconds, which the players survive because they
    // answer from their own processes. A playerctl that cannot be started also ends up here, as
    // waitForFinished returns false.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
      return std::nullopt;
    }
    // A successful run that prints nothing gives an empty string, which callers can tell apart
    // from the nullopt of a failure.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  }

 private:
  // Used both for the script's argument and for reading back, so the two agree; players started
  // under the same name append to the same log.
  QString logPath(const QString& name) const { return folder_.filePath(name + QStringLiteral(".log")); }

  QString address_;
  QTemporaryDir folder_;
  // Declared after folder_ and so destroyed before it: the players go first, then the folder with
  // their script and logs.
  std::vector<std::unique_ptr<ChildProcess>> players_;
};

}  // namespace OrvantaTest
