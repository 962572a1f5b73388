// One instance per user: a second start finds the lock held and leaves a
// request that the running instance answers by showing its window.

#include "app/singleinstance.h"
#include "skipexit.h"
#include "tempdir.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Checks that only one instance runs per lock path: a ShowRequests object watches the path and
// emits showRequested each time RequestShow is called for it, as a later start would. LockIn gives
// each test one lock path inside its own TempDir. A request left before the watcher existed is
// dropped and its ".show" file removed, and RequestShow returns false where the folder cannot be
// written.
QString LockIn(const TempDir &dir) { return QString::fromStdString(dir / "WinVelotyp"); }

TEST(SingleInstanceTest, EachLaterStartAsksTheRunningOneToShowItsWindow)
{
    TempDir dir;
    ShowRequests requests(LockIn(dir));
    QSignalSpy shown(&requests, &ShowRequests::showRequested);
    for (int start = 1; start <= 2; ++start) {
        ASSERT_TRUE(RequestShow(LockIn(dir)));
        ASSERT_TRUE(shown.wait(5000)) << "start " << start;
        EXPECT_EQ(shown.count(), start);
    }
}

TEST(SingleInstanceTest, ARequestLeftBeforeTheInstanceRanIsDropped)
{
    TempDir dir;
    ASSERT_TRUE(RequestShow(LockIn(dir)));
    ShowRequests requests(LockIn(dir));
    QSignalSpy shown(&requests, &ShowRequests::showRequested);
    EXPECT_FALSE(shown.wait(300));
    EXPECT_FALSE(QFile::exists(LockIn(dir) + u".show"_s));
}

TEST(SingleInstanceTest, AFolderThatCannotTakeARequestSaysSo)
{
    EXPECT_FALSE(RequestShow(u"/nonexistent-folder/WinVelotyp"_s));
}

} // namespace

int main(int argc, char **argv)
{
    // The signal spy's wait runs an event loop, which needs this application object.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return WithSkips(RUN_ALL_TESTS());
}
