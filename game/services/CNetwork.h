#pragma once
// A blocking check for a working internet connection.
//
// It opens a plain HTTP read of a large public site's home page (config "network.probeUrl") and
// BLOCKS the calling thread until that connects or fails (connect timeout: config
// "network.probeTimeoutSeconds", default 3 s). Never call it from frame code; nothing in the
// game does.
#include <string_view>

namespace drelk {

class CNetwork {
public:
    static constexpr double kDefaultTimeoutSeconds = 3;
    /// True when the probe address answered.
    static bool HasInternet();
};

}  // namespace drelk
