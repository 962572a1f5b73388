// What a killed job left behind goes at the next start; what a running job
// uses, and everything else, stays.

#include "platform/leftovers.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The id of a process that has ended.
pid_t DeadPid()
{
    // The child exits at once, and waitpid reaps it, so its id no longer names a live process.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST(LeftoversTest, OnlyDeadJobsFilesAreRemoved)
{
    TempDir temp("leftovers");
    const std::string pdf = temp / "pdf";
    std::filesystem::create_directory(pdf);
    const std::string dead = std::to_string(DeadPid());
    const std::string mine = std::to_string(getpid());

    // A dead process's job folder, which the function removes.
    std::filesystem::create_directory(temp / ("velotyp-job-" + dead + "-a1B2c3"));
    WriteFile(temp / ("velotyp-job-" + dead + "-a1B2c3/job.pdf"), "%PDF-1.4\n");
    // This running process's folder, which stays.
    std::filesystem::create_directory(temp / ("velotyp-job-" + mine + "-a1B2c3"));
    // A job folder carrying pid 1, which stays.
    std::filesystem::create_directory(temp / "velotyp-job-1-a1B2c3"); // init runs
    std::filesystem::create_directory(temp / "velotyp-service-a1B2c3");
    // A plain file with a job folder's name, which stays because only folders are spool folders.
    WriteFile(temp / ("velotyp-job-" + dead + "-xxxxxx"), "a file, not a spool folder\n");
    // A hidden .part file carrying the dead pid, which the function removes.
    WriteFile(pdf + "/.velotyp-" + dead + "-123456.part", "%PDF-1.4\n");
    WriteFile(pdf + "/.velotyp-" + mine + "-7.part", "%PDF-1.4\n");
    WriteFile(pdf + "/list.pdf", "%PDF-1.4\n");
    // Without the leading dot the file is not treated as a leftover.
    WriteFile(pdf + "/velotyp-" + dead + "-1.part", "not hidden: not ours\n");

    // The return value 2 counts the dead job's folder and its hidden .part file.
    EXPECT_EQ(RemoveLeftovers(QString::fromStdString(temp.Path()), QString::fromStdString(pdf)), 2);
    EXPECT_FALSE(Exists(temp / ("velotyp-job-" + dead + "-a1B2c3")));
    EXPECT_FALSE(Exists(pdf + "/.velotyp-" + dead + "-123456.part"));
    for (const std::string &kept :
         {temp / ("velotyp-job-" + mine + "-a1B2c3"), temp / "velotyp-job-1-a1B2c3",
          temp / "velotyp-service-a1B2c3", temp / ("velotyp-job-" + dead + "-xxxxxx"),
          pdf + "/.velotyp-" + mine + "-7.part", pdf + "/list.pdf",
          pdf + "/velotyp-" + dead + "-1.part"})
        EXPECT_TRUE(Exists(kept)) << kept;
}

TEST(LeftoversTest, SpoolFoldersCarryTheJobsProcess)
{
    QTemporaryDir spool(SpoolFolderTemplate());
    ASSERT_TRUE(spool.isValid());
    EXPECT_TRUE(
        QDir(spool.path()).dirName().startsWith(QStringLiteral("velotyp-job-%1-").arg(getpid())));
    // An empty PDF folder is passed, and the spool folder must survive because its process is
    // still running.
    RemoveLeftovers(QDir::tempPath(), QString());
    EXPECT_TRUE(QDir(spool.path()).exists());
}

} // namespace
