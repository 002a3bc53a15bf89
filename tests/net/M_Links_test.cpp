#include "net/M_Links.h"
#include "net/NetFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(M_Links, OnlySecurePagesMailLinksAndLocalFilesAreHandedOn)
{
    NetFixtures::OpenedLinks opened;
    const char *accepted[] = {"https://www.quorvane.com/",
                              "mailto:support@quorvane.com?subject=Pattwick%20Support",
                              "file:///tmp/Pattwick%20Samples"};
    for (const char *url : accepted)
        EXPECT_TRUE(M_Links::Open(QUrl::fromEncoded(url))) << url;
    const char *refused[] = {"http://www.quorvane.com/", "javascript:alert(1)", "ftp://www.quorvane.com/",
                             "x"};
    for (const char *url : refused)
        EXPECT_FALSE(M_Links::Open(QUrl::fromEncoded(url))) << url;
    EXPECT_EQ(opened.links, (QStringList{accepted[0], accepted[1], accepted[2]}));
}
