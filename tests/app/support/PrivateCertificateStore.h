#pragma once
// The machine's certificate store with one more authority, seen only by a
// program started through `command`: that program runs in a mount namespace
// of its own (unshare, which needs root, as under CI), where a temporary
// folder holding the machine's certificates and the test's is bound over
// /etc/ssl/certs. Qt reads its trust from that folder's hashed names and
// libcurl from its bundle, so both are written; the machine's own folder is
// never changed.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace OrvantaTest {

class PrivateCertificateStore {
 public:
  static constexpr const char* machineFolder = "/etc/ssl/certs";

  // Why a private store cannot be had here ("unshare is not permitted…"),
  // none when it can.
  static std::optional<QString> unavailableReason() {
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {"--mount", "--propagation", "private", "true"});
    if (!probe.waitForFinished(10'000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
      return QStringLiteral("unshare --mount is not permitted here (it needs root with the right to make mount namespaces); "
                            "the program cannot be given a "
                            "private certificate store");
    }
    if (!QDir(QString::fromLatin1(machineFolder)).exists()) return QStringLiteral("there is no /etc/ssl/certs");
    return std::nullopt;
  }

  // The machine's certificates and `authorityPEM` (a certificate file) in
  // the folder; false when it cannot be written.
  bool make(const QString& authorityPEM) {
    if (!folder_.isValid()) return false;
    const QString folder = folder_.filePath("certs");
    // Links keep pointing where the machine's point.
    if (!run("cp", {"-a", QString::fromLatin1(machineFolder) + "/.", folder})) return false;
    QFile authority(authorityPEM);
    if (!authority.open(QIODevice::ReadOnly)) return false;
    const QByteArray pem = authority.readAll();
    const QString own = folder + "/orvanta-test-authority.pem";
    QFile copy(own);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(pem) != pem.size()) return false;
    copy.close();
    QFile bundle(folder + "/ca-certificates.crt");
    if (!bundle.open(QIODevice::Append) || bundle.write("\n" + pem) != pem.size() + 1) return false;
    bundle.close();
    QProcess hashing;
    hashing.start(QStringLiteral("openssl"), {"x509", "-hash", "-noout", "-in", own});
    if (!hashing.waitForFinished(10'000) || hashing.exitCode() != 0) return false;
    const QString hash = QString::fromLatin1(hashing.readAllStandardOutput()).trimmed();
    for (int suffix = 0; suffix < 10; ++suffix) {
      const QString name = folder + QStringLiteral("/%1.%2").arg(hash).arg(suffix);
      if (!QFile::exists(name)) return QFile::link("orvanta-test-authority.pem", name);
    }
    return false;
  }

  // The command that starts `program` inside the namespace, over the folder.
  QStringList command(const QString& program) const {
    return {QStringLiteral("unshare"), "--mount", "--propagation", "private", "sh", "-c",
            QStringLiteral("mount --bind \"$0\" %1 && exec \"$@\"").arg(QString::fromLatin1(machineFolder)),
            folder_.filePath("certs"), program};
  }

 private:
  static bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30'000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  }

  QTemporaryDir folder_;
};

}  // namespace OrvantaTest
