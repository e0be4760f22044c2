// Server addresses and proxy URLs as the command line gives them.
#include <gtest/gtest.h>

#include "cli/endpoints.h"

namespace qorv::cli {
namespace {

TEST(EndpointsTest, ServerAddressForms) {
  ServerAddress address;
  std::string error;
  ASSERT_TRUE(ParseServerAddress("vss.example.com:4101", &address, &error)) << error;
  EXPECT_EQ(address.host, "vss.example.com");
  EXPECT_EQ(address.port, 4101);
  ASSERT_TRUE(ParseServerAddress("[::1]:65535", &address, &error)) << error;
  EXPECT_EQ(address.host, "::1");
  EXPECT_EQ(address.port, 65535);
  for (const char* bad : {"host", "host:", ":80", "host:0", "host:65536", "host:8x", "::1:80",
                          "[::1]80", "[::1]:", "host:123456"}) {
    EXPECT_FALSE(ParseServerAddress(bad, &address, &error)) << bad;
  }
}

TEST(EndpointsTest, ProxyUrlsOfEachKind) {
  ProxySettings proxy;
  std::string error;
  ASSERT_TRUE(ParseProxyUrl("socks4://10.0.0.1:1080", &proxy, &error)) << error;
  EXPECT_EQ(proxy.type, Enum_SOCKS4);
  EXPECT_EQ(proxy.host, "10.0.0.1");
  EXPECT_EQ(proxy.port, 1080);
  EXPECT_EQ(proxy.user, "");

  ASSERT_TRUE(ParseProxyUrl("SOCKS5://ann:p%40ss%3Aword@proxy:1081/", &proxy, &error)) << error;
  EXPECT_EQ(proxy.type, Enum_SOCKS5);
  EXPECT_EQ(proxy.user, "ann");
  EXPECT_EQ(proxy.password, "p@ss:word");
  EXPECT_EQ(proxy.host, "proxy");
  EXPECT_EQ(proxy.port, 1081);

  // The last "@" separates the credentials, so a raw "@" in a password works.
  ASSERT_TRUE(ParseProxyUrl("http://bob:a@b@[::1]:3128", &proxy, &error)) << error;
  EXPECT_EQ(proxy.type, Enum_HTTP);
  EXPECT_EQ(proxy.user, "bob");
  EXPECT_EQ(proxy.password, "a@b");
  EXPECT_EQ(proxy.host, "::1");

  ASSERT_TRUE(ParseProxyUrl("socks4://dan@proxy:1080", &proxy, &error)) << error;
  EXPECT_EQ(proxy.type, Enum_SOCKS4);
  EXPECT_EQ(proxy.user, "dan");
  EXPECT_EQ(proxy.password, "");

  ASSERT_TRUE(ParseProxyUrl("http://carol@proxy:8080", &proxy, &error)) << error;
  EXPECT_EQ(proxy.user, "carol");
  EXPECT_EQ(proxy.password, "");
}

TEST(EndpointsTest, ProxyUrlErrors) {
  ProxySettings proxy;
  proxy.host = "untouched";
  std::string error;
  EXPECT_FALSE(ParseProxyUrl("proxy:1080", &proxy, &error));
  EXPECT_FALSE(ParseProxyUrl("ftp://proxy:21", &proxy, &error));
  EXPECT_NE(error.find("ftp"), std::string::npos);
  EXPECT_FALSE(ParseProxyUrl("socks5://proxy", &proxy, &error));
  EXPECT_FALSE(ParseProxyUrl("http://u:%4@proxy:1", &proxy, &error));
  EXPECT_FALSE(ParseProxyUrl("http://u:%zz@proxy:1", &proxy, &error));
  // SOCKS4 has no password: one is refused, not dropped.
  EXPECT_FALSE(ParseProxyUrl("socks4://ann:pw@proxy:1080", &proxy, &error));
  EXPECT_NE(error.find("socks5"), std::string::npos);
  EXPECT_EQ(proxy.host, "untouched");
  // A text that is no URL is shown without its credentials.
  EXPECT_FALSE(ParseProxyUrl("ann:s3cret@proxy:1080", &proxy, &error));
  EXPECT_EQ(error.find("s3cret"), std::string::npos);
  EXPECT_NE(error.find("proxy:1080"), std::string::npos);
}

}  // namespace
}  // namespace qorv::cli
