// What the start-up sets for the whole process, tried in a child process so that the limits it
// needs stay out of the test program.
#include "app/M_Startup.h"
#include "core/AtomicFileWriter.h"
#include "core/FileFixtures.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using FileFixtures::readFile;
using FileFixtures::writeFile;

TEST(M_Startup, ASaveUnderAFileSizeLimitFailsWithItsReasonAndKeepsTheOldFile)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("work \U0001F600.txt"));
    writeFile(file, "the old content");
    const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));

    // The child's exit code: 0 the save failed with the limit's reason, 2 it reported success,
    // 3 it failed for another reason.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Whatever the test program set, the child starts as a process does.
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        M_Startup::IgnoreFileSizeSignal();
        int code = 2;
        try {
            AtomicFileWriter::Save(file, QByteArray(64 * 1024, 'n'));
        } catch (const IOException &error) {
            code = error.Message().contains(reason) ? 0 : 3;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "the child was ended by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(file), "the old content");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "no temporary file left";
}
