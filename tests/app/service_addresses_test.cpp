// The service addresses: settings put into the script's lines.

#include "service_addresses.h"

#include <gtest/gtest.h>

namespace vidaria {
namespace {

// The five fields are the search endpoint, the conversion page, the conversion site, the watch
// address and the hints value. ASSISTIRCODIFICADO is the watch address percent-encoded (":" to
// %3A, "/" to %2F, "?" to %3F, "=" to %3D), the SERVIDOR placeholders give the services' roots,
// and an unknown placeholder such as {{OUTRA}} is left as it stands.
TEST(ServiceAddresses, PlaceholdersTakeTheAddressesAndTheEncodedWatchAddress) {
  const ServiceAddresses a{"https://busca.example/youtube/index.php?q=",
                           "https://conv.example/youtube.php?video=", "https://conv.example/",
                           "https://video.example/watch?v=", "0"};
  EXPECT_EQ(fill_service_addresses("seja $endereco \"{{BUSCA}}\"", a),
            "seja $endereco \"https://busca.example/youtube/index.php?q=\"");
  EXPECT_EQ(
      fill_service_addresses("seja $linha \"{{PAGINACONVERSAO}}{{ASSISTIRCODIFICADO}}\"", a),
      "seja $linha \"https://conv.example/youtube.php?video=https%3A%2F%2Fvideo.example%2Fwatch%3Fv%3D\"");
  EXPECT_EQ(fill_service_addresses("seja w \"{{SITECONVERSAO}}\" {{ASSISTIR}} {{OUTRA}}", a),
            "seja w \"https://conv.example/\" https://video.example/watch?v= {{OUTRA}}");
  EXPECT_EQ(fill_service_addresses("escreve \"sem nada\"", a), "escreve \"sem nada\"");
  EXPECT_EQ(fill_service_addresses("escreve \"{{SERVIDORBUSCA}} {{SERVIDORCONVERSAO}}\" {{DICAS}}", a),
            "escreve \"https://busca.example/ https://conv.example/\" 0");
}

// The path and query are dropped and a trailing "/" is always added. An address without a scheme
// keeps its host and port.
TEST(ServiceAddresses, TheRootOfAnAddressIsItsSchemeHostAndPort) {
  const struct {
    const char* address;
    const char* root;
  } cases[] = {
      {"http://127.0.0.1:47810/youtube/index.php?q=", "http://127.0.0.1:47810/"},
      {"https://busca.example", "https://busca.example/"},
      {"https://busca.example/", "https://busca.example/"},
      {"busca.example:8080/a/b", "busca.example:8080/"},
  };
  for (const auto& c : cases) EXPECT_EQ(service_root(c.address), c.root) << c.address;
}

// The search endpoint is the local service on port 47810; the other defaults are only checked for
// the endings that placeholders are joined to.
TEST(ServiceAddresses, DefaultsPointToTheLocalService) {
  const ServiceAddresses a = default_service_addresses();
  EXPECT_EQ(a.search_endpoint, "http://127.0.0.1:47810/youtube/index.php?q=");
  EXPECT_TRUE(a.conversion_page_base.ends_with("youtube.php?video="));
  EXPECT_TRUE(a.conversion_site_base.ends_with("/"));
  EXPECT_TRUE(a.watch_address.ends_with("watch?v="));
}

}  // namespace
}  // namespace vidaria
