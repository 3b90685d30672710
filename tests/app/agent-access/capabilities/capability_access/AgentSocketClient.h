#pragma once
// A real client process for the agent socket: /usr/bin/python3 connects,
// writes the given bytes (optionally keeping the connection open without a
// final line feed) while it reads, and prints what the server answered, or
// CLOSED when the server closed without a byte (an empty text when it could
// not connect). Reading while writing lets a long line be answered before
// it is all sent. finish() keeps the event loop running while it waits, so
// requests the server posts to the main thread are served.
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryFile>
#include <string>

namespace OrvantaTest {

class AgentSocketClient {
 public:
  AgentSocketClient(const std::string& socketPath, const std::string& bytes, int waitSeconds = 10) {
    payload_.open();
    payload_.write(bytes.data(), static_cast<qint64>(bytes.size()));
    payload_.flush();
    const QString script = QStringLiteral(R"(
import socket, sys, threading
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1])
s.settimeout(float(sys.argv[3]))
payload = open(sys.argv[2], 'rb').read()
def send():
    try:
        s.sendall(payload)
    except OSError:
        pass
threading.Thread(target=send, daemon=True).start()
data = b''
try:
    while True:
        chunk = s.recv(65536)
        if not chunk:
            break
        data += chunk
except (socket.timeout, ConnectionResetError, BrokenPipeError):
    pass
sys.stdout.write(data.decode() if data else 'CLOSED')
)");
    process_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, QString::fromStdString(socketPath),
                                                        payload_.fileName(), QString::number(waitSeconds)});
  }

  std::string finish() {
    if (!process_.waitForStarted()) return {};
    // waitForFinished answers false for a process already reaped while events
    // ran, so the loop asks for the state instead.
    while (process_.state() != QProcess::NotRunning) {
      if (!process_.waitForFinished(5)) QCoreApplication::processEvents();
    }
    return process_.readAllStandardOutput().toStdString();
  }

 private:
  QTemporaryFile payload_;
  QProcess process_;
};

inline std::string agentSocketExchange(const std::string& socketPath, const std::string& bytes, int waitSeconds = 10) {
  AgentSocketClient client(socketPath, bytes, waitSeconds);
  return client.finish();
}

}  // namespace OrvantaTest
