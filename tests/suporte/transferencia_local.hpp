// What the transfer itself does with an address, read by libcurl's own URL parser: whether the
// request stays on this machine. A host that is a numeric address in the strict form is connected
// to as such, "localhost" is this machine, and any other text goes to the name resolver, which may
// answer anything. No user or password may come before the host.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <memory>
#include <string>

#include <curl/curl.h>

namespace qor::teste {

inline bool transferencia_fica_neste_computador(const std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
    if (curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
    const auto parte = [&](CURLUPart qual) {
        char* v = nullptr;
        if (curl_url_get(u.get(), qual, &v, 0) != CURLUE_OK || !v) return std::string();
        std::string r(v);
        curl_free(v);
        return r;
    };
    if (!parte(CURLUPART_USER).empty() || !parte(CURLUPART_PASSWORD).empty()) return false;
    std::string host = parte(CURLUPART_HOST);
    for (char& c : host) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (host == "localhost") return true;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        in6_addr a6{};
        return ::inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &a6) == 1 &&
               std::memcmp(&a6, &in6addr_loopback, sizeof a6) == 0;
    }
    in_addr a{};
    return ::inet_pton(AF_INET, host.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

}  // namespace qor::teste
