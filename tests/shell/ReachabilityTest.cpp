// The reachability monitor: status from flags with its log line, the targets, unreadable flags and
// the change notifier. Scripts only ever see network types 0 and 4 (tests/device covers the map).

#include <arpa/inet.h>
#include <netinet/in.h>

#include "ShellTestSupport.h"
#include "app/QWReachability.h"
#include "core/Director.h"
#include "core/Scheduler.h"
#include "platform/linux/NetworkReachability.h"
#include "platform/linux/NotificationCenter.h"

using namespace tessera;
using namespace shell_test;
using platform::NetworkInterface;

namespace {

// A routable interface, up unless told otherwise, for the fake interface source.
NetworkInterface itf(const char* name, bool up = true)
{
    NetworkInterface i;
    i.name = name;
    i.up = up;
    i.routable = true;
    return i;
}

class ReachabilityTest : public ShellFoldersTest
{
protected:
    void SetUp() override
    {
        ShellFoldersTest::SetUp();
        // Each test begins with no interfaces, so nothing is reachable until a test installs some.
        useInterfaces({});
    }
    void TearDown() override
    {
        // The source is cleared so its lambda, which holds this test's interface list, is not
        // queried after the test.
        platform::setNetworkInterfaceSource(nullptr);
        ShellFoldersTest::TearDown();
    }

    void useInterfaces(std::vector<NetworkInterface> interfaces, bool readable = true)
    {
        // The lambda holds copies of the list and flag; each query fills *out and returns
        // readable, where false stands for flags that cannot be read.
        platform::setNetworkInterfaceSource([interfaces, readable](std::vector<NetworkInterface>* out) {
            *out = interfaces;
            return readable;
        });
    }
};

} // namespace

TEST_F(ReachabilityTest, StatusFromFlagsWithItsLogLine)
{
    using namespace platform;
    // The one-letter names match the letters the log line prints for each flag.
    const uint32_t R = kReachabilityFlagsReachable, c = kReachabilityFlagsConnectionRequired,
                   C = kReachabilityFlagsConnectionOnTraffic, D = kReachabilityFlagsConnectionOnDemand,
                   i = kReachabilityFlagsInterventionRequired;
    struct Case
    {
        uint32_t flags;
        int status;
        const char* line;
    };
    // The line's second group has seven places, in order t c C i D l d: transient, connection
    // required, on traffic, intervention, on demand, local address, direct; the first group's
    // first place stays '-' even with WWAN set. Status is 1 when reachable and either no
    // connection is required or it comes on traffic or on demand without intervention: R|c gives
    // 0, R|c|C gives 1, R|c|C|i gives 0, and c|C without R gives 0.
    const Case cases[] = {
        {0, 0, "Reachability Flag Status: -- ------- networkStatusForFlags\n"},
        {R, 1, "Reachability Flag Status: -R ------- networkStatusForFlags\n"},
        {R | c, 0, "Reachability Flag Status: -R -c----- networkStatusForFlags\n"},
        {R | c | C, 1, "Reachability Flag Status: -R -cC---- networkStatusForFlags\n"},
        {R | c | C | i, 0, "Reachability Flag Status: -R -cCi--- networkStatusForFlags\n"},
        {R | c | D, 1, "Reachability Flag Status: -R -c--D-- networkStatusForFlags\n"},
        {c | C, 0, "Reachability Flag Status: -- -cC---- networkStatusForFlags\n"},
        {R | kReachabilityFlagsTransientConnection | kReachabilityFlagsIsLocalAddress | kReachabilityFlagsIsDirect, 1,
         "Reachability Flag Status: -R t----ld networkStatusForFlags\n"},
        {R | kReachabilityFlagsIsWWAN, 1, "Reachability Flag Status: -R ------- networkStatusForFlags\n"},
    };
    QWReachability* monitor = QWReachability::reachabilityForInternetConnection();
    ASSERT_NE(monitor, nullptr);
    for (const Case& k : cases)
    {
        int status = -1;
        // Each call writes exactly one line, which is captured and compared whole.
        EXPECT_EQ(captureLog([&] { status = monitor->networkStatusForFlags(k.flags); }), k.line) << k.flags;
        EXPECT_EQ(status, k.status) << k.line;
    }
}

TEST_F(ReachabilityTest, TargetsAndUnreadableFlags)
{
    QWReachability* internet = QWReachability::reachabilityForInternetConnection();
    // The captured log is not checked here; only the statuses are.
    captureLog([&] {
        // No interfaces gives NotReachable; installing eth0 turns the same monitor to
        // ReachableViaWiFi on the next query.
        EXPECT_EQ(internet->currentReachabilityStatus(), QWReachability::NotReachable);
        useInterfaces({itf("eth0")});
        EXPECT_EQ(internet->currentReachabilityStatus(), QWReachability::ReachableViaWiFi);
        useInterfaces({itf("wwan0")});
        // A wwan interface also maps to ReachableViaWiFi (status 1).
        EXPECT_EQ(internet->currentReachabilityStatus(), QWReachability::ReachableViaWiFi) << "never status 2";
        // With the source reporting unreadable flags, the status is NotReachable and no connection
        // is reported as required.
        useInterfaces({itf("eth0")}, false);
        EXPECT_EQ(internet->currentReachabilityStatus(), QWReachability::NotReachable) << "unreadable flags";
        EXPECT_FALSE(internet->connectionRequired());

        // Loopback needs no interface.
        useInterfaces({});
        // An IPv4 loopback target is reachable with the interface list empty, and its flags are
        // exactly reachable, local address and direct.
        sockaddr_in loopback{};
        loopback.sin_family = AF_INET;
        loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QWReachability* local = QWReachability::reachabilityWithAddress(reinterpret_cast<sockaddr*>(&loopback));
        ASSERT_NE(local, nullptr);
        uint32_t flags = 0;
        EXPECT_TRUE(local->getFlags(&flags));
        EXPECT_EQ(flags, platform::kReachabilityFlagsReachable | platform::kReachabilityFlagsIsLocalAddress |
                             platform::kReachabilityFlagsIsDirect);
        EXPECT_EQ(local->currentReachabilityStatus(), QWReachability::ReachableViaWiFi);
        // "localhost" is reachable in the same way, while an empty host name is not.
        EXPECT_EQ(QWReachability::reachabilityWithHostName("localhost")->currentReachabilityStatus(),
                  QWReachability::ReachableViaWiFi);
        EXPECT_EQ(QWReachability::reachabilityWithHostName("")->currentReachabilityStatus(),
                  QWReachability::NotReachable);
    });
    // A null address or a non-IP family such as AF_UNIX yields no monitor at all.
    EXPECT_EQ(QWReachability::reachabilityWithAddress(nullptr), nullptr);
    sockaddr unknown{};
    unknown.sa_family = AF_UNIX;
    EXPECT_EQ(QWReachability::reachabilityWithAddress(&unknown), nullptr);
}

TEST_F(ReachabilityTest, NotifierPostsWhenTheFlagsChange)
{
    std::vector<void*> seen;
    // The observer is found by name and records the object of each post, which must be the monitor
    // itself.
    const int token = platform::NotificationCenter::defaultCenter()->addObserver(
        "kQWNetworkReachabilityChangedNotification", [&](const std::string&, void* object) { seen.push_back(object); });
    QWReachability* monitor = QWReachability::reachabilityForInternetConnection();
    // Retained for the ticks below and released at the end of the test.
    monitor->retain();
    ASSERT_TRUE(monitor->startNotifier());
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    captureLog([&] {
        // Each update advances the scheduler by 1.1 s; a post comes only on the tick after the
        // flags change, and not again while they stay the same.
        scheduler->update(1.1f);
        EXPECT_TRUE(seen.empty()) << "no change, no notification";
        useInterfaces({itf("eth0")});
        scheduler->update(1.1f);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], monitor);
        scheduler->update(1.1f);
        EXPECT_EQ(seen.size(), 1u);
        // After stopNotifier, a change of flags posts nothing.
        monitor->stopNotifier();
        useInterfaces({});
        scheduler->update(1.1f);
        EXPECT_EQ(seen.size(), 1u) << "stopped";
    });
    monitor->release();
    // The observer is removed by the token addObserver returned.
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
}
