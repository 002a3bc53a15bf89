/*
 * Checks the addresses that M_WebSite builds and its rule for which web addresses may be used. The
 * site is process-wide state: UseLoopbackSite moves it to a local server and relaxes the rule, and
 * UseRealSite takes both back, so a test that switches must restore it.
 */
#include "net/M_WebSite.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(M_WebSite, AddressesOfTheMakersSite)
{
    EXPECT_EQ(M_WebSite::HomePageURL().toEncoded(), "https://www.quorvane.com/");
    EXPECT_EQ(M_WebSite::DownloadsPageURL().toEncoded(), "https://www.quorvane.com/?page=downloads");
    EXPECT_EQ(M_WebSite::VersionCheckURL(false).toEncoded(),
              "https://www.quorvane.com/appchecker.php?app=pattwick");
    EXPECT_EQ(M_WebSite::VersionCheckURL(true).toEncoded(),
              "https://www.quorvane.com/appchecker.php?app=pattwick-release");
    EXPECT_EQ(M_WebSite::SamplesURL().toEncoded(),
              "https://www.quorvane.com/public_files/Pattwick/Pattwick_Samples.zip");
    EXPECT_EQ(M_WebSite::SupportMailURL().toEncoded(),
              "mailto:support@quorvane.com?subject=Pattwick%20Support");
}

TEST(M_WebSite, OnlyHttpsIsAllowedAndTheTestSiteOnlyOnLoopback)
{
    struct Case {
        const char *url;
        bool allowed;
    };
    const Case real[] = {
        {"https://www.quorvane.com/x", true},         {"https://127.0.0.1:8443/", true},
        {"http://www.quorvane.com/x", false},         {"http://127.0.0.1:8080/", false},
        {"ftp://www.quorvane.com/", false},           {"https:///nohost", false},
        {"https://user:pw@www.quorvane.com/", false}, {"file:///etc/passwd", false},
    };
    for (const Case &c : real)
        EXPECT_EQ(M_WebSite::IsAllowedWebURL(QUrl(c.url)), c.allowed) << c.url;

    // One flaw each: a foreign host, a name in place of the number, a path after the port, a wrong
    // scheme and a private address. The check after the loop shows that a refused call leaves the
    // site as it was.
    for (const char *refused : {"http://example.com:80", "http://localhost:8080", "http://127.0.0.1:80/path",
                                "file:///tmp", "http://10.0.0.1:80"})
        EXPECT_FALSE(M_WebSite::TestOnly::UseLoopbackSite(QUrl(refused))) << refused;
    EXPECT_EQ(M_WebSite::HomePageURL().toEncoded(), "https://www.quorvane.com/");

    ASSERT_TRUE(M_WebSite::TestOnly::UseLoopbackSite(QUrl("http://127.0.0.1:8080")));
    EXPECT_EQ(M_WebSite::SamplesURL().toEncoded(),
              "http://127.0.0.1:8080/public_files/Pattwick/Pattwick_Samples.zip");
    // Port 9 is not the site's 8080: while the test site is on, the rule goes by the loopback
    // host, not by the port.
    EXPECT_TRUE(M_WebSite::IsAllowedWebURL(QUrl("http://127.0.0.1:9/")));
    EXPECT_FALSE(M_WebSite::IsAllowedWebURL(QUrl("http://www.quorvane.com/")));
    M_WebSite::TestOnly::UseRealSite();
    EXPECT_FALSE(M_WebSite::IsAllowedWebURL(QUrl("http://127.0.0.1:9/")));
}
