#include "core/FileFixtures.h"
#include "core/M_AppFolders.h"
#include "net/M_SamplesCommand.h"
#include "net/NetFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using FileFixtures::readFile;
using FileFixtures::writeFile;
using NetFixtures::BoxAnswers;
using NetFixtures::LocalHttpServer;
using NetFixtures::LoopbackSite;
using NetFixtures::OpenedLinks;

namespace
{

const QByteArray kSamples = "/public_files/Pattwick/Pattwick_Samples.zip";
const QString kDestinationQuestion = QStringLiteral("Would you like to save the Samples to the Templates "
                                                    "folder, replacing it if it's already there, or choose "
                                                    "another location?");
const QStringList kDestinationButtons{"Cancel", "I'll Choose...", "Save To Templates"};
const QString kOverwrite =
    QStringLiteral("The folder \"Pattwick Samples\" already exists in that location. Overwrite it?");
const QString kDone = QStringLiteral("The Samples have been successfully downloaded.");

// A served archive, a private data folder for the templates, and answered folder dialogs.
struct SamplesCommand : ::testing::Test {
    QTemporaryDir data;
    QTemporaryDir picked;
    QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    LocalHttpServer server;
    LoopbackSite site{server};
    OpenedLinks opened;
    QStringList folderAnswers;
    std::vector<DialogSeams::FileDialogRequest> folderDialogs;

    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        M_AppFolders::Init();
        server.respond(
            kSamples, 200,
            NetFixtures::makeZip(
                {{"Pattwick Samples/", {}},
                 {"Pattwick Samples/" + QString::fromUcs4(U"\U0001F600.pattwick").toUtf8(), "new"}}));
        DialogSeams::SetFileDialogResponder([this](const DialogSeams::FileDialogRequest &request) {
            folderDialogs.push_back(request);
            return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
        });
    }
    void TearDown() override
    {
        DialogSeams::SetFileDialogResponder({});
        M_AppFolders::DeleteTemporaryItems();
        qputenv("XDG_DATA_HOME", oldDataHome);
    }
    QString templates() const { return data.filePath("Pattwick/Templates"); }
    bool installedIn(const QString &folder) const
    {
        return readFile(folder + "/Pattwick Samples/" + QString::fromUcs4(U"\U0001F600.pattwick")) == "new";
    }
    QStringList boxTexts(const BoxAnswers &answers) const
    {
        QStringList texts;
        for (const auto &box : answers.boxes)
            texts << box.text;
        return texts;
    }
};

} // namespace

TEST_F(SamplesCommand, CancellingTheDestinationQuestionDownloadsNothing)
{
    for (const char *answer : {"Cancel", ""}) {
        BoxAnswers answers({answer});
        EXPECT_TRUE(M_SamplesCommand::Run());
        ASSERT_EQ(answers.boxes.size(), 1u);
        EXPECT_EQ(answers.boxes[0].text, kDestinationQuestion);
        EXPECT_EQ(answers.boxes[0].buttons, kDestinationButtons);
    }
    EXPECT_TRUE(folderDialogs.empty());
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(SamplesCommand, SaveToTemplatesReplacesWithoutAsking)
{
    ASSERT_TRUE(QDir().mkpath(templates() + "/Pattwick Samples"));
    writeFile(templates() + "/Pattwick Samples/old.pattwick", "old");
    BoxAnswers answers({"Save To Templates", "OK"});
    EXPECT_TRUE(M_SamplesCommand::Run());
    EXPECT_EQ(boxTexts(answers), (QStringList{kDestinationQuestion, kDone}));
    EXPECT_TRUE(installedIn(templates()));
    EXPECT_FALSE(QFileInfo::exists(templates() + "/Pattwick Samples/old.pattwick"));
    EXPECT_TRUE(folderDialogs.empty());
}

TEST_F(SamplesCommand, WithoutATemplatesFolderTheBrowserOpens)
{
    writeFile(data.filePath("not a folder"), "x");
    qputenv("XDG_DATA_HOME", data.filePath("not a folder").toUtf8());
    BoxAnswers answers({"Save To Templates"});
    EXPECT_TRUE(M_SamplesCommand::Run());
    EXPECT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(opened.links, QStringList{server.base().toString() + kSamples});
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(SamplesCommand, APickedFolderIsAskedAboutOnlyWhenItHoldsSamples)
{
    // No folder chosen.
    {
        BoxAnswers answers({"I'll Choose..."});
        EXPECT_TRUE(M_SamplesCommand::Run());
        ASSERT_EQ(folderDialogs.size(), 1u);
        EXPECT_EQ(folderDialogs[0].kind, DialogSeams::FileDialogRequest::Folder);
        EXPECT_EQ(folderDialogs[0].caption, "Save Samples");
        EXPECT_EQ(folderDialogs[0].prompt, "Choose a folder to save the Samples:");
        EXPECT_EQ(folderDialogs[0].directory,
                  QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        EXPECT_TRUE(server.requests.isEmpty());
    }
    // A folder without samples: no question.
    {
        folderAnswers = {picked.path()};
        BoxAnswers answers({"I'll Choose...", "OK"});
        EXPECT_TRUE(M_SamplesCommand::Run());
        EXPECT_EQ(boxTexts(answers), (QStringList{kDestinationQuestion, kDone}));
        EXPECT_TRUE(installedIn(picked.path()));
    }
    // Now it holds them: "No" shows the same folder dialog again, "Yes" downloads into the folder.
    {
        folderDialogs.clear();
        folderAnswers = {picked.path(), picked.path()};
        BoxAnswers answers({"I'll Choose...", "No", "Yes", "OK"});
        EXPECT_TRUE(M_SamplesCommand::Run());
        EXPECT_EQ(boxTexts(answers), (QStringList{kDestinationQuestion, kOverwrite, kOverwrite, kDone}));
        EXPECT_EQ(answers.boxes[1].title, "Pattwick");
        EXPECT_EQ(answers.boxes[1].buttons, (QStringList{"No", "Yes"}));
        ASSERT_EQ(folderDialogs.size(), 2u);
        EXPECT_EQ(folderDialogs[1].caption, folderDialogs[0].caption);
        EXPECT_EQ(folderDialogs[1].prompt, folderDialogs[0].prompt);
        EXPECT_EQ(server.requests.size(), 2);
        EXPECT_TRUE(installedIn(picked.path()));
        EXPECT_FALSE(QFileInfo::exists(picked.path() + "/Pattwick Samples/Pattwick Samples"));
    }
    // A file of that name is asked about too; "No" and then cancelling downloads nothing.
    {
        QTemporaryDir withFile;
        writeFile(withFile.filePath("Pattwick Samples"), "a file");
        folderAnswers = {withFile.path()};
        BoxAnswers answers({"I'll Choose...", "No"});
        EXPECT_TRUE(M_SamplesCommand::Run());
        EXPECT_EQ(boxTexts(answers), (QStringList{kDestinationQuestion, kOverwrite}));
        EXPECT_EQ(server.requests.size(), 2);
        EXPECT_EQ(readFile(withFile.filePath("Pattwick Samples")), "a file");
    }
}

TEST_F(SamplesCommand, ASecondInvocationWhileOneRunsDoesNothing)
{
    BoxAnswers answers({"Cancel"});
    int nested = 0;
    answers.duringBox = [&]() {
        if (nested++ == 0) {
            EXPECT_TRUE(M_SamplesCommand::Run());
        }
    };
    EXPECT_TRUE(M_SamplesCommand::Run());
    EXPECT_EQ(answers.boxes.size(), 1u);
}
