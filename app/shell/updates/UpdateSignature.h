#pragma once
// Checks an update archive against the update-signing key: an Ed25519
// signature over the archive's bytes, the key given as base64 of its 32 raw
// bytes and the signature as base64 of its 64 bytes.
// Plain functions; any thread. Never throws: a malformed key or signature
// is a failed check.
#include <QByteArray>
#include <QString>

#include <optional>

namespace Orvanta {

// The raw key, or none when `base64Key` is not 32 bytes of base64.
std::optional<QByteArray> updateSigningPublicKey(const QString& base64Key);

// True only when `signature` (base64) is a valid signature of `data` under
// `publicKey` (raw bytes).
bool updateSignatureIsValid(const QByteArray& publicKey, const QByteArray& base64Signature, const char* data,
                            qsizetype size);

}  // namespace Orvanta
