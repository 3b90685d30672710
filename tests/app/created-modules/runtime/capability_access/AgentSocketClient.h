#pragma once
// A real client process for the agent socket: /usr/bin/python3 connects,
// writes the given bytes (optionally keeping the connection open without a
// final line feed), and prints what the server answered, or CLOSED when the
// server closed without a byte (an empty text when it could not connect). The event loop keeps running while it waits,
// so requests the server posts to the main thread are served.
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryFile>
#include <string>

namespace OrvantaTest {

inline std::string agentSocketExchange(const std::string& socketPath, const std::string& bytes, int waitSeconds = 10) {
  QTemporaryFile payload;
  payload.open();
  payload.write(bytes.data(), static_cast<qint64>(bytes.size()));
  payload.flush();
  const QString script = QStringLiteral(R"(
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1])
s.settimeout(float(sys.argv[3]))
data = b''
try:
    s.sendall(open(sys.argv[2], 'rb').read())
    while True:
        chunk = s.recv(65536)
        if not chunk:
            break
        data += chunk
except (socket.timeout, ConnectionResetError, BrokenPipeError):
    pass
sys.stdout.write(data.decode() if data else 'CLOSED')
)");
  QProcess client;
  client.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, QString::fromStdString(socketPath),
                                                    payload.fileName(), QString::number(waitSeconds)});
  if (!client.waitForStarted()) return {};
  // waitForFinished answers false for a process already reaped while events
  // ran, so the loop asks for the state instead.
  while (client.state() != QProcess::NotRunning) {
    if (!client.waitForFinished(5)) QCoreApplication::processEvents();
  }
  return client.readAllStandardOutput().toStdString();
}

}  // namespace OrvantaTest
