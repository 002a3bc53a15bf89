/*
 * Drives the preferences window the way a user would and compares what it shows, stores and
 * announces; the helpers that read and write numbers are tested on their own first. The fixture
 * makes a settings object current, and the window reads it at opening, so a test puts its settings
 * in place before calling open(). From there the tests type, click and press keys, then look at
 * the controls, the stored values, the keys heard by the listener and the bytes of the settings
 * file. Message boxes and the colour dialog are answered by responders installed beforehand,
 * because their questions arise in the middle of a click. Tests that store something before
 * opening also clear the record of heard keys if they check it, so that the record holds just what
 * the window caused.
 */
#include "app/M_AppState.h"
#include "core/FileFixtures.h"
#include "core/M_HelpTags.h"
#include "core/M_TextFieldUtils.h"
#include "core/Pref_Pattwick.h"
#include "dialogs/CC_DialogButtons.h"
#include "dialogs/M_PrefsNumbers.h"
#include "dialogs/Wnd_Preferences.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "menus/MNU_LineEndingsMenu.h"
#include "menus/MainMenuBar.h"
#include "platform/DialogSeams.h"
#include "platform/Fonts.h"
#include "platform/MenuDispatch.h"
#include "platform/RegExOptions.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"
#include "widgets/Btn_Platform_Pushbutton.h"
#include "widgets/ColorPicker_HVN.h"
#include "widgets/DarkAppearanceScope.h"
#include "widgets/FontMenu_HVN.h"
#include "widgets/SmartColor_HVN.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace
{

// QtTest's QTRY macros would only return from the test; these fail it.
#define ASSERT_WAIT(condition) ASSERT_TRUE(QTest::qWaitFor([&] { return bool(condition); })) << #condition
// The non-fatal form is for lambdas that return a value, such as lookAway below: a fatal gtest
// assertion contains a plain return and would not compile there.
#define EXPECT_WAIT(condition) EXPECT_TRUE(QTest::qWaitFor([&] { return bool(condition); })) << #condition

// One character outside the BMP, which takes two UTF-16 units in a QString. Text positions behind
// it therefore shift by two, and number reading has to cope with a surrogate pair between or after
// digits.
const QString kSmiley = QString::fromUcs4(U"\U0001F600");
// What the number helpers are expected to give for values that do not fit a qint64, and for NaN.
// As it is negative, callers can treat an overflow like any other value below their range.
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// A settings object in a fresh configuration folder, saved once so its file exists, and a record
// of the keys its listeners hear about.
class PrefsTest : public ::testing::Test
{
protected:
    // The first save comes before the listener is registered, so the record of heard keys starts
    // without anything from the set-up itself.
    void SetUp() override
    {
        ensureMainMenuBar();
        prefs = std::make_unique<Pref_Pattwick>();
        prefs->SavePrefs();
        // Current is a plain pointer; the fixture stays the owner. A test that replaces prefs must
        // make the new object current before the old one is destroyed.
        Pref_Pattwick::SetCurrent(prefs.get());
        // The listener keeps the keys alone, in the order they arrive. Tests compare the whole
        // list, so an extra, repeated or reordered notification shows up as a difference.
        prefs->RegisterNotifier(
            Preferences::PrefNotifier(this, [this](Preferences &, const QString &key, const QString &,
                                                   const QString &) { heard << key; }));
    }
    // The responders go first because the one from answerQuestions captures this fixture, which is
    // about to be destroyed. The window goes next, while its settings object still exists, and the
    // application state is reset last.
    void TearDown() override
    {
        DialogSeams::SetMessageBoxResponder({});
        DialogSeams::SetColorDialogResponder({});
        window.reset();
        M_AppState::ResetForTests();
    }

    // A new window, shown and active as the application shows it.
    Wnd_Preferences &open()
    {
        // The new window is built before the assignment destroys the previous one. A reference
        // from an earlier open() dangles after the next call, which is why the loops below take a
        // new reference in each round.
        window = std::make_unique<Wnd_Preferences>();
        // Shown with show() instead of a blocking modal call, so control comes back to the test
        // while the window is open.
        window->show();
        // Keyboard focus needs an active window, so the key and focus tests depend on this wait.
        // It is not fatal, because the function has to return a reference.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *window;
    }
    // Reads the raw bytes, so that a test can show the file was left exactly as it was, rather
    // than rewritten with equal values.
    QByteArray settingsFile() const { return FileFixtures::readFile(prefs->PrefFile()); }
    // Goes through a real click on the button, so the window's whole OK path has run when this
    // returns, including any question answered by the responder.
    void clickOK() { QTest::mouseClick(window->ccDialogButtons->btnAccept(), Qt::LeftButton); }
    // Answers every question with the button of that caption and records what was asked.
    void answerQuestions(const QString &caption)
    {
        // The caption is captured by copy because the responder outlives this call; it stays
        // installed until another one replaces it or TearDown clears it.
        DialogSeams::SetMessageBoxResponder([this, caption](QMessageBox &box) -> QAbstractButton * {
            QStringList buttons;
            for (QAbstractButton *button : box.buttons())
                buttons << button->text();
            // The record has the form "text | first/second", with the buttons in the order the box
            // lists them. kQuestion is written in the same form, so one comparison covers both the
            // wording and the buttons on offer.
            questions << box.text() + QStringLiteral(" | ") + buttons.join(QLatin1Char('/'));
            for (QAbstractButton *button : box.buttons()) {
                // Compares the caption exactly, so a test has to name the button as it is
                // labelled, such as "Proceed" or "OK".
                if (button->text() == caption)
                    return button;
            }
            return nullptr;
        });
    }

    // Declared before prefs and window on purpose: members are built in this order and destroyed
    // in reverse, so the folder is set up before the settings object is made and outlives both of
    // them.
    FileFixtures::TempConfigHome home;
    std::unique_ptr<Pref_Pattwick> prefs;
    std::unique_ptr<Wnd_Preferences> window;
    // Keys in the order of their notifications. Setters called directly by a test land here too,
    // which is why several tests clear it before opening the window.
    QStringList heard;
    // Message boxes answered so far, in the form answerQuestions writes. It stays empty as long as
    // no responder has been installed.
    QStringList questions;
};

// The window coordinates of a control, wherever its page puts it.
QRect placeOf(const QWidget *control, const QWidget *window)
{
    // Maps the control's own origin through its parents to the window, so the result includes the
    // offset of the tab page. As with any QRect, right() and bottom() are one less than left plus
    // width and top plus height.
    return QRect(control->mapTo(window, QPoint()), control->size());
}

// The format of the character at a UTF-16 position of the document.
QTextCharFormat formatAt(QTextDocument *document, int position)
{
    QTextCursor cursor(document);
    // QTextCursor::charFormat describes the character before the cursor, hence the step of one: to
    // read position 18 the cursor is set to 19.
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

// The expected record of the recursion limit question, text and buttons together, as
// answerQuestions composes it.
const QString kQuestion =
    QStringLiteral("An excessively large recursion limit will demand a lot of memory and "
                   "may swamp your system. Are you sure you want to proceed? | Proceed/Cancel");

} // namespace

// ---- Number reading ------------------------------------------------------------------------------

TEST(M_PrefsNumbers, LimitsKeepOnlyTheirDigits)
{
    struct Case {
        QString text;
        qint64 expected;
    };
    // Everything but the digits is dropped before the number is read, so a sign or a decimal point
    // vanishes: "-5" gives 5 and "1.5" gives 15. Text without digits gives 0. The largest qint64
    // is still read exactly, and one more than that already gives kMin.
    const Case cases[] = {
        {"", 0},
        {"10000", 10000},
        {"250,000", 250000},
        {"150 000", 150000},
        {"-5", 5},
        {"1.5", 15},
        {"abc", 0},
        {"1" + kSmiley + "2", 12},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"9223372036854775808", kMin},
        {"99999999999999999999999999", kMin},
    };
    for (const Case &c : cases)
        EXPECT_EQ(M_PrefsNumbers::DigitsValue(c.text), c.expected) << c.text.toStdString();
}

TEST(M_PrefsNumbers, SizesTakeTheLeadingNumber)
{
    struct Case {
        QString text;
        qint64 expected;
    };
    // Here the text is read from the front as far as it forms a number, then cut towards zero:
    // "12.7" gives 12 and "-0.5" gives 0. A leading space, a sign and a complete exponent count,
    // so "1e3" is 1000, while the unfinished "1e" stops at 1. Values too large for a qint64 give
    // kMin, whichever their sign.
    const Case cases[] = {
        {"12.7", 12},    {"14pt", 14},         {"-3", -3},    {"abc", 0},
        {"", 0},         {" 16", 16},          {"1e3", 1000}, {"1e", 1},
        {"-0.5", 0},     {"12" + kSmiley, 12}, {"+7", 7},     {"99999999999999999999", kMin},
        {"1e400", kMin}, {"-1e400", kMin},
    };
    for (const Case &c : cases)
        EXPECT_EQ(M_PrefsNumbers::ToInteger(M_PrefsNumbers::LeadingNumber(c.text)), c.expected)
            << c.text.toStdString();
    // The fraction survives LeadingNumber and is lost in ToInteger. The live samples rely on the
    // difference: they can show a size of 20.5, while OK stores whole sizes.
    EXPECT_DOUBLE_EQ(M_PrefsNumbers::LeadingNumber("12.5"), 12.5);
    // NaN compares false with any bound, so a plain range check would let it through to an integer
    // conversion that C++ leaves undefined. The expected result is the same as for an overflow.
    EXPECT_EQ(M_PrefsNumbers::ToInteger(std::numeric_limits<double>::quiet_NaN()), kMin);
}

TEST(M_PrefsNumbers, GroupedWritesThousandsWithCommas)
{
    struct Case {
        qint64 number;
        QString expected;
    };
    // The groups are counted from the right and the sign stays outside them, so 999 has no comma
    // and -1234 becomes "-1,234". The last row is the smallest qint64, whose positive counterpart
    // does not fit the type, so the digits cannot be had by simply negating it.
    const Case cases[] = {
        {0, "0"},
        {12, "12"},
        {999, "999"},
        {10000, "10,000"},
        {1234567, "1,234,567"},
        {-1234, "-1,234"},
        {kMin, "-9,223,372,036,854,775,808"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(M_PrefsNumbers::Grouped(c.number), c.expected) << c.number;
}

// ---- Frame and layout ----------------------------------------------------------------------------

TEST_F(PrefsTest, FrameIsAFixedDialogWithoutTitleBarButtons)
{
    Wnd_Preferences &w = open();
    EXPECT_EQ(w.windowTitle(), "Preferences");
    EXPECT_EQ(w.size(), QSize(488, 569));
    // Equal minimum and maximum sizes are what make the window fixed; the size on its own would
    // still allow resizing.
    EXPECT_EQ(w.minimumSize(), QSize(488, 569));
    EXPECT_EQ(w.maximumSize(), QSize(488, 569));
    const Qt::WindowFlags flags = w.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.isModal());
    EXPECT_EQ(w.TabPanel1->currentIndex(), 0);
    EXPECT_EQ(w.TabPanel1->tabText(0), "General");
    EXPECT_EQ(w.TabPanel1->tabText(1), "Appearance");
    // Nothing is marked and the timer rests until a Defaults button is pressed.
    EXPECT_TRUE(w.zHighlighedControlList.isEmpty());
    EXPECT_FALSE(w.tmrUnhighlightControls->isActive());
}

TEST_F(PrefsTest, ControlsStandAtTheirWindowCoordinates)
{
    Wnd_Preferences &w = open();
    struct Place {
        QWidget *control;
        QRect rect;
        // Grown for its bold caption where the font needs it (MarkedCheckBoxesFitTheirBoldCaptions).
        bool fitted = false;
    };
    // Rows with a final true belong to check boxes that may be widened, so just their top and
    // height are compared; the others must match the whole rectangle. The coordinates are those of
    // the window, not of the tab page.
    const Place general[] = {
        {w.ccDialogButtons, {193, 517, 275, 32}},
        {w.TabPanel1, {20, 0, 448, 505}},
        {w.lblBacktrackingLimit, {305, 133, 163, 20}},
        {w.fldBacktrackingLimit, {305, 157, 80, 22}},
        {w.fldRecursionLimit, {305, 102, 80, 22}},
        {w.lblRecursionLimit, {305, 78, 126, 20}},
        {w.lblLabel[1], {40, 239, 170, 20}},
        {w.mnuLineEndType, {209, 240, 238, 20}},
        {w.cbRegExOption[0], {84, 78, 189, 20}, true},
        {w.cbRegExOption[3], {84, 138, 189, 20}, true},
        {w.cbRegExOption[6], {84, 198, 189, 20}, true},
        {w.Separator2, {40, 340, 407, 4}},
        {w.cbEnableHelpTags, {272, 356, 175, 20}, true},
        {w.cbCheckForReleaseVersionOnly, {40, 375, 220, 20}, true},
        {w.cbCheckForUpdateAtStartup, {40, 356, 220, 20}, true},
        {w.lblLabel[0], {40, 46, 436, 20}},
        {w.btnDefaultsGeneral, {40, 465, 80, 25}},
        {w.cbTemplatesAreClean, {272, 375, 175, 20}, true},
    };
    const Place appearance[] = {
        {w.lblTextFontSize, {367, 260, 35, 20}},
        {w.fldTextFontSize, {414, 258, 34, 22}},
        {w.lblTextFont, {40, 258, 80, 20}},
        {w.mnuTextFont, {132, 258, 205, 20}},
        {w.fldPatternFontSize, {414, 70, 34, 22}},
        {w.lblPatternFontSize, {367, 72, 35, 20}},
        {w.lblPatternFont, {40, 70, 80, 20}},
        {w.mnuPatternFont, {132, 70, 205, 20}},
        {w.btnDefaultsAppearance, {40, 465, 80, 25}},
        {w.fldPatternSample, {40, 102, 408, 100}},
        {w.Separator3, {40, 233, 407, 4}},
        // The match colour row is fitted to its bold captions (MarkedLabelsFitTheirBoldText).
        {w.fldTextSample, {40, 352, 407, 56}},
    };
    for (const Place &p : general) {
        const QRect place = placeOf(p.control, &w);
        if (p.fitted) {
            EXPECT_EQ(place.top(), p.rect.top()) << p.control->objectName().toStdString();
            EXPECT_EQ(place.height(), p.rect.height()) << p.control->objectName().toStdString();
        } else {
            EXPECT_EQ(place, p.rect) << p.control->objectName().toStdString();
        }
        EXPECT_TRUE(p.control->isVisible()) << p.control->objectName().toStdString();
    }
    w.TabPanel1->setCurrentIndex(1);
    // Visibility depends on the current page, so the second list is checked after the switch, and
    // the General button must be hidden by then.
    ASSERT_WAIT(w.fldPatternSample->isVisible());
    for (const Place &p : appearance)
        EXPECT_EQ(placeOf(p.control, &w), p.rect) << p.control->objectName().toStdString();
    EXPECT_FALSE(w.btnDefaultsGeneral->isVisible()) << "each Defaults button shows on its own page";
}

TEST_F(PrefsTest, TabOrderFollowsTheDesign)
{
    Wnd_Preferences &w = open();
    // The window moves the focus itself shortly after opening. Without this wait that late move
    // could land in the middle of the walk and make a correct tab order look wrong.
    ASSERT_WAIT(QApplication::focusWidget() == w.fldRecursionLimit);
    // Puts the focus on the starting control, then sends Tab to whichever control holds the focus
    // and compares the next holder. The starting control is not part of the list. After a wrong
    // step the walk continues from where the focus really went, so one misplaced control can
    // produce several failures.
    const auto walk = [&](QWidget *from, const QList<QWidget *> &order) {
        from->setFocus(Qt::TabFocusReason);
        ASSERT_WAIT(QApplication::focusWidget() == from);
        for (QWidget *next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
        }
    };
    QList<QWidget *> general = {w.fldRecursionLimit, w.mnuLineEndType};
    // The option boxes are visited from index 6 down to 0, the reverse of their order on the page.
    for (int i = 6; i >= 0; --i)
        general << w.cbRegExOption[i];
    general << w.cbEnableHelpTags << w.cbCheckForReleaseVersionOnly << w.cbCheckForUpdateAtStartup
            << w.btnDefaultsGeneral << w.cbTemplatesAreClean;
    walk(w.fldBacktrackingLimit, general);
    w.TabPanel1->setCurrentIndex(1);
    ASSERT_WAIT(w.fldTextFontSize->isVisible());
    walk(w.fldTextFontSize, {w.mnuTextFont, w.fldPatternFontSize, w.mnuPatternFont, w.btnDefaultsAppearance,
                             w.fldPatternSample});
}

// ---- Opening -------------------------------------------------------------------------------------

TEST_F(PrefsTest, FactorySettingsOpen)
{
    Wnd_Preferences &w = open();
    EXPECT_EQ(w.fldRecursionLimit->text(), "10000");
    EXPECT_EQ(w.fldBacktrackingLimit->text(), "0");
    // Position 1 is behind the single digit "0", so the caret starts at the end of the text.
    EXPECT_EQ(w.fldBacktrackingLimit->cursorPosition(), 1);
    EXPECT_EQ(w.mnuLineEndType->currentIndex(), 4);
    EXPECT_EQ(w.mnuLineEndType->currentText(), "Unix Default (linefeed)");
    // The expected states come from a fresh RegExOptions instead of literals, so the window has to
    // agree with the defaults of that class even if they change. The order of this array is the
    // Index order of the boxes.
    const RegExOptions fresh;
    const bool options[7] = {fresh.CaseSensitive,
                             fresh.DotMatchAll,
                             fresh.Greedy,
                             fresh.MatchEmpty,
                             fresh.StringBeginIsLineBegin,
                             fresh.StringEndIsLineEnd,
                             fresh.TreatTargetAsOneLine};
    const char *captions[7] = {"Case Sensitive",
                               "Dot Matches Newline",
                               "Greedy",
                               "Match Empty",
                               "String Begin Is Line Begin",
                               "String End Is Line End",
                               "Treat Target As One Line"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(w.cbRegExOption[i]->isChecked(), options[i]) << i;
        EXPECT_EQ(w.cbRegExOption[i]->text(), captions[i]);
        // The seven boxes share one object name and are told apart by their Index property, so a
        // lookup by name alone cannot find a particular one.
        EXPECT_EQ(w.cbRegExOption[i]->objectName(), "cbRegExOption");
        EXPECT_EQ(w.cbRegExOption[i]->property("Index").toInt(), i);
    }
    EXPECT_FALSE(w.cbCheckForUpdateAtStartup->isChecked());
    EXPECT_TRUE(w.cbCheckForReleaseVersionOnly->isChecked());
    EXPECT_TRUE(w.cbEnableHelpTags->isChecked());
    EXPECT_FALSE(w.cbTemplatesAreClean->isChecked());
    EXPECT_EQ(w.cbTemplatesAreClean->text(), "Templates Are \"Clean\"");
    EXPECT_EQ(w.fldPatternFontSize->text(), "12");
    EXPECT_EQ(w.fldTextFontSize->text(), "11");
    EXPECT_EQ(w.lblLabel[0]->text(), "Default RegEx Options:");
    EXPECT_EQ(w.lblLabel[1]->text(), "Default Line End Type:");
    // HelpTag gives the plain tag text, while toolTip() on the control holds the form prepared for
    // display; the next test compares the two.
    EXPECT_EQ(Wnd_Preferences::HelpTag(w.cbCheckForUpdateAtStartup),
              M_HelpTags::kPrefCheckForUpdateAtStartup());
    EXPECT_EQ(w.fldPatternSample->Text(), "Type a sample pattern here .*? ([01234]56789){3}");
    EXPECT_TRUE(w.fldPatternSample->IsPattern());
    EXPECT_EQ(w.cvsMatchTextColor1->Value(), QColor(0, 0, 255));
    EXPECT_EQ(w.cvsMatchTextColor2->Value(), QColor(128, 0, 255));
    EXPECT_EQ(w.btnDefaultsGeneral->height(), 25);
    EXPECT_EQ(w.ccDialogButtons->btnAccept()->text(), "OK");
    EXPECT_EQ(w.ccDialogButtons->btnCancel()->text(), "Cancel");
    // Shortly after opening, typing replaces the recursion limit.
    ASSERT_WAIT(QApplication::focusWidget() == w.fldRecursionLimit);
    EXPECT_EQ(w.fldRecursionLimit->selectedText(), "10000");
    EXPECT_TRUE(heard.isEmpty()) << "opening stores nothing";
}

TEST_F(PrefsTest, FieldTooltipsNameTheFactoryDefaultsAndShowTheirLineBreaks)
{
    // Both settings are moved away from their defaults first. The tags must still say 10,000 and
    // 12, while the fields show 500 and 16, which tells factory values apart from current ones.
    prefs->SetRecursionLimit(500);
    prefs->SetPatternFontSize(16);
    Wnd_Preferences &w = open();
    struct Case {
        QWidget *control;
        QString ending;
    };
    // The endings cover the two kinds of line break found in the tags, "\n\n" and "\r\r"; both
    // have to come out as "<br><br>" in the tooltip. The backtracking row guards the case where a
    // default of zero could be taken for no value.
    const Case cases[] = {
        {w.fldRecursionLimit, "2,000 recursions.\n\nThe default is 10,000."},
        // Zero is written as the digit.
        {w.fldBacktrackingLimit, "your patterns.\r\rThe default value of 0 will use the PCRE default."},
        {w.fldPatternFontSize, "System size.\n\nThe default is 12."},
        {w.fldTextFontSize, "System size.\n\nThe default is 11."},
    };
    for (const Case &c : cases) {
        const QString tag = Wnd_Preferences::HelpTag(c.control);
        EXPECT_TRUE(tag.endsWith(c.ending)) << tag.toStdString();
        // The tags carry a placeholder beginning with "#Default", which must be replaced by the
        // number before the text is shown.
        EXPECT_FALSE(tag.contains("#Default")) << tag.toStdString();
        EXPECT_EQ(c.control->toolTip(), M_HelpTags::toolTip(tag));
        EXPECT_TRUE(c.control->toolTip().contains("<br><br>The default")) << "the breaks show";
    }
    EXPECT_EQ(w.fldRecursionLimit->text(), "500");
    EXPECT_EQ(w.fldPatternFontSize->text(), "16");
    EXPECT_DOUBLE_EQ(w.fldPatternSample->font().pointSizeF(), 16);
}

TEST_F(PrefsTest, SizeLabelsHaveNoHelpTag)
{
    // The size labels open without a handler of their own: they keep no tooltip.
    Wnd_Preferences &w = open();
    for (QLabel *label : {w.lblPatternFontSize, w.lblTextFontSize}) {
        EXPECT_EQ(label->text(), "Size:");
        EXPECT_TRUE(label->toolTip().isEmpty());
        EXPECT_TRUE(Wnd_Preferences::HelpTag(label).isEmpty());
    }
}

TEST_F(PrefsTest, HelpTagsShowEvenWhereTheSettingHidesThem)
{
    prefs->Set("DisableHelpTags", "True");
    // Set() notifies the listener, so the record is emptied here; what is heard later can come
    // from the window alone.
    heard.clear();
    Wnd_Preferences &w = open();
    // The setting is stored as a negative and the box shows the opposite: "DisableHelpTags" set to
    // True leaves "Enable" unchecked. Pressing OK with the box untouched has to turn it back into
    // the same stored value, which is why nothing is heard.
    EXPECT_FALSE(w.cbEnableHelpTags->isChecked());
    EXPECT_TRUE(w.testAttribute(Qt::WA_AlwaysShowToolTips));
    for (QWidget *control :
         {static_cast<QWidget *>(w.cbEnableHelpTags), static_cast<QWidget *>(w.mnuLineEndType),
          static_cast<QWidget *>(w.btnDefaultsGeneral)})
        EXPECT_FALSE(control->toolTip().isEmpty()) << control->objectName().toStdString();
    clickOK();
    EXPECT_TRUE(prefs->DisableHelpTags());
    EXPECT_TRUE(heard.isEmpty());
}

TEST_F(PrefsTest, LineEndTypeRowsNameTheWindowsLineEnd)
{
    Wnd_Preferences &w = open();
    // The row number is the stored line end type, so the order is part of the settings format:
    // moving a row would change the meaning of settings already saved.
    const QStringList rows = {"Any Line Ending", "Default For Current Platform (linefeed)",
                              "Mac Default (return)", "Windows Default (cr+lf)", "Unix Default (linefeed)"};
    ASSERT_EQ(w.mnuLineEndType->count(), rows.size());
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(w.mnuLineEndType->itemText(i), rows[i]);
    EXPECT_EQ(Wnd_Preferences::LineEndTypeCaptions(), rows);
}

// The popup shows a stored type as the document windows read it (outside 0 to 4: Any Line
// Ending), and an untouched popup leaves the stored text as it is.
TEST_F(PrefsTest, LineEndTypeOpensAsTheWindowsReadItAndAnUntouchedOKKeepsIt)
{
    struct Case {
        QString stored;
        int shown;
        int chosen; // -1: left alone
        QString saved;
    };
    // Fractions are cut for display, so "3.9" shows row 3, and values outside 0 to 4 or without a
    // number show row 0. Leaving the popup alone keeps even "3.9", "7" or "x" as stored. A choice
    // replaces them: with "7" stored, row 0 is shown, and picking row 4 saves "4".
    const Case cases[] = {
        {"2", 2, -1, "2"},   {"3.9", 3, -1, "3.9"}, {"0", 0, -1, "0"}, {"4", 4, -1, "4"}, {"7", 0, -1, "7"},
        {"-1", 0, -1, "-1"}, {"x", 0, -1, "x"},     {"7", 0, 4, "4"},  {"-1", 0, 2, "2"}, {"4", 4, 0, "0"},
    };
    for (const Case &c : cases) {
        const std::string name = c.stored.toStdString() + " " + std::to_string(c.chosen);
        prefs->Set("DefaultRegExOptionLineEndType", c.stored);
        heard.clear();
        Wnd_Preferences &w = open();
        EXPECT_EQ(w.mnuLineEndType->currentIndex(), c.shown) << name;
        EXPECT_EQ(w.mnuLineEndType->currentIndex(),
                  MNU_LineEndingsMenu::ValidLineEndType(prefs->DefaultRegExOptionLineEndType()))
            << name << ": as the document windows read it";
        if (c.chosen >= 0)
            w.mnuLineEndType->setCurrentIndex(c.chosen);
        clickOK();
        EXPECT_EQ(prefs->Get("DefaultRegExOptionLineEndType"), c.saved) << name;
        // A choice that changes the stored value is announced exactly once, and an untouched popup
        // is silent even where its row differs from the stored text, as with "7" shown as row 0.
        EXPECT_EQ(heard, c.chosen >= 0 ? QStringList{"DefaultRegExOptionLineEndType"} : QStringList{})
            << name;
    }
}

TEST_F(PrefsTest, FontsNotInstalledSelectNothingAndStoreTheDefaultName)
{
    // An installed family, stored in other letters: the menu finds it all the same, and OK sets
    // the menu's name, which the store takes for the same text and leaves as stored.
    const QString installed = Fonts::InstalledFamilies().value(0);
    ASSERT_FALSE(installed.isEmpty());
    // Picks a spelling that differs from the installed name in case alone. If the name is already
    // in capitals, upper case would change nothing, so lower case is used instead.
    const QString stored = installed.toUpper() == installed ? installed.toLower() : installed.toUpper();
    ASSERT_EQ(stored.compare(installed, Qt::CaseInsensitive), 0);
    prefs->SetTextFont(stored);
    prefs->Set("PatternFont", "No Such Font " + kSmiley);
    Wnd_Preferences &w = open();
    EXPECT_EQ(w.mnuTextFont->Value(), installed);
    EXPECT_EQ(w.fldTextSample->font().family(), installed);
    const bool defaultInstalled = FontMenu_HVN::FontAvailable(Pref_Pattwick::kDefaultFontName());
    // The stored pattern font does not exist, so the outcome depends on the machine: the menu
    // selects the default font if that is installed, and otherwise has no selection at all. The
    // test accepts the result that fits the fonts present.
    EXPECT_EQ(w.mnuPatternFont->currentIndex() >= 0, defaultInstalled)
        << "the menu selects nothing on its own";
    if (!defaultInstalled) {
        EXPECT_EQ(w.fldPatternSample->font().family(),
                  QFontDatabase::systemFont(QFontDatabase::FixedFont).family())
            << "the sample shows what the windows will";
    }
    clickOK();
    // After OK the unknown family is replaced by the default name, even on a machine where that
    // font is not installed. The text font below keeps its stored spelling.
    EXPECT_EQ(prefs->Get("PatternFont"), Pref_Pattwick::kDefaultFontName());
    EXPECT_EQ(prefs->Get("TextFont"), stored);
}

// ---- OK and Cancel -------------------------------------------------------------------------------

TEST_F(PrefsTest, LargeRecursionLimitsAskFirst)
{
    struct Case {
        QString typed;
        bool asked;
        qint64 stored;
    };
    // The question comes above 200000, not at it: 200000 passes silently and 200001 asks. The
    // digits are what counts, so "250,000" asks and "150 000" does not. Empty text and "0" read
    // back as the default 10000, and so does a number too long for a qint64, which turns into a
    // negative value and therefore stays below the threshold.
    const Case cases[] = {
        {"200000", false, 200000},
        {"200001", true, 200001},
        {"250,000", true, 250000},
        {"150 000", false, 150000},
        {"", false, 10000},
        {"0", false, 10000},
        {"99999999999999999999", false, 10000},
    };
    // One responder serves all rows, since it stays installed when a new window is opened; just
    // the list of questions is emptied for each row.
    answerQuestions("Proceed");
    for (const Case &c : cases) {
        questions.clear();
        Wnd_Preferences &w = open();
        w.fldRecursionLimit->setText(c.typed);
        clickOK();
        EXPECT_EQ(questions, c.asked ? QStringList{kQuestion} : QStringList{}) << c.typed.toStdString();
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(prefs->RecursionLimit(), c.stored) << c.typed.toStdString();
    }
}

TEST_F(PrefsTest, CancelInTheQuestionKeepsTheWindowAndTheSettings)
{
    answerQuestions("Cancel");
    const QByteArray before = settingsFile();
    Wnd_Preferences &w = open();
    w.fldRecursionLimit->setText("300000");
    // A second, unrelated change shows that refusing the limit holds back the whole set of
    // settings and not merely the limit.
    w.cbTemplatesAreClean->setChecked(true);
    // The second click checks that a refusal is not remembered: the same limit leads to the same
    // question again.
    clickOK();
    clickOK();
    EXPECT_EQ(questions, (QStringList{kQuestion, kQuestion})) << "asked again while the limit stays";
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.fldRecursionLimit->text(), "300000");
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_EQ(settingsFile(), before);
}

TEST_F(PrefsTest, OKReadsEachFieldItsOwnWay)
{
    struct Case {
        QString backtracking;
        QString patternSize;
        qint64 storedBacktracking;
        qint64 storedPatternSize;
    };
    // The two fields read the same kind of text differently. The backtracking limit collects
    // digits, so "1.5" becomes 15 and "-5" becomes 5; the size takes the leading number, so "12.7"
    // becomes 12 and "14pt" becomes 14. Results below zero, including the negative value an
    // overflow produces, read back as 0 in both.
    const Case cases[] = {
        {"", "12.7", 0, 12},
        {"-5", "14pt", 5, 14},
        {"1.5", "-3", 15, 0},
        {"abc", "abc", 0, 0},
        {"1" + kSmiley + "0", "", 10, 0},
        {"99999999999999999999", "99999999999999999999", 0, 0},
    };
    for (const Case &c : cases) {
        Wnd_Preferences &w = open();
        w.fldBacktrackingLimit->setText(c.backtracking);
        w.fldPatternFontSize->setText(c.patternSize);
        clickOK();
        EXPECT_EQ(prefs->BacktrackingLimit(), c.storedBacktracking) << c.backtracking.toStdString();
        EXPECT_EQ(prefs->PatternFontSize(), c.storedPatternSize) << c.patternSize.toStdString();
    }
}

TEST_F(PrefsTest, OKStoresInTheFixedOrderAndSaves)
{
    Wnd_Preferences &w = open();
    // The controls are changed in an order unlike the one expected below, so the test shows that
    // the storing order belongs to the window and does not follow the user's steps.
    QTest::mouseClick(w.cbCheckForReleaseVersionOnly, Qt::LeftButton);
    w.cvsMatchTextColor2->SetValue(QColor(1, 2, 3));
    w.fldTextFontSize->setText("9");
    w.fldRecursionLimit->setText("20000");
    w.cbEnableHelpTags->setChecked(false);
    w.mnuLineEndType->setCurrentIndex(0);
    w.cbRegExOption[0]->setChecked(true);
    // With the file gone beforehand, its existence after OK proves that a save took place.
    QFile::remove(prefs->PrefFile());
    clickOK();
    // The order is options, line end type, update and help tag boxes, limits, sizes, then colours.
    // Listeners hear just the settings whose values differ from what was stored. Help tags were
    // switched off in the window, which arrives here as "DisableHelpTags".
    EXPECT_EQ(heard, (QStringList{"DefaultRegExOptionCaseSensitive", "DefaultRegExOptionLineEndType",
                                  "CheckForReleaseVersionOnly", "DisableHelpTags", "RecursionLimit",
                                  "TextFontSize", "MatchTextHighlightColor2"}));
    EXPECT_TRUE(QFile::exists(prefs->PrefFile()));
    EXPECT_TRUE(prefs->DisableHelpTags());
    EXPECT_EQ(prefs->MatchTextHighlightColor2(), QColor(1, 2, 3));
    EXPECT_EQ(prefs->TextFontSize(), 9);
}

TEST_F(PrefsTest, OKWithoutChangesNotifiesNothingButRewritesTheFile)
{
    open();
    // Removing the file separates two things that are easy to confuse: no setting has changed, so
    // no listener is called, yet OK writes the file all the same.
    QFile::remove(prefs->PrefFile());
    clickOK();
    EXPECT_TRUE(heard.isEmpty()) << heard.join(",").toStdString();
    EXPECT_TRUE(QFile::exists(prefs->PrefFile()));
}

TEST_F(PrefsTest, AFailedSaveIsShownAndKeepsTheWindowOpen)
{
    // The path is copied here because prefs is replaced and given another path during the loop,
    // while the clean-up and the last check need the original place.
    const QString settingsFile = prefs->PrefFile();
    const QString folder = QFileInfo(settingsFile).absolutePath();
    // The second case leaves a folder where the settings file belongs. The guard removes it even
    // if a fatal assertion ends the test early.
    const auto cleanUp = qScopeGuard([&] { QDir(settingsFile).removeRecursively(); });
    struct Case {
        const char *label;
        // Something in the settings' way, before the settings object is made or after.
        std::function<void()> beforeStart, afterStart;
        // The system's own text for the error, taken from strerror so that the comparison does not
        // depend on the platform's wording.
        QString reason;
    };
    const Case cases[] = {
        // A folder where a file stands cannot be made.
        {"a file where the folder should be",
         {},
         [&] {
             const QString blocker = folder + "/blocker" + kSmiley;
             FileFixtures::writeFile(blocker, "a file");
             // The new path leads through an ordinary file, so creating the folder fails with
             // ENOTDIR when OK tries to save.
             prefs->SetPrefFile(blocker + "/Pattwick Preferences");
         },
         QString::fromLocal8Bit(std::strerror(ENOTDIR))},
        // The settings file could not be read at start-up (its warning said so): OK used to close
        // the window as if it had saved.
        {"a folder in the settings file's place",
         [&] {
             QFile::remove(settingsFile);
             QDir().mkpath(settingsFile);
         },
         {},
         QString::fromLocal8Bit(std::strerror(EISDIR))},
    };
    for (const Case &c : cases) {
        questions.clear();
        // Installed before the settings object is made, because a failed load shows a warning of
        // its own, which also needs an answer.
        answerQuestions("OK");
        if (c.beforeStart) {
            // The obstacle has to be in place before the object is constructed, since loading
            // happens there. A fresh object is therefore needed, unlike in the first case, where
            // the path is changed on the existing one.
            c.beforeStart();
            auto started = std::make_unique<Pref_Pattwick>();
            Pref_Pattwick::SetCurrent(started.get());
            // The new object was made current one line earlier, so the old one can be destroyed by
            // this assignment without leaving the current pointer dangling.
            prefs = std::move(started);
            ASSERT_TRUE(prefs->LoadFailed()) << c.label;
            // Drops the warning from the failed load, so that exactly one message, the one from
            // OK, can be expected below.
            questions.clear();
        }
        if (c.afterStart)
            c.afterStart();
        // Read after afterStart, which may have changed the path; the message must name the place
        // in use at the moment of saving.
        const QString place = prefs->PrefFile();
        Wnd_Preferences &w = open();
        w.fldRecursionLimit->setText("12345");
        clickOK();
        ASSERT_EQ(questions.size(), 1) << c.label;
        EXPECT_TRUE(questions[0].startsWith("The preferences could not be saved.\n\n"))
            << questions[0].toStdString();
        // The folder that could not be made, or the file that could not be read.
        EXPECT_TRUE(questions[0].contains(QDir::toNativeSeparators(QFileInfo(place).absolutePath())))
            << questions[0].toStdString();
        EXPECT_TRUE(questions[0].contains(c.reason)) << questions[0].toStdString();
        EXPECT_TRUE(w.isVisible()) << c.label;
        EXPECT_EQ(prefs->RecursionLimit(), 12345)
            << c.label << ": the value waits in the settings for the next save";
        // Staying marked as changed is what lets a later save try again with the value that is
        // already in the settings.
        EXPECT_TRUE(prefs->Changed()) << c.label;
        w.close();
    }
    // A save that cannot read what stands in its place must not remove or replace it.
    EXPECT_TRUE(QFileInfo(settingsFile).isDir()) << "the folder is left as it is";
}

TEST_F(PrefsTest, CancelEscapeAndClosingStoreNothing)
{
    const QByteArray before = settingsFile();
    // The three ways are the Cancel button, the Escape key and closing the window, in that order.
    for (int way = 0; way < 3; ++way) {
        Wnd_Preferences &w = open();
        // This limit would raise the question if OK ran, so the empty list of questions at the end
        // also shows that none of the three ways goes through the OK checks.
        w.fldRecursionLimit->setText("300000");
        QTest::mouseClick(w.cbRegExOption[2], Qt::LeftButton);
        w.cvsMatchTextColor1->SetValue(QColor(255, 0, 0));
        if (way == 0)
            QTest::mouseClick(w.ccDialogButtons->btnCancel(), Qt::LeftButton);
        else if (way == 1)
            QTest::keyClick(w.fldRecursionLimit, Qt::Key_Escape);
        else
            w.close();
        EXPECT_FALSE(w.isVisible()) << way;
        EXPECT_EQ(w.result(), QDialog::Rejected) << way;
    }
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_EQ(settingsFile(), before);
}

// The sample is a pattern field, which types special keys as escapes; in the dialog Escape is
// still Cancel.
TEST_F(PrefsTest, EscapeInThePatternSampleCancels)
{
    Wnd_Preferences &w = open();
    ASSERT_WAIT(QApplication::focusWidget() == w.fldRecursionLimit); // the first focus is done
    w.TabPanel1->setCurrentIndex(1);
    ASSERT_WAIT(w.fldPatternSample->isVisible());
    ASSERT_TRUE(w.fldPatternSample->IsPattern());
    w.fldPatternSample->setFocus();
    ASSERT_WAIT(QApplication::focusWidget() == w.fldPatternSample);
    w.fldPatternSample->selectAll();
    QTest::keyClicks(w.fldPatternSample, "a+");
    // With Control held, Return reaches the pattern field and is typed as the two characters "\r".
    // Without a modifier it would press OK, as a later test shows.
    QTest::keyClick(w.fldPatternSample, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(w.fldPatternSample->Text(), "a+\\r") << "special keys are typed as escapes";
    // An edit that OK would store: if Escape were taken for OK, the listener would hear it.
    w.fldRecursionLimit->setText("12345");
    QTest::keyClick(w.fldPatternSample, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(w.fldPatternSample->Text(), "a+\\r");
    EXPECT_TRUE(heard.isEmpty());
}

TEST_F(PrefsTest, ReturnIsOK)
{
    Wnd_Preferences &w = open();
    ASSERT_WAIT(QApplication::focusWidget() == w.fldRecursionLimit);
    // The first focus has selected "10000", so typing replaces it instead of adding to it. The
    // wait above is needed for that selection to be there.
    QTest::keyClicks(w.fldRecursionLimit, "1234");
    // Inserted directly, as it has no key of its own. The limit keeps its digits alone, so 1234 is
    // stored in spite of it.
    w.fldRecursionLimit->insert(kSmiley);
    QTest::keyClick(w.fldRecursionLimit, Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(prefs->RecursionLimit(), 1234);
}

// The pattern sample is single-line: Return and keypad Enter are OK there too, and type nothing.
TEST_F(PrefsTest, ReturnInThePatternSampleIsOK)
{
    // The two keys are separate codes in Qt, and keypad Enter carries a modifier as well, so a
    // check for an unmodified Return would miss it.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Return, Qt::NoModifier},
                                                              {Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto &[key, modifiers] : keys) {
        Wnd_Preferences &w = open();
        ASSERT_WAIT(QApplication::focusWidget() == w.fldRecursionLimit);
        w.TabPanel1->setCurrentIndex(1);
        ASSERT_WAIT(w.fldPatternSample->isVisible());
        w.fldPatternSample->setFocus();
        ASSERT_WAIT(QApplication::focusWidget() == w.fldPatternSample);
        // The text is taken before typing, so the comparison after OK shows that the key closed
        // the window and left no line break or escape in the field.
        const QString sample = w.fldPatternSample->Text();
        QTest::keyClick(w.fldPatternSample, Qt::Key_End, Qt::ControlModifier);
        typeText(w.fldPatternSample, kSmiley);
        w.fldRecursionLimit->setText("4321");
        QTest::keyClick(w.fldPatternSample, key, modifiers);
        EXPECT_FALSE(w.isVisible()) << key;
        EXPECT_EQ(w.result(), QDialog::Accepted) << key;
        EXPECT_EQ(w.fldPatternSample->Text(), sample + kSmiley) << key;
        EXPECT_EQ(prefs->RecursionLimit(), 4321) << key;
    }
}

// ---- Defaults ------------------------------------------------------------------------------------

TEST_F(PrefsTest, GeneralDefaultsResetAndMarkWhatChangedForThreeSeconds)
{
    Wnd_Preferences &w = open();
    QTest::mouseClick(w.cbCheckForReleaseVersionOnly, Qt::LeftButton);
    w.cbRegExOption[0]->setChecked(!RegExOptions().CaseSensitive);
    w.mnuLineEndType->setCurrentIndex(1);
    w.fldRecursionLimit->setText("500");
    // This is already the default, so its label has to stay plain while the label of the changed
    // recursion limit turns bold.
    w.fldBacktrackingLimit->setText("0");
    QTest::mouseClick(w.btnDefaultsGeneral, Qt::LeftButton);

    EXPECT_TRUE(w.cbCheckForReleaseVersionOnly->isChecked());
    EXPECT_EQ(w.cbRegExOption[0]->isChecked(), RegExOptions().CaseSensitive);
    EXPECT_EQ(w.mnuLineEndType->currentIndex(), 4);
    EXPECT_EQ(w.fldRecursionLimit->text(), "10000");
    // The list follows the order in which the settings are reset, not the order of the changes
    // above. For a limit the label is marked, not the field beside it.
    const QList<QWidget *> marked = {w.cbRegExOption[0], w.mnuLineEndType, w.cbCheckForReleaseVersionOnly,
                                     w.lblRecursionLimit};
    ASSERT_EQ(w.zHighlighedControlList.size(), marked.size());
    for (int i = 0; i < marked.size(); ++i) {
        EXPECT_EQ(w.zHighlighedControlList[i], marked[i]) << i;
        EXPECT_TRUE(marked[i]->font().bold()) << marked[i]->objectName().toStdString();
    }
    for (QWidget *plain :
         {static_cast<QWidget *>(w.fldRecursionLimit), static_cast<QWidget *>(w.lblBacktrackingLimit),
          static_cast<QWidget *>(w.cbRegExOption[1]), static_cast<QWidget *>(w.cbEnableHelpTags)})
        EXPECT_FALSE(plain->font().bold()) << plain->objectName().toStdString();
    EXPECT_TRUE(w.tmrUnhighlightControls->isActive());
    EXPECT_TRUE(w.tmrUnhighlightControls->isSingleShot());
    EXPECT_EQ(w.tmrUnhighlightControls->interval(), 3000);

    // Calls the timer's action directly instead of waiting three seconds. It empties the list and
    // takes the bold back from what was on it.
    w.tmrUnhighlightControls_Action();
    EXPECT_TRUE(w.zHighlighedControlList.isEmpty());
    for (QWidget *control : marked)
        EXPECT_FALSE(control->font().bold()) << control->objectName().toStdString();
    EXPECT_TRUE(heard.isEmpty()) << "Defaults stores nothing";
}

TEST_F(PrefsTest, DefaultsCompareOnlyTheDigitsOfALimit)
{
    struct Case {
        QString recursion;
        QString after;
        bool marked;
    };
    // The digits are compared as text, not as a number. "10,000" and "-10000" both reduce to
    // "10000", so they count as the default and are left as typed, while "010000" has an extra
    // digit and is reset and marked.
    const Case cases[] = {{"10,000", "10,000", false},
                          {"10000", "10000", false},
                          {"010000", "10000", true},
                          {"", "10000", true},
                          {"-10000", "-10000", false}};
    for (const Case &c : cases) {
        Wnd_Preferences &w = open();
        w.fldRecursionLimit->setText(c.recursion);
        QTest::mouseClick(w.btnDefaultsGeneral, Qt::LeftButton);
        EXPECT_EQ(w.fldRecursionLimit->text(), c.after) << c.recursion.toStdString();
        EXPECT_EQ(w.lblRecursionLimit->font().bold(), c.marked) << c.recursion.toStdString();
        EXPECT_TRUE(w.tmrUnhighlightControls->isActive()) << "armed also when nothing changed";
    }
}

TEST_F(PrefsTest, AppearanceDefaultsResetFontsSizesAndColours)
{
    const QString other = Fonts::InstalledFamilies().value(0);
    Wnd_Preferences &w = open();
    w.TabPanel1->setCurrentIndex(1);
    w.mnuPatternFont->SetValue(other);
    w.fldPatternFontSize->setText("16");
    w.cvsMatchTextColor1->SetValue(QColor(255, 0, 0));
    w.cbTemplatesAreClean->setChecked(true);
    QTest::mouseClick(w.btnDefaultsAppearance, Qt::LeftButton);

    // findText gives -1 where the default font is not installed, which is also the index of a menu
    // without a selection, so the comparison holds on either kind of machine. MatchFixedString
    // ignores case.
    const int lucida = w.mnuPatternFont->findText(Pref_Pattwick::kDefaultFontName(), Qt::MatchFixedString);
    EXPECT_EQ(w.mnuPatternFont->currentIndex(), lucida);
    EXPECT_TRUE(w.mnuPatternFont->font().bold());
    EXPECT_EQ(w.fldPatternFontSize->text(), "12");
    // Resetting the field has to reach the sample too, not just the number shown in it.
    EXPECT_DOUBLE_EQ(w.fldPatternSample->font().pointSizeF(), 12);
    EXPECT_TRUE(w.lblPatternFontSize->font().bold());
    EXPECT_FALSE(w.fldPatternFontSize->font().bold());
    EXPECT_EQ(w.cvsMatchTextColor1->Value(), QColor(0, 0, 255));
    EXPECT_TRUE(w.lblMatchColor1->font().bold());
    EXPECT_FALSE(w.lblMatchColor2->font().bold());
    EXPECT_FALSE(w.lblTextFontSize->font().bold());
    // Position 18 is the first letter of "Match1", so this shows that the sample has been
    // recoloured along with the picker.
    EXPECT_EQ(formatAt(w.fldTextSample->document(), 18).foreground().color(), QColor(0, 0, 255));
    EXPECT_TRUE(w.cbTemplatesAreClean->isChecked()) << "the other page is left alone";
    // The font menu, the size label and the first colour label. The second colour and the text
    // font size were at their defaults and must not be listed.
    EXPECT_EQ(w.zHighlighedControlList.size(), 3);
}

// While marked, a label shows its whole bold text and stays clear of the control beside it.
TEST_F(PrefsTest, MarkedLabelsFitTheirBoldText)
{
    // The six values all differ from the factory ones, so both Defaults buttons together mark each
    // label tested below.
    prefs->SetRecursionLimit(500);
    prefs->SetBacktrackingLimit(5);
    prefs->SetPatternFontSize(20);
    prefs->SetTextFontSize(20);
    prefs->SetMatchTextHighlightColor1(QColor(1, 1, 1));
    prefs->SetMatchTextHighlightColor2(QColor(2, 2, 2));
    Wnd_Preferences &w = open();
    QTest::mouseClick(w.btnDefaultsGeneral, Qt::LeftButton);
    w.TabPanel1->setCurrentIndex(1);
    ASSERT_WAIT(w.btnDefaultsAppearance->isVisible());
    QTest::mouseClick(w.btnDefaultsAppearance, Qt::LeftButton);

    // Each label is paired with what limits it on the right. The two limit labels have no control
    // beside them, so the edge of the tab panel takes that part.
    const std::pair<QLabel *, QWidget *> rows[] = {
        {w.lblRecursionLimit, w.TabPanel1},           {w.lblBacktrackingLimit, w.TabPanel1},
        {w.lblPatternFontSize, w.fldPatternFontSize}, {w.lblTextFontSize, w.fldTextFontSize},
        {w.lblMatchColor1, w.cvsMatchTextColor1},     {w.lblMatchColor2, w.cvsMatchTextColor2},
    };
    for (const auto &[label, beside] : rows) {
        const std::string name = label->objectName().toStdString();
        ASSERT_TRUE(label->font().bold()) << name;
        // The size hint is computed from the current font, which is bold at this point, so it is
        // the width the marked text needs.
        EXPECT_GE(label->width(), label->sizeHint().width()) << name;
        const QRect place = placeOf(label, &w);
        if (beside == w.TabPanel1)
            EXPECT_LE(place.right(), placeOf(w.TabPanel1, &w).right()) << name;
        else
            EXPECT_LT(place.right(), placeOf(beside, &w).left()) << name;
    }
    // The match colour row as designed, apart from where the captions end and the pickers begin.
    EXPECT_EQ(placeOf(w.lblMatchColor1, &w).topLeft(), QPoint(40, 305));
    EXPECT_EQ(placeOf(w.lblMatchColor2, &w).topLeft(), QPoint(258, 305));
    // bottomRight() names the last pixel inside the rectangle; growing it by one gives the outer
    // edge used in the design. A picker whose last column is 230 thus ends at 231.
    EXPECT_EQ(placeOf(w.cvsMatchTextColor1, &w).adjusted(0, 0, 1, 1).bottomRight(), QPoint(231, 329));
    EXPECT_EQ(placeOf(w.cvsMatchTextColor2, &w).adjusted(0, 0, 1, 1).bottomRight(), QPoint(448, 329));
    EXPECT_EQ(placeOf(w.cvsMatchTextColor1, &w).top(), 305);
    EXPECT_EQ(placeOf(w.cvsMatchTextColor2, &w).top(), 305);
}

// A marked check box shows its whole bold caption ("String Begin Is Line Begin" lost its last
// letters) and stays clear of every other control of its page.
TEST_F(PrefsTest, MarkedCheckBoxesFitTheirBoldCaptions)
{
    Wnd_Preferences &w = open();
    QList<QCheckBox *> boxes(std::begin(w.cbRegExOption), std::end(w.cbRegExOption));
    boxes << w.cbEnableHelpTags << w.cbCheckForReleaseVersionOnly << w.cbCheckForUpdateAtStartup
          << w.cbTemplatesAreClean;
    // The window opens on the factory values: every box differs from them after a click.
    for (QCheckBox *box : boxes)
        box->click();
    QTest::mouseClick(w.btnDefaultsGeneral, Qt::LeftButton);

    const QRect page = placeOf(w.TabPanel1->currentWidget(), &w);
    for (QCheckBox *box : boxes) {
        const std::string name = box->text().toStdString();
        ASSERT_TRUE(box->font().bold()) << name;
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        // Asks the style for the room left to the caption once the indicator and its spacing are
        // taken off. Comparing the full width of the box would miss a caption that is cut by the
        // indicator's share.
        const QRect caption = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        EXPECT_GE(caption.width(), box->fontMetrics().horizontalAdvance(box->text())) << name;
        const QRect place = placeOf(box, &w);
        EXPECT_LE(place.right(), page.right()) << name;
        // The rows of the design touch each other: what stands beside a box is on its middle line.
        for (QWidget *other : box->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // A neighbour counts when it begins further right and crosses the middle line of the
            // box. Testing for any overlap in height would be too strict for rows placed so
            // closely.
            const QRect there = placeOf(other, &w);
            if (other != box && other->isVisible() && there.left() > place.left() &&
                there.top() <= place.center().y() && there.bottom() >= place.center().y()) {
                EXPECT_LT(place.right(), there.left())
                    << name << " reaches into " << other->objectName().toStdString();
            }
        }
    }
}

TEST_F(PrefsTest, DefaultsThenCancelChangesNothing)
{
    prefs->SetRecursionLimit(777);
    prefs->SetTextFontSize(20);
    prefs->SetMatchTextHighlightColor2(QColor(9, 9, 9));
    prefs->SetCheckForUpdateOnStartup(true);
    // Saved first, so that the bytes taken below already hold these values and can be compared
    // after Cancel.
    prefs->SavePrefs();
    heard.clear();
    const QByteArray before = settingsFile();
    Wnd_Preferences &w = open();
    QTest::mouseClick(w.btnDefaultsGeneral, Qt::LeftButton);
    w.TabPanel1->setCurrentIndex(1);
    QTest::mouseClick(w.btnDefaultsAppearance, Qt::LeftButton);
    // The controls did take the defaults, so the unchanged settings at the end are owed to Cancel
    // and not to a button that did nothing.
    EXPECT_EQ(w.fldRecursionLimit->text(), "10000");
    EXPECT_EQ(w.fldTextFontSize->text(), "11");
    QTest::mouseClick(w.ccDialogButtons->btnCancel(), Qt::LeftButton);
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_EQ(settingsFile(), before);
    EXPECT_EQ(prefs->RecursionLimit(), 777);
    EXPECT_EQ(prefs->MatchTextHighlightColor2(), QColor(9, 9, 9));
}

// ---- Live samples --------------------------------------------------------------------------------

TEST_F(PrefsTest, TextSampleShowsBothMatchesColouredAndUnderlined)
{
    prefs->SetMatchTextHighlightColor1(QColor(255, 0, 0));
    Wnd_Preferences &w = open();
    QTextDocument *sample = w.fldTextSample->document();
    EXPECT_EQ(sample->toRawText(), "Some sample text: Match1 Match2");
    struct Case {
        int at;
        QColor color;
        bool underlined;
    };
    // The colour of ordinary text is read from the sample instead of being assumed, as it depends
    // on the palette.
    const QColor plain = formatAt(sample, 0).foreground().color();
    // In "Some sample text: Match1 Match2" the first word covers positions 18 to 23 and the second
    // 25 to 30. The rows check both ends of the first word, its neighbours at 17 and 24, and both
    // ends of the second, so a range off by one is caught.
    const Case cases[] = {
        {17, plain, false}, {18, QColor(255, 0, 0), true},   {23, QColor(255, 0, 0), true},
        {24, plain, false}, {25, QColor(128, 0, 255), true}, {30, QColor(128, 0, 255), true}};
    for (const Case &c : cases) {
        const QTextCharFormat format = formatAt(sample, c.at);
        EXPECT_EQ(format.fontUnderline(), c.underlined) << c.at;
        if (c.underlined) {
            EXPECT_EQ(format.foreground().color(), c.color) << c.at;
        }
    }

    // The user picks a colour: its word follows at once, the setting waits for OK.
    DialogSeams::SetColorDialogResponder([](const QColor &, const QString &) { return QColor(0, 160, 0); });
    w.TabPanel1->setCurrentIndex(1);
    ASSERT_WAIT(w.cvsMatchTextColor2->isVisible());
    QTest::mouseClick(w.cvsMatchTextColor2, Qt::LeftButton);
    EXPECT_EQ(formatAt(sample, 25).foreground().color(), QColor(0, 160, 0));
    EXPECT_EQ(prefs->MatchTextHighlightColor2(), QColor(128, 0, 255));

    // Positions are the text's own: a character outside the BMP in front moves both words.
    w.fldTextSample->setPlainText(kSmiley + " " + sample->toRawText());
    // The smiley takes two units and the space one, so both words move by three: 18 becomes 21 and
    // 25 becomes 28. Position 19 now holds the colon, which must stay plain.
    w.RefreshTextSample();
    EXPECT_TRUE(formatAt(sample, 21).fontUnderline());
    EXPECT_EQ(formatAt(sample, 21).foreground().color(), QColor(255, 0, 0));
    EXPECT_FALSE(formatAt(sample, 19).fontUnderline());
    EXPECT_EQ(formatAt(sample, 28).foreground().color(), QColor(0, 160, 0));
}

// A hidden selection draws nothing: the pattern sample keeps its colours while it lacks the focus.
TEST_F(PrefsTest, TheHiddenSelectionKeepsThePatternSamplesColours)
{
    Wnd_Preferences &w = open();
    ASSERT_WAIT(QApplication::focusWidget() == w.fldRecursionLimit);
    w.TabPanel1->setCurrentIndex(1);
    ASSERT_WAIT(w.fldPatternSample->isVisible());
    EF_RegEx_Search_Pattern *sample = w.fldPatternSample;
    // Takes a picture of the sample without the focus. Colouring may still be running when the
    // focus leaves, so it is awaited first; otherwise two pictures could differ merely by timing.
    const auto lookAway = [&] {
        w.fldTextSample->setFocus(Qt::TabFocusReason);
        EXPECT_WAIT(QApplication::focusWidget() == w.fldTextSample);
        EXPECT_WAIT(sample->ColorizationIsFinished());
        return sample->grab().toImage();
    };
    sample->setFocus(Qt::TabFocusReason);
    ASSERT_WAIT(QApplication::focusWidget() == sample);
    // Puts the caret at the end with nothing selected, as the reference for the picture taken
    // after selectAll.
    sample->moveCursor(QTextCursor::End);
    const QImage unselected = lookAway();
    // Counts the clearly saturated pixels. Without this check two pictures with no colours at all
    // would be equal as well, and the comparison at the end would prove nothing.
    int coloured = 0;
    for (int y = 0; y < unselected.height(); ++y)
        for (int x = 0; x < unselected.width(); ++x)
            coloured += unselected.pixelColor(x, y).hsvSaturation() > 128;
    ASSERT_GT(coloured, 0) << "the sample is coloured";

    sample->setFocus(Qt::TabFocusReason);
    ASSERT_WAIT(QApplication::focusWidget() == sample);
    sample->selectAll();
    // The whole picture is compared, so a highlight behind the text and a changed text colour
    // would both be noticed.
    EXPECT_TRUE(lookAway() == unselected);
}

TEST_F(PrefsTest, SamplesFollowTheFontControls)
{
    const QStringList families = Fonts::InstalledFamilies();
    // Two families are needed because the pattern and text samples are given different ones, which
    // shows that each menu drives its own sample.
    ASSERT_GE(families.size(), 2);
    Wnd_Preferences &w = open();
    w.TabPanel1->setCurrentIndex(1);
    ASSERT_WAIT(w.fldPatternFontSize->isVisible());
    const double systemSize = QApplication::font().pointSizeF();

    w.fldPatternFontSize->setFocus();
    w.fldPatternFontSize->selectAll();
    // The sample is checked after each key to show that it follows while typing: "2" gives 2, "20"
    // gives 20 and "20.5" gives 20.5, without waiting for the field to lose the focus.
    QTest::keyClick(w.fldPatternFontSize, Qt::Key_2);
    EXPECT_DOUBLE_EQ(w.fldPatternSample->font().pointSizeF(), 2);
    QTest::keyClick(w.fldPatternFontSize, Qt::Key_0);
    EXPECT_DOUBLE_EQ(w.fldPatternSample->font().pointSizeF(), 20);
    QTest::keyClicks(w.fldPatternFontSize, ".5");
    EXPECT_DOUBLE_EQ(w.fldPatternSample->font().pointSizeF(), 20.5);
    w.fldPatternFontSize->setText("abc");
    EXPECT_DOUBLE_EQ(w.fldPatternSample->font().pointSizeF(), systemSize) << "no number: the system size";

    // Kept as a whole font, so that any effect of the pattern row on the other sample is found, be
    // it family or size.
    const QFont textSampleFont = w.fldTextSample->font();
    w.mnuPatternFont->SetValue(families[1]);
    EXPECT_EQ(w.fldPatternSample->font().family(), families[1]);
    EXPECT_EQ(w.fldTextSample->font(), textSampleFont) << "the pattern row leaves the text sample alone";

    w.fldTextFontSize->setText("15");
    w.mnuTextFont->SetValue(families[0]);
    EXPECT_DOUBLE_EQ(w.fldTextSample->font().pointSizeF(), 15);
    EXPECT_EQ(w.fldTextSample->font().family(), families[0]);
    // A new font must not wipe out the formatting of the match words.
    EXPECT_TRUE(formatAt(w.fldTextSample->document(), 18).fontUnderline());
    EXPECT_EQ(prefs->PatternFontSize(), 12) << "nothing is stored before OK";
}

TEST_F(PrefsTest, DarkPaletteRecoloursBothSamplesOnce)
{
    Wnd_Preferences &w = open();
    // The colouring started by opening has to finish before the spies are attached, or it would be
    // counted as a reaction to the palette.
    ASSERT_WAIT(w.fldPatternSample->ColorizationIsFinished());
    QSignalSpy runs(w.fldPatternSample, &EF_RegEx_Search_Pattern::colorizationFinished);
    QSignalSpy styling(w.fldTextSample->document(), &QTextDocument::contentsChange);
    {
        DarkAppearanceScope dark;
        ASSERT_WAIT(runs.count() == 1);
        // The expected colour is worked out while the dark palette is in force, because
        // SmartColor_HVN answers according to the current appearance. The inequality further down
        // makes sure that it really differs from the light one.
        EXPECT_EQ(formatAt(w.fldTextSample->document(), 18).foreground().color(),
                  SmartColor_HVN(QColor(0, 0, 255)).ColorValue());
        EXPECT_EQ(formatAt(w.fldTextSample->document(), 25).foreground().color(),
                  SmartColor_HVN(QColor(128, 0, 255)).ColorValue());
        EXPECT_NE(SmartColor_HVN(QColor(0, 0, 255)).ColorValue(), QColor(0, 0, 255));
        // How many document changes one restyling takes is not fixed here; the number is noted so
        // that the second palette can be shown to add none.
        const int stylingOnce = int(styling.count());
        EXPECT_GT(stylingOnce, 0);

        // Another dark palette is no switch.
        QPalette darker = QApplication::palette();
        darker.setColor(QPalette::Window, QColor(10, 10, 10));
        QApplication::setPalette(darker);
        // Lets any palette change events be delivered before counting; otherwise an unwanted
        // second run might not have started yet.
        QApplication::processEvents();
        EXPECT_EQ(runs.count(), 1);
        EXPECT_EQ(styling.count(), stylingOnce);
    }
    // Leaving the scope goes back to the light appearance, which is a switch of its own and brings
    // the second run.
    ASSERT_WAIT(runs.count() == 2);
    EXPECT_EQ(formatAt(w.fldTextSample->document(), 18).foreground().color(), QColor(0, 0, 255));
    // Neither sample shows its selection without the focus, through every palette change.
    for (QWidget *sample : std::initializer_list<QWidget *>{w.fldPatternSample, w.fldTextSample}) {
        EXPECT_TRUE(M_TextFieldUtils::HideSelection(sample)) << sample->objectName().toStdString();
        EXPECT_EQ(sample->palette().brush(QPalette::Inactive, QPalette::Highlight).style(), Qt::NoBrush)
            << sample->objectName().toStdString();
    }
}

// ---- The pattern sample's commands ---------------------------------------------------------------

TEST_F(PrefsTest, PatternSampleCommandsRunOnceEach)
{
    Wnd_Preferences &w = open();
    EF_RegEx_Search_Pattern *sample = w.fldPatternSample;
    // These commands need a handler on the sample itself for the menu dispatch to reach it.
    for (const char *name :
         {"PastePatternFromPHP", "PastePatternFromRuby", "EditPaste", "PastePatternFromAppleScript",
          "PastePatternFromJavaScript", "PastePatternFromObjectiveC", "PastePatternFromXojo",
          "ConvertLineEndingsToMac", "ConvertLineEndingsToUnix", "ConvertLineEndingsToWindows", "EditCopy",
          "EditPasteSpecial", "EditRedoer", "EditToggleInvisibles", "EditUndoer"})
        EXPECT_TRUE(MenuDispatch::HasMenuHandler(sample, QString::fromLatin1(name))) << name;

    w.TabPanel1->setCurrentIndex(1);
    ASSERT_WAIT(sample->isVisible());
    sample->setFocus();
    ASSERT_WAIT(QApplication::focusWidget() == sample);
    sample->SetText(QString());

    // Through the sample's own shortcuts.
    QApplication::clipboard()->setText("Q" + kSmiley);
    QTest::keyClick(sample, Qt::Key_V, Qt::ControlModifier);
    // A command handled twice would show here as the text pasted twice. The undo that follows must
    // take the single paste back completely.
    EXPECT_EQ(sample->Text(), "Q" + kSmiley);
    QTest::keyClick(sample, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(sample->Text(), "");

    // Through its context menu: the PHP paste, once.
    QApplication::clipboard()->setText("/a\\\\d" + kSmiley + "/");
    // Set inside the callback, so that a menu without the PHP entry fails the test instead of
    // passing unnoticed.
    bool offered = false;
    // Queued before the event is sent, because the context menu runs its own event loop and
    // sendEvent does not return until the menu closes. The callback runs inside that loop and
    // finds the open menu as the active popup.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction *entry : menu->actions()) {
            if (entry->objectName() == "EditPastePatternSubmenu" && entry->menu()) {
                for (QAction *item : entry->menu()->actions()) {
                    if (item->objectName() == "PastePatternFromAppleScript") {
                        // The clipboard holds a PHP pattern, so the AppleScript entry has to be
                        // there but disabled.
                        EXPECT_FALSE(item->isEnabled());
                    }
                    if (item->objectName() == "PastePatternFromPHP") {
                        offered = true;
                        item->trigger();
                    }
                }
            }
        }
        // Closing the menu ends its event loop and lets the sendEvent call below return.
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            sample->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(sample->viewport(), &event);
    EXPECT_TRUE(offered);
    // The clipboard held /a\\d and the smiley between slashes. The PHP paste takes off the slashes
    // and turns the doubled backslash into one. Running it twice would leave the text in the field
    // twice.
    EXPECT_EQ(sample->Text(), "a\\d" + kSmiley);
}

TEST_F(PrefsTest, AFreshPatternSampleHasNothingToUndo)
{
    Wnd_Preferences &w = open();
    EF_RegEx_Search_Pattern *sample = w.fldPatternSample;
    w.TabPanel1->setCurrentIndex(1);
    ASSERT_WAIT(sample->isVisible());
    sample->setFocus();
    ASSERT_WAIT(QApplication::focusWidget() == sample);
    const QString shown = sample->Text();
    ASSERT_FALSE(shown.isEmpty());
    QAction *undo = MainMenuBar::Instance().Lookup("EditUndoer");
    // The item's state and caption are refreshed on request, for the control that has the focus,
    // so this has to be called again after each change before the item is read.
    MenuDispatch::EnableMenuItems();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->text(), "&Undo");
    // The shortcut is tried as well as the menu item, since it reaches the field directly and
    // would empty it if filling in the sample counted as a step to undo.
    QTest::keyClick(sample, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(sample->Text(), shown);

    // What the user types is taken back to the window's sample, not to an empty field.
    sample->Select(0, 0);
    // Typed at the front, where the selection was set to zero length, so the sample text stays
    // whole behind it.
    QTest::keyClicks(sample, "x");
    ASSERT_EQ(sample->Text(), "x" + shown);
    MenuDispatch::EnableMenuItems();
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text(), "&Undo Typing");
    QTest::keyClick(sample, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(sample->Text(), shown);
}

// ---- Showing -------------------------------------------------------------------------------------

TEST_F(PrefsTest, ShowModalKeepsOneWindowAndMakesANewOneEachTime)
{
    // A QPointer turns null when its object is deleted, so the second round can tell whether the
    // first window has gone without touching freed memory.
    QPointer<Wnd_Preferences> first;
    for (int showing = 0; showing < 2; ++showing) {
        // Queued first because ShowModal blocks until the window closes; this callback runs inside
        // that wait, works on the open window and ends it by clicking OK.
        QTimer::singleShot(0, [&, showing] {
            Wnd_Preferences *current = Wnd_Preferences::Current();
            ASSERT_NE(current, nullptr);
            if (showing == 0)
                first = current;
            else
                EXPECT_TRUE(first.isNull()) << "the first window is gone";
            // Called while a window is open, this has to return at once. If it opened another one,
            // the click below would not be reached until that one was closed.
            Wnd_Preferences::ShowModal();
            EXPECT_EQ(Wnd_Preferences::Current(), current) << "no second window while one is open";
            current->fldTextFontSize->setText("13");
            QTest::mouseClick(current->ccDialogButtons->btnAccept(), Qt::LeftButton);
        });
        Wnd_Preferences::ShowModal();
        EXPECT_EQ(Wnd_Preferences::Current(), nullptr);
    }
    EXPECT_EQ(prefs->TextFontSize(), 13);

    // Without a current settings object ShowModal must throw, and it must not leave a half-made
    // window behind as the current one.
    Pref_Pattwick::SetCurrent(nullptr);
    EXPECT_THROW(Wnd_Preferences::ShowModal(), NilObjectException);
    EXPECT_EQ(Wnd_Preferences::Current(), nullptr);
}

// Pictures of both pages for comparing with their designed layouts, when PATTWICK_SCREENSHOT_DIR
// names a folder (for example docs/screenshots).
TEST_F(PrefsTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("PATTWICK_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "set PATTWICK_SCREENSHOT_DIR to take the pictures";
    QDir().mkpath(folder);
    // The same pictures whenever they are taken: the caret does not blink, and the focus is where
    // the window puts it after opening (a timer of its own), not where it was before.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    const auto restore = qScopeGuard([flashTime] { QApplication::setCursorFlashTime(flashTime); });
    Wnd_Preferences &w = open();
    // Until the opening timer has run, the focus and its selection can still move, which would
    // change the picture.
    QTRY_VERIFY(!w.tmrAfterOpen->isActive());
    const char *const names[2] = {"preferences-general.png", "preferences-appearance.png"};
    for (int page = 0; page < 2; ++page) {
        w.TabPanel1->setCurrentIndex(page);
        // Lets the page finish its layout and painting events before the picture is taken.
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(QDir(folder).filePath(QString::fromLatin1(names[page]))));
    }
    // The General page while its Defaults button marks what it changed (the marks' timer is
    // stopped, so a loaded machine takes the same picture).
    w.TabPanel1->setCurrentIndex(0);
    // These boxes are clicked away from their defaults, so that the Defaults button has something
    // to mark; the longest option caption, at index 4, is among them.
    for (QCheckBox *box : {w.cbRegExOption[1], w.cbRegExOption[4], w.cbRegExOption[6],
                           w.cbCheckForUpdateAtStartup, w.cbTemplatesAreClean})
        box->click();
    w.fldRecursionLimit->setText("20000");
    QTest::mouseClick(w.btnDefaultsGeneral, Qt::LeftButton);
    w.tmrUnhighlightControls->stop();
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QDir(folder).filePath(QStringLiteral("preferences-general-defaults.png"))));
}
