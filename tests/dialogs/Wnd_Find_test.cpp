#include "dialogs/M_FindOptions.h"
#include "dialogs/Wnd_Find.h"
#include "editors/EF_Pattern.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace
{

const QString kSmiley = QString::fromUcs4(U"\U0001F600");

void answerFindDialog(std::function<void(Wnd_Find *)> answer)
{
    QTimer::singleShot(0, [answer] {
        Wnd_Find *dialog = Wnd_Find::Shared();
        ASSERT_NE(dialog, nullptr);
        answer(dialog);
    });
}

} // namespace

TEST(Wnd_Find, ShowsTheOptionsAndStoresThemOnFind)
{
    M_FindOptions::gFindText = QStringLiteral("a") + kSmiley;
    M_FindOptions::gStartAtTop = true;
    M_FindOptions::gWrapAround = false;
    M_FindOptions::gUseRegEx = true;
    M_FindOptions::gCaseSensitive = false;
    answerFindDialog([](Wnd_Find *dialog) {
        EXPECT_EQ(dialog->fldFind->Text(), QStringLiteral("a") + kSmiley);
        EXPECT_EQ(dialog->fldFind->SelLength(), 2);
        EXPECT_TRUE(dialog->chkStartAtTop->isChecked());
        EXPECT_FALSE(dialog->chkWrapAround->isChecked());
        EXPECT_TRUE(dialog->chkUseRegEx->isChecked());
        EXPECT_TRUE(dialog->fldFind->IsPattern());
        QTest::mouseClick(dialog->chkUseRegEx, Qt::LeftButton);
        EXPECT_FALSE(dialog->fldFind->IsPattern());
        QTest::mouseClick(dialog->chkCaseSensitive, Qt::LeftButton);
        QTest::keyClicks(dialog->fldFind, QStringLiteral("b+"));
        QTest::mouseClick(dialog->btnFind, Qt::LeftButton);
    });
    Wnd_Find::ShowModal();
    EXPECT_TRUE(M_FindOptions::gFindAccepted);
    EXPECT_EQ(M_FindOptions::gFindText, QStringLiteral("b+"));
    EXPECT_FALSE(M_FindOptions::gUseRegEx);
    EXPECT_TRUE(M_FindOptions::gCaseSensitive);
    EXPECT_TRUE(M_FindOptions::gStartAtTop);
    EXPECT_FALSE(Wnd_Find::Shared()->isVisible());
}

TEST(Wnd_Find, CancelAndEscapeStoreNothing)
{
    for (const bool escape : {false, true}) {
        M_FindOptions::gFindText = QStringLiteral("kept");
        M_FindOptions::gCaseSensitive = false;
        answerFindDialog([escape](Wnd_Find *dialog) {
            QTest::keyClicks(dialog->fldFind, QStringLiteral("other"));
            QTest::mouseClick(dialog->chkCaseSensitive, Qt::LeftButton);
            if (escape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
        });
        Wnd_Find::ShowModal();
        EXPECT_FALSE(M_FindOptions::gFindAccepted) << escape;
        EXPECT_EQ(M_FindOptions::gFindText, QStringLiteral("kept"));
        EXPECT_FALSE(M_FindOptions::gCaseSensitive);
    }
}
