/*
 * Sends module store requests as coroutines and turns the replies into typed records or errors.
 * The catalogue, download and acknowledgment calls hand a request to requestModuleStore, which
 * puts the device identity and the encoded request into one body, posts it and returns the JSON.
 * Each caller then decodes that JSON or, for an acknowledgment, just notes that it came. A failure
 * at any step ends the coroutine with an unexpected value, so callers have one result to test.
 * Nothing is remembered between calls.
 */
#include "app/created-modules/store/ModuleStoreRequests.h"

namespace Orvanta {

QCoro::Task<TessarineHostedResult<TessarineHostedReply>> requestModuleStore(TessarineBillingClient client,
                                                                           ModuleStoreRequest request,
                                                                           std::stop_token stop) {
  // Disabled or unaddressed: refused before the credential is touched.
  auto loading = hostedDeviceIdentity(client);
  auto identity = co_await std::move(loading);
  if (!identity) co_return std::unexpected(identity.error());
  AIJSONValue body = moduleStoreBody(*identity, encodeJSON(request));
  HostedPostRules rules;
  rules.maximumReplyBytes = moduleStoreReplyBytes;
  rules.followsRedirects = false;
  rules.unavailableText = moduleStoreUnavailableText;
  // The client is given away only here, because the identity lookup above still had to read it.
  auto posting = postJSON(std::move(client), std::move(body), moduleStorePath, moduleStoreTimeoutSeconds, stop,
                          std::move(rules));
  auto reply = co_await std::move(posting);
  if (!reply) {
    // The size failure sits two variants deep: an AIClientError inside the hosted error, and an
    // AIChatError inside that. Either get_if may yield null, and then the error goes up unchanged.
    // Only responseTooLarge is swapped for the store's own text.
    const auto* lower = std::get_if<AIClientError>(&reply.error());
    const auto* chat = lower ? std::get_if<AIChatError>(lower) : nullptr;
    if (chat && chat->kind == AIChatError::Kind::responseTooLarge) {
      co_return std::unexpected(ModuleCreatorError::invalid(moduleStoreOversizeText));
    }
    co_return std::unexpected(reply.error());
  }
  co_return std::move(*reply);
}

QCoro::Task<TessarineHostedResult<ModuleStoreCatalog>> requestModuleStoreCatalog(TessarineBillingClient client,
                                                                                std::stop_token stop) {
  auto request = ModuleStoreRequest::of(ModuleStoreAction::catalog);
  auto requesting = requestModuleStore(std::move(client), std::move(request), stop);
  auto reply = co_await std::move(requesting);
  if (!reply) co_return std::unexpected(reply.error());
  auto catalog = decodeModuleStoreCatalog(reply->json);
  // The decoder's error is wrapped as an AIClientError so that it fits the hosted result's error
  // type.
  if (!catalog) co_return std::unexpected(AIClientError(catalog.error()));
  co_return std::move(*catalog);
}

QCoro::Task<TessarineHostedResult<ModuleStoreDownload>> requestModuleStoreDownload(TessarineBillingClient client,
                                                                                  QUuid listingID,
                                                                                  std::stop_token stop) {
  auto request = ModuleStoreRequest::of(ModuleStoreAction::download);
  request.listingID = listingID;
  auto requesting = requestModuleStore(std::move(client), std::move(request), stop);
  auto reply = co_await std::move(requesting);
  if (!reply) co_return std::unexpected(reply.error());
  auto download = decodeModuleStoreDownload(reply->json);
  if (!download) co_return std::unexpected(AIClientError(download.error()));
  co_return std::move(*download);
}

QCoro::Task<TessarineHostedResult<ModuleStoreDownload>> requestListingDownload(TessarineBillingClient client,
                                                                              ModuleStoreListing listing,
                                                                              QString changedText,
                                                                              std::stop_token stop) {
  auto downloading = requestModuleStoreDownload(std::move(client), listing.id, stop);
  auto download = co_await std::move(downloading);
  if (!download) co_return std::unexpected(download.error());
  // With the listing shown at revision 3 and a reply carrying revision 4, the download is dropped
  // and the caller gets changedText, so nobody installs something other than what was on screen.
  if (download->listingID != listing.id || download->revision != listing.revision) {
    co_return std::unexpected(ModuleCreatorError::invalid(std::move(changedText)));
  }
  co_return std::move(*download);
}

QCoro::Task<TessarineHostedResult<ModuleStoreAcknowledgment>> requestModuleStoreAcknowledgment(
    TessarineBillingClient client, ModuleStoreRequest request, std::stop_token stop) {
  auto requesting = requestModuleStore(std::move(client), std::move(request), stop);
  auto reply = co_await std::move(requesting);
  if (!reply) co_return std::unexpected(reply.error());
  co_return ModuleStoreAcknowledgment{};
}

}  // namespace Orvanta
