#include "app/shell/updates/UpdateSignature.h"

#include <openssl/evp.h>

#include <memory>

#include "app/platform/runtime/RuntimeLibrary.h"

namespace Orvanta {

namespace {
constexpr qsizetype keyBytes = 32;
constexpr qsizetype signatureBytes = 64;

// libcrypto and what it needs load when the first update is checked, not
// at every start.
#define ORVANTA_CRYPTO_FUNCTIONS(X) \
  X(EVP_DigestVerify)               \
  X(EVP_DigestVerifyInit)           \
  X(EVP_MD_CTX_free)                \
  X(EVP_MD_CTX_new)                 \
  X(EVP_PKEY_free)                  \
  X(EVP_PKEY_new_raw_public_key)

ORVANTA_RUNTIME_FUNCTIONS(CryptoFunctions, loadedCrypto, "libcrypto.so.3", ORVANTA_CRYPTO_FUNCTIONS)

// Only once updateSignatureIsValid has loaded it.
const CryptoFunctions& crypto() { return *loadedCrypto(); }

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { crypto().EVP_PKEY_free(key); }
};
struct ContextDeleter {
  void operator()(EVP_MD_CTX* context) const { crypto().EVP_MD_CTX_free(context); }
};

std::optional<QByteArray> strictBase64(const QByteArray& text) {
  auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return *decoded;
}
}  // namespace

std::optional<QByteArray> updateSigningPublicKey(const QString& base64Key) {
  auto raw = strictBase64(base64Key.toLatin1());
  if (!raw || raw->size() != keyBytes) return std::nullopt;
  return raw;
}

bool updateSignatureIsValid(const QByteArray& publicKey, const QByteArray& base64Signature, const char* data,
                            qsizetype size) {
  if (publicKey.size() != keyBytes || size < 0) return false;
  const auto signature = strictBase64(base64Signature);
  if (!signature || signature->size() != signatureBytes) return false;
  // Without the library nothing can be verified: the update is refused.
  if (!loadedCrypto()) return false;
  std::unique_ptr<EVP_PKEY, KeyDeleter> key(crypto().EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.constData()), keyBytes));
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(crypto().EVP_MD_CTX_new());
  if (!context || crypto().EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  // Ed25519 signs the whole message in one pass; there is no streaming form.
  return crypto().EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature->constData()),
                          static_cast<size_t>(signature->size()), reinterpret_cast<const unsigned char*>(data),
                          static_cast<size_t>(size)) == 1;
}

}  // namespace Orvanta
