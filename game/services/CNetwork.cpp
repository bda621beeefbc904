/*
 * Answers false without any network access when no probe address is configured, and otherwise
 * returns the probe's result.
 */
#include "game/services/CNetwork.h"

#include "platform/config.h"
#include "platform/http.h"

namespace drelk {

bool CNetwork::HasInternet() {
    const std::string url = Config::GetString("network.probeUrl");
    if (url.empty()) return false;
    return Http::client().Probe(url, Config::GetNumber("network.probeTimeoutSeconds", kDefaultTimeoutSeconds));
}

}  // namespace drelk
