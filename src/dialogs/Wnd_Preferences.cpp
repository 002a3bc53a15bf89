/*
 * Runs the modal preferences window: stored settings are loaded into controls on two tab pages,
 * fonts, sizes and colours show at once in two sample fields, and the values go back to the
 * settings object only when the accept button is pressed. The constructor makes the controls,
 * widens captions, runs the Open handlers that load the values and then sets the tab order;
 * signals are connected before loading, so the samples follow the loaded values. Places are
 * designed in window coordinates, kept in mWindowPlaces and applied again whenever the pages
 * shift. The Defaults buttons change the controls alone and mark what changed in bold until a
 * timer ends it.
 */
#include "dialogs/Wnd_Preferences.h"

#include "core/M_Dialogs.h"
#include "core/M_HelpTags.h"
#include "core/M_TextFieldUtils.h"
#include "core/M_TextUtils.h"
#include "core/Pref_Pattwick.h"
#include "dialogs/CC_DialogButtons.h"
#include "dialogs/M_DialogControls.h"
#include "dialogs/M_PrefsNumbers.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "menus/MNU_LineEndingsMenu.h"
#include "platform/Appearance.h"
#include "platform/RegExOptions.h"
#include "platform/RuntimeException.h"
#include "widgets/Btn_Platform_Pushbutton.h"
#include "widgets/ColorPicker_HVN.h"
#include "widgets/FontMenu_HVN.h"
#include "widgets/SmartColor_HVN.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// Set at the end of the constructor. QPointer turns null by itself when the window is destroyed,
// so the destructor has nothing to reset.
QPointer<Wnd_Preferences> sCurrent;

// The dynamic property that keeps a control's help text in its raw form. The tool tip holds a
// converted form, so later replacements start from this property.
const char *const kHelpTagProperty = "HelpTag";
// The characters that count when pSetDefaultValue compares a number field with its default.
const QString kDigits = QStringLiteral("0123456789");
const QString kSamplePattern = QStringLiteral("Type a sample pattern here .*? ([01234]56789){3}");
// RefreshTextSample searches this text for the words "Match1" and "Match2"; a word that is not
// found here gets no colour.
const QString kTextSample = QStringLiteral("Some sample text: Match1 Match2");
// The right edge of the pages' controls, in window coordinates.
constexpr int kPageRight = 448;
// The largest size a sample is drawn in; larger sizes only cost layout time.
constexpr double kLargestSampleSize = 1000;

// Gives the settings object by reference and throws when there is none, so callers need no null
// check of their own.
Pref_Pattwick &settings()
{
    // Asked anew at each call, so no pointer to the settings is kept between events.
    if (!Pref_Pattwick::Current())
        throw NilObjectException(QStringLiteral("The preferences window needs the settings object."));
    return *Pref_Pattwick::Current();
}

// The seven default regex options: the caption that ties a box to its setting, the setting and
// the option of a fresh options record that is its factory value.
struct OptionRow {
    // Compared with the box's text by optionRowOf. The boxes take their captions from this same
    // table, which keeps the two equal.
    const char *caption;
    // Pointers to the getter and setter let loading, saving and resetting run as one loop over the
    // boxes instead of seven copies of the same code.
    bool (Pref_Pattwick::*get)();
    void (Pref_Pattwick::*set)(bool);
    // A pointer to a data member, read from a default-constructed RegExOptions by
    // btnDefaultsGeneral_Action.
    bool RegExOptions::*factory;
};

// The position of a row is also the index of its check box, of its entry in kOptionHelpTags and of
// its line on the page, so rows can be moved only together with their help texts.
const OptionRow kOptionRows[7] = {
    {"Case Sensitive", &Pref_Pattwick::DefaultRegExOptionCaseSensitive,
     &Pref_Pattwick::SetDefaultRegExOptionCaseSensitive, &RegExOptions::CaseSensitive},
    {"Dot Matches Newline", &Pref_Pattwick::DefaultRegExOptionDotMatchAll,
     &Pref_Pattwick::SetDefaultRegExOptionDotMatchAll, &RegExOptions::DotMatchAll},
    {"Greedy", &Pref_Pattwick::DefaultRegExOptionGreedy, &Pref_Pattwick::SetDefaultRegExOptionGreedy,
     &RegExOptions::Greedy},
    {"Match Empty", &Pref_Pattwick::DefaultRegExOptionMatchEmpty,
     &Pref_Pattwick::SetDefaultRegExOptionMatchEmpty, &RegExOptions::MatchEmpty},
    {"String Begin Is Line Begin", &Pref_Pattwick::DefaultRegExOptionStringBeginIsLineBegin,
     &Pref_Pattwick::SetDefaultRegExOptionStringBeginIsLineBegin, &RegExOptions::StringBeginIsLineBegin},
    {"String End Is Line End", &Pref_Pattwick::DefaultRegExOptionStringEndIsLineEnd,
     &Pref_Pattwick::SetDefaultRegExOptionStringEndIsLineEnd, &RegExOptions::StringEndIsLineEnd},
    {"Treat Target As One Line", &Pref_Pattwick::DefaultRegExOptionTreatTargetAsOneLine,
     &Pref_Pattwick::SetDefaultRegExOptionTreatTargetAsOneLine, &RegExOptions::TreatTargetAsOneLine},
};

// Runs parallel to kOptionRows: entry i describes the option in row i.
const char *const kOptionHelpTags[7] = {
    "Case sensitive or insensitive patterns. For example, the pattern \"a\" will not match anything in the "
    "string \"AND\" with this option turned on.",
    "The \".\" token usually doesn't match a return or linefeed. Turn this option on to force it to match "
    "those.",
    "This will get matches to encompass as much as they can. For example, a pattern of \".+y\" against the "
    "string \"everythingy\" will match the whole string with greedy turned on, but \"every\" and \"thingy\" "
    "separately with greedy turned off.\r\rThink of it as trying to match starting from the end of the "
    "string forward instead from the current position towards the end.",
    "Allows zero-width matches.",
    "Allows the token \"^\" to match the beginning of the string.",
    "Allows the token \"$\" to match the end of the string.",
    "Ignores returns and linefeeds for the purpose of matching \"^\" and \"$\" tokens.",
};

// The row whose caption the box carries; nullptr for any other caption.
const OptionRow *optionRowOf(const QCheckBox *box)
{
    // The link goes by caption, not by index, and ignores case. A box whose text is changed at run
    // time would lose its setting.
    for (const OptionRow &row : kOptionRows) {
        if (box->text().compare(QLatin1String(row.caption), Qt::CaseInsensitive) == 0)
            return &row;
    }
    // The callers test for this and leave such a box, and the settings, as they are.
    return nullptr;
}

// Works on a copy of the control's font, so family and size stay as they were and only the weight
// changes.
void setBold(QWidget *control, bool bold)
{
    QFont font = control->font();
    font.setBold(bold);
    control->setFont(font);
}

// The kinds whose text a highlight shows bold.
bool canBeBold(const QWidget *control)
{
    // pHighlightControl ignores other kinds. That is why the colour defaults pass the label beside
    // the picker as the control to highlight.
    return qobject_cast<const QCheckBox *>(control) || qobject_cast<const QComboBox *>(control) ||
           qobject_cast<const QLineEdit *>(control) || qobject_cast<const QLabel *>(control);
}

// A sample shows what the windows will: an installed font by its name, any other name (or none)
// in the system's fixed-width font.
void applySampleFamily(QWidget *sample, const QString &name)
{
    // Only the family is replaced; the size set by applySampleSize stays, so the two functions can
    // run in either order.
    QFont font = sample->font();
    font.setFamilies({FontMenu_HVN::FontAvailable(name)
                          ? name
                          : QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    sample->setFont(font);
}

// 0, a negative size or no number means the system's size.
void applySampleSize(QWidget *sample, double size)
{
    // A size of 11 draws at 11 points and 5000 draws at 1000. The cap concerns the drawing alone;
    // the number in the field is left as typed.
    QFont font = sample->font();
    if (size > 0) {
        font.setPointSizeF(std::min(size, kLargestSampleSize));
    } else {
        // A font that was set in pixels reports a point size of -1, so the system size has to be
        // copied in whichever unit the application font uses.
        const QFont system = QApplication::font();
        if (system.pointSizeF() > 0)
            font.setPointSizeF(system.pointSizeF());
        else
            font.setPixelSize(system.pixelSize());
    }
    sample->setFont(font);
}

// The width a check box needs for its whole caption in bold, as its size hint measures it.
int boldCaptionWidth(const QCheckBox *box)
{
    // The measuring is done on a copy of the font; the box itself is never switched to bold here,
    // so nothing flickers or is laid out again.
    QFont bold = box->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    QStyleOptionButton option;
    // initFrom fills in the metrics of the box's present font, so the bold metrics must be
    // assigned after it.
    option.initFrom(box);
    option.fontMetrics = metrics;
    option.text = box->text();
    const QSize text = metrics.size(Qt::TextShowMnemonic, box->text());
    // The style adds the room for the check mark and its spacing to the bare text size, which a
    // plain text measurement would miss.
    return box->style()->sizeFromContents(QStyle::CT_CheckBox, &option, text, box).width();
}

} // namespace

// ---- Showing ------------------------------------------------------------------------------------

void Wnd_Preferences::ShowModal()
{
    // A second request while the window is on screen brings that window forward instead of opening
    // another.
    if (Wnd_Preferences *open = Current()) {
        open->raise();
        open->activateWindow();
        return;
    }
    // A popup or tool tip can be the active window when the command is chosen from it. Such
    // windows are short-lived and make no fitting parent, so the dialog then goes without one.
    QWidget *over = QApplication::activeWindow();
    if (over && (over->windowType() == Qt::Popup || over->windowType() == Qt::ToolTip))
        over = nullptr;
    // exec() runs an event loop in which the parent may be destroyed together with this dialog.
    // The QPointer is then null and the delete below does nothing, instead of deleting twice.
    QPointer<Wnd_Preferences> window = new Wnd_Preferences(over);
    window->exec();
    delete window.data();
}

Wnd_Preferences *Wnd_Preferences::Current()
{
    // The object exists a little before it is shown and after it is closed; during those times it
    // does not count as current.
    return sCurrent && sCurrent->isVisible() ? sCurrent.data() : nullptr;
}

// The order of the steps matters: fitting needs the recorded places and designed widths, opening
// needs the connected controls, and the tab order needs the whole set of them.
Wnd_Preferences::Wnd_Preferences(QWidget *parent) : QDialog(parent)
{
    // Called for its check alone: without a settings object the constructor stops here, before any
    // control is made.
    settings();
    Layout();
    CreateControls();
    pFitCaptionsForBold();
    pOpenControls();
    pSetTabOrder();
    sCurrent = this;
}

Wnd_Preferences::~Wnd_Preferences() = default;

// The position of a caption in this list is the number that the line-end setting stores, so the
// order of the rows carries meaning.
QStringList Wnd_Preferences::LineEndTypeCaptions()
{
    // The same rows as the options menu's Line End Type submenu.
    return MNU_LineEndingsMenu().CaptionsArray;
}

// Returns the raw text, not the converted tool tip; a null control, or one without a tag, gives an
// empty string.
QString Wnd_Preferences::HelpTag(const QWidget *control)
{
    return control ? control->property(kHelpTagProperty).toString() : QString();
}

// ---- Frame and controls -------------------------------------------------------------------------

void Wnd_Preferences::Layout()
{
    setWindowTitle(QStringLiteral("Preferences"));
    // CustomizeWindowHint switches off the default title bar hints, so only the title itself is
    // asked for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The controls have absolute places, so the window must not change its size.
    setFixedSize(488, 569);
    setModal(true);
    // The window's own help tags show whatever the help-tag setting says for the other windows.
    setAttribute(Qt::WA_AlwaysShowToolTips);
}

void Wnd_Preferences::CreateControls()
{
    // Must come first: it makes the pages and the button bar, and the second half puts its
    // controls on those pages and hands the accept button to the pattern sample.
    _CreateControls0();
    _CreateControls1();
}

// Pages are counted from 1 while mPages starts at 0. The place is given in window coordinates and
// turned into page coordinates by subtracting the page's origin.
template <class T> T *Wnd_Preferences::pPutOnPage(int page, T *control, QPoint windowPlace)
{
    // Recorded because the page has no final origin yet at this stage; pPlacePageControls computes
    // the position again from this entry. With a page origin of (22, 30), a control designed at
    // (40, 239) lands at (18, 209).
    mWindowPlaces.insert(control, windowPlace);
    control->move(windowPlace - mPages[page - 1]->mapTo(this, QPoint()));
    return control;
}

// T needs a constructor that takes just a parent. The page becomes the parent and so owns the
// control.
template <class T>
T *Wnd_Preferences::pMakeOnPage(int page, const char *name, int left, int top, int width, int height)
{
    auto *control = new T(mPages[page - 1]);
    control->setObjectName(QString::fromLatin1(name));
    control->resize(width, height);
    return pPutOnPage(page, control, QPoint(left, top));
}

// The frame is in window coordinates, like the places of the other controls; pPutOnPage moves the
// finished label to the matching spot on its page.
QLabel *Wnd_Preferences::pMakeLabel(int page, const char *name, const QRect &frame, const QString &text,
                                    const char *fontName)
{
    return pPutOnPage(page,
                      M_DialogControls::MakeLabel(mPages[page - 1], QString::fromLatin1(name), text, frame,
                                                  QString::fromLatin1(fontName)),
                      frame.topLeft());
}

// For kinds that have setText, such as check boxes and push buttons. The width is the designed
// one; pFitCaptionsForBold may change it later.
template <class T>
T *Wnd_Preferences::pMakeCaptioned(int page, const char *name, int left, int top, int width, int height,
                                   const QString &caption, const QFont &font)
{
    T *control = pMakeOnPage<T>(page, name, left, top, width, height);
    control->setText(caption);
    control->setFont(font);
    return control;
}

void Wnd_Preferences::pPlacePageControls()
{
    // Starts from the recorded window places, not from the present positions, so repeated calls
    // give the same result and shifts do not add up.
    for (auto it = mWindowPlaces.cbegin(); it != mWindowPlaces.cend(); ++it) {
        QWidget *control = it.key();
        control->move(it.value() - control->parentWidget()->mapTo(this, QPoint()));
    }
}

void Wnd_Preferences::pSetHelpTag(QWidget *control, const QString &text)
{
    // The property and the tool tip are set together, so that HelpTag returns the text from which
    // the visible tip was made.
    control->setProperty(kHelpTagProperty, text);
    control->setToolTip(text.isEmpty() ? QString() : M_HelpTags::toolTip(text));
}

void Wnd_Preferences::_CreateControls0()
{
    const QFont system = M_TextFieldUtils::namedFont(QStringLiteral("System"));
    const QFont small = M_TextFieldUtils::namedFont(QStringLiteral("SmallSystem"));

    // A child of the window itself, not of a page. Its geometry is therefore final and does not
    // enter mWindowPlaces.
    ccDialogButtons = new CC_DialogButtons(this);
    ccDialogButtons->setObjectName(QStringLiteral("ccDialogButtons"));
    ccDialogButtons->setGeometry(193, 517, 275, 32);
    connect(ccDialogButtons, &CC_DialogButtons::ButtonPressed, this,
            &Wnd_Preferences::ccDialogButtons_ButtonPressed);

    // Ends the bold marks three seconds after the last press of a Defaults button; a new press
    // starts the time again for the marks still shown.
    tmrUnhighlightControls = new QTimer(this);
    tmrUnhighlightControls->setObjectName(QStringLiteral("tmrUnhighlightControls"));
    tmrUnhighlightControls->setSingleShot(true);
    tmrUnhighlightControls->setInterval(3000);
    connect(tmrUnhighlightControls, &QTimer::timeout, this, &Wnd_Preferences::tmrUnhighlightControls_Action);

    // Started while the window is being built, but it can fire only once an event loop runs,
    // normally that of exec(). The first focus is thus set after the window has been shown.
    tmrAfterOpen = new QTimer(this);
    tmrAfterOpen->setObjectName(QStringLiteral("tmrAfterOpen"));
    tmrAfterOpen->setSingleShot(true);
    tmrAfterOpen->setInterval(10);
    connect(tmrAfterOpen, &QTimer::timeout, this, &Wnd_Preferences::tmrAfterOpen_Action);
    tmrAfterOpen->start();

    TabPanel1 = new QTabWidget(this);
    TabPanel1->setObjectName(QStringLiteral("TabPanel1"));
    TabPanel1->setGeometry(20, 0, 448, 505);
    TabPanel1->setFont(system);
    const char *const pageNames[2] = {"General", "Appearance"};
    for (int i = 0; i < 2; ++i) {
        // Made without a parent; addTab hands the page over to the tab panel, which owns it from
        // then on.
        mPages[i] = new QWidget;
        mPages[i]->setObjectName(QStringLiteral("TabPanel1Page%1").arg(i + 1));
        TabPanel1->addTab(mPages[i], QString::fromLatin1(pageNames[i]));
        // Lets eventFilter notice when the panel gives the page its real place or size.
        mPages[i]->installEventFilter(this);
    }
    TabPanel1->setCurrentIndex(0);
    // The pages sit in an inner stack. When the stack moves, the pages keep their place inside it
    // and get no move event, so the stack must be watched as well.
    if (auto *stack = TabPanel1->findChild<QStackedWidget *>())
        stack->installEventFilter(this);

    // General page: the engine limits.
    lblBacktrackingLimit = pMakeLabel(1, "lblBacktrackingLimit", {305, 133, 163, 20},
                                      QStringLiteral("Backtracking Limit:"), "SmallSystem");

    fldBacktrackingLimit = pMakeOnPage<QLineEdit>(1, "fldBacktrackingLimit", 305, 157, 80, 22);
    fldBacktrackingLimit->setFont(small);
    // The "#Default" mark stays in the text until the field's Open handler replaces it with the
    // factory value.
    pSetHelpTag(fldBacktrackingLimit,
                QStringLiteral("Limits the number of times the engine may backtrack. This will prevent "
                               "\"catastrophic backtracking\" and help you optimize your patterns.\r\r"
                               "The default value of #Default will use the PCRE default."));

    fldRecursionLimit = pMakeOnPage<QLineEdit>(1, "fldRecursionLimit", 305, 102, 80, 22);
    fldRecursionLimit->setFont(small);
    pSetHelpTag(fldRecursionLimit,
                QStringLiteral("Limits the number of recursions the engine may perform before it gives up. "
                               "This will prevent \"catastrophic backtracking\" and help you optimize your "
                               "patterns. The engine requires about 1 MB for every 2,000 recursions.\n\n"
                               "The default is #Default."));

    lblRecursionLimit = pMakeLabel(1, "lblRecursionLimit", {305, 78, 126, 20},
                                   QStringLiteral("Recursion Limit:"), "SmallSystem");

    // The default line-end type.
    lblLabel[1] =
        pMakeLabel(1, "lblLabel", {40, 239, 170, 20}, QStringLiteral("Default Line End Type:"), "System");
    // The two headings share one object name; this property tells them apart, and it equals their
    // index in lblLabel.
    lblLabel[1]->setProperty("Index", 1);

    // Still empty here; mnuLineEndType_Open adds the rows and selects one.
    mnuLineEndType = pMakeOnPage<QComboBox>(1, "mnuLineEndType", 209, 240, 238, 20);
    mnuLineEndType->setFont(small);
    pSetHelpTag(
        mnuLineEndType,
        QStringLiteral("How \"\\n\" wil be interpreted in the replace pattern. Defaults to linefeed "
                       "since that is how most RegEx engines will interpret it.\r\rTo avoid "
                       "ambuiguity, you should use \"\\x0A\" to represent a linefeed in your pattern."));

    // The default regex options, made from the bottom up.
    for (int i = 6; i >= 0; --i) {
        // Row 0 lies at 78 and each further row 20 below, so row 6 lies at 198.
        QCheckBox *box = pMakeCaptioned<QCheckBox>(1, "cbRegExOption", 84, 78 + 20 * i, 189, 20,
                                                   QString::fromLatin1(kOptionRows[i].caption), small);
        box->setProperty("Index", i);
        pSetHelpTag(box, QString::fromLatin1(kOptionHelpTags[i]));
        cbRegExOption[i] = box;
    }

    // Update checks and help tags.
    Separator2 = pMakeOnPage<QFrame>(1, "Separator2", 40, 340, 407, 4);
    Separator2->setFrameShape(QFrame::HLine);
    Separator2->setFrameShadow(QFrame::Sunken);

    cbEnableHelpTags = pMakeCaptioned<QCheckBox>(1, "cbEnableHelpTags", 272, 356, 175, 20,
                                                 QStringLiteral("Show Help Tags"), system);
    pSetHelpTag(cbEnableHelpTags, QStringLiteral("Show these help bubbles when pointing at something."));

    cbCheckForReleaseVersionOnly = pMakeCaptioned<QCheckBox>(
        1, "cbCheckForReleaseVersionOnly", 40, 375, 220, 20, QStringLiteral("Release Versions Only"), system);
    pSetHelpTag(cbCheckForReleaseVersionOnly,
                QStringLiteral("When checking for updates, beta and other development versions will be "
                               "ignored if this is checked."));

    cbCheckForUpdateAtStartup =
        pMakeCaptioned<QCheckBox>(1, "cbCheckForUpdateAtStartup", 40, 356, 220, 20,
                                  QStringLiteral("Check For Update At Startup"), system);
    // The only help tag that comes from a localisable text.
    pSetHelpTag(cbCheckForUpdateAtStartup, M_HelpTags::kPrefCheckForUpdateAtStartup(QString()));

    // Appearance page: the font rows, the text row first.
    // The two font rows are twins: a size field with its "Size:" label, a caption and a font menu.
    const auto makeSizeField = [&](const char *name, int top, const QString &helpTag,
                                   void (Wnd_Preferences::*textChange)()) {
        // The handler behind textChange works on a sample field that _CreateControls1 makes later.
        // The text may therefore be connected here, but must not be set before both halves have
        // run.
        auto *field = pMakeOnPage<QLineEdit>(2, name, 414, top, 34, 22);
        field->setFont(small);
        pSetHelpTag(field, helpTag);
        connect(field, &QLineEdit::textChanged, this, textChange);
        return field;
    };
    // As with the size fields, the change handler needs a sample made in the second half; the
    // stored font is selected only in pOpenControls.
    const auto makeFontMenu = [&](const char *name, int top, const QString &helpTag,
                                  void (Wnd_Preferences::*open)(), void (Wnd_Preferences::*change)()) {
        auto *menu = pMakeOnPage<FontMenu_HVN>(2, name, 132, top, 205, 20);
        menu->setFont(small);
        pSetHelpTag(menu, helpTag);
        connect(menu, &FontMenu_HVN::Open, this, open);
        connect(menu, &QComboBox::currentIndexChanged, this, change);
        return menu;
    };
    // Shared by both size fields, whose marks later become different numbers: 11 for the text and
    // 12 for the patterns.
    const QString sizeHelpTagEnd = QStringLiteral(" A 0 means the System size.\n\nThe default is #Default.");

    lblTextFontSize =
        pMakeLabel(2, "lblTextFontSize", {367, 260, 35, 20}, QStringLiteral("Size:"), "SmallSystem");
    fldTextFontSize =
        makeSizeField("fldTextFontSize", 258,
                      QStringLiteral("The font size for the Source and Replaced texts.") + sizeHelpTagEnd,
                      &Wnd_Preferences::fldTextFontSize_TextChange);
    lblTextFont =
        pMakeLabel(2, "lblTextFont", {40, 258, 80, 20}, QStringLiteral("Text Font:"), "SmallSystem");
    mnuTextFont = makeFontMenu("mnuTextFont", 258,
                               QStringLiteral("The font used for the Source Text and Replaced Text."),
                               &Wnd_Preferences::mnuTextFont_Open, &Wnd_Preferences::mnuTextFont_Change);

    fldPatternFontSize =
        makeSizeField("fldPatternFontSize", 70,
                      QStringLiteral("The font size for the Search and Replace patterns.") + sizeHelpTagEnd,
                      &Wnd_Preferences::fldPatternFontSize_TextChange);
    lblPatternFontSize =
        pMakeLabel(2, "lblPatternFontSize", {367, 72, 35, 20}, QStringLiteral("Size:"), "SmallSystem");
    lblPatternFont =
        pMakeLabel(2, "lblPatternFont", {40, 70, 80, 20}, QStringLiteral("Pattern Font:"), "SmallSystem");
    mnuPatternFont = makeFontMenu(
        "mnuPatternFont", 70, QStringLiteral("The font used for the Search and Replace patterns."),
        &Wnd_Preferences::mnuPatternFont_Open, &Wnd_Preferences::mnuPatternFont_Change);
}

void Wnd_Preferences::_CreateControls1()
{
    const QFont system = M_TextFieldUtils::namedFont(QStringLiteral("System"));
    const QFont small = M_TextFieldUtils::namedFont(QStringLiteral("SmallSystem"));
    const QString defaultsHelpTag =
        QStringLiteral("Restore the values on this panel back to their defaults. The "
                       "values that get changed will be highlighted momentarily.");

    lblLabel[0] =
        pMakeLabel(1, "lblLabel", {40, 46, 436, 20}, QStringLiteral("Default RegEx Options:"), "System");
    lblLabel[0]->setProperty("Index", 0);

    const auto makeDefaultsButton = [&](int page, const char *name, void (Wnd_Preferences::*action)()) {
        auto *button = pMakeCaptioned<Btn_Platform_Pushbutton>(page, name, 40, 465, 80, 20,
                                                               QStringLiteral("Defaults"), system);
        // A push button in a dialog is an auto-default button unless told otherwise, and Enter
        // would then press Defaults when it has the focus.
        button->setAutoDefault(false);
        pSetHelpTag(button, defaultsHelpTag);
        connect(button, &QPushButton::clicked, this, action);
        // Both buttons share one Open handler, so the lambda passes along which of them is
        // opening.
        connect(button, &Btn_Platform_Pushbutton::Open, this,
                [this, button] { btnDefaultsGeneral_Open(button); });
        return button;
    };
    btnDefaultsGeneral =
        makeDefaultsButton(1, "btnDefaultsGeneral", &Wnd_Preferences::btnDefaultsGeneral_Action);
    btnDefaultsAppearance =
        makeDefaultsButton(2, "btnDefaultsAppearance", &Wnd_Preferences::btnDefaultsAppearance_Action);

    // The pattern sample is a full search-pattern field: its class gives it the editor commands
    // (each once); the window adds the pattern pastes and conversions to its context menu.
    fldPatternSample = pMakeOnPage<EF_RegEx_Search_Pattern>(2, "fldPatternSample", 40, 102, 408, 100);
    fldPatternSample->SetIsPattern(false);
    fldPatternSample->setFont(system);
    fldPatternSample->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fldPatternSample->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fldPatternSample->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves on to the next control, where it would otherwise be typed into the sample as a
    // character.
    fldPatternSample->setTabChangesFocus(true);
    // The accept button exists by now because the first half made the button bar.
    M_DialogControls::MakeSingleLine(fldPatternSample, ccDialogButtons->btnAccept());
    M_TextFieldUtils::SetHideSelection(fldPatternSample, true);
    connect(fldPatternSample, &EF_Special_Styled::modifyContextualMenu, this,
            [this](QMenu *menu, int, int) { fldPatternSample_ModifyContextualMenu(menu); });
    connect(fldPatternSample, &EF_Special_Styled::opened, this, &Wnd_Preferences::fldPatternSample_Open);

    Separator3 = pMakeOnPage<QFrame>(2, "Separator3", 40, 233, 407, 4);
    Separator3->setFrameShape(QFrame::HLine);
    Separator3->setFrameShadow(QFrame::Sunken);

    const QString pickerHelpTag =
        QStringLiteral("Define the colors used to highlight the matches in the Source Text and Replaced Text "
                       "fields. The matches alternate between the selected colors, as shown in the example "
                       "below.");
    cvsMatchTextColor1 = pMakeOnPage<ColorPicker_HVN>(2, "cvsMatchTextColor1", 131, 305, 100, 24);
    // Keeps the pickers out of keyboard focus, which is why pSetTabOrder does not list them.
    cvsMatchTextColor1->setFocusPolicy(Qt::NoFocus);
    pSetHelpTag(cvsMatchTextColor1, pickerHelpTag);
    connect(cvsMatchTextColor1, &ColorPicker_HVN::ValueChanged, this,
            &Wnd_Preferences::cvsMatchTextColor1_ValueChanged);

    cvsMatchTextColor2 = pMakeOnPage<ColorPicker_HVN>(2, "cvsMatchTextColor2", 348, 305, 100, 24);
    cvsMatchTextColor2->setFocusPolicy(Qt::NoFocus);
    pSetHelpTag(cvsMatchTextColor2, pickerHelpTag);
    // Both pickers use the same handler, since RefreshTextSample reads both colours and formats
    // both words anyway.
    connect(cvsMatchTextColor2, &ColorPicker_HVN::ValueChanged, this,
            &Wnd_Preferences::cvsMatchTextColor1_ValueChanged);

    // The colour captions reach up to their pickers: in this platform's small font they are wider
    // than the 80 points they were drawn for.
    lblMatchColor1 =
        pMakeLabel(2, "lblMatchColor1", {40, 305, 89, 20}, QStringLiteral("Match Color 1:"), "SmallSystem");

    lblMatchColor2 =
        pMakeLabel(2, "lblMatchColor2", {258, 305, 88, 20}, QStringLiteral("Match Color 2:"), "SmallSystem");

    fldTextSample = pMakeOnPage<QTextEdit>(2, "fldTextSample", 40, 352, 407, 56);
    fldTextSample->setReadOnly(true);
    fldTextSample->setAcceptRichText(false);
    // Each refresh merges character formats into the document; with undo on, these would pile up
    // as undo steps nobody made by typing.
    fldTextSample->setUndoRedoEnabled(false);
    fldTextSample->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fldTextSample->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fldTextSample->setFont(system);
    fldTextSample->setPlainText(kTextSample);
    M_TextFieldUtils::SetHideSelection(fldTextSample, true);

    cbTemplatesAreClean = pMakeCaptioned<QCheckBox>(1, "cbTemplatesAreClean", 272, 375, 175, 20,
                                                    QStringLiteral("Templates Are \"Clean\""), system);
    pSetHelpTag(cbTemplatesAreClean,
                QStringLiteral("When checked, documents opened from the Templates menu are treated as saved "
                               "until a change is made. When unchecked, closing the window will ask if you "
                               "want to save changes even if you made none."));
}

void Wnd_Preferences::pFitCaptionsForBold()
{
    // The Defaults buttons mark these captions bold for a moment: each control grows to its bold
    // text, up to the control beside it (or the limit of its row). A control beside it that has a
    // caption of its own first grows right to the limit and then, where that is not enough, left;
    // otherwise it moves right for the first, keeping its right edge and its own caption's room.
    struct Row {
        // The control whose caption must have room for its bold form.
        QWidget *control;
        // The neighbour on the right that may be moved or resized to make room; null when nothing
        // is in the way before the limit.
        QWidget *beside;
        int limit; // the right edge that nothing of the row passes
    };
    constexpr int kGap = 2;
    // Two points before the column of the limit fields: 305 - 2 = 303. An option box starts at 84,
    // so it can grow from 189 to at most 219 wide.
    const int limitsColumn = mWindowPlaces.value(lblRecursionLimit).x() - kGap;
    std::vector<Row> rows = {
        {lblRecursionLimit, nullptr, kPageRight},
        {lblBacktrackingLimit, nullptr, kPageRight},
        {lblPatternFontSize, fldPatternFontSize, kPageRight},
        {lblTextFontSize, fldTextFontSize, kPageRight},
        {lblMatchColor1, cvsMatchTextColor1, kPageRight},
        {lblMatchColor2, cvsMatchTextColor2, kPageRight},
        {cbCheckForUpdateAtStartup, cbEnableHelpTags, kPageRight},
        {cbCheckForReleaseVersionOnly, cbTemplatesAreClean, kPageRight},
    };
    for (QCheckBox *box : cbRegExOption)
        rows.push_back({box, nullptr, limitsColumn});

    // Number fields and pickers have no caption to protect and give 0, which lets the row squeeze
    // them from the left.
    const auto boldWidth = [](const QWidget *control) {
        if (const auto *label = qobject_cast<const QLabel *>(control))
            return M_DialogControls::BoldTextWidth(label);
        if (const auto *box = qobject_cast<const QCheckBox *>(control))
            return boldCaptionWidth(box);
        return 0;
    };
    for (const Row &row : rows) {
        // Taken from the recorded place, since the control's own position is relative to its page
        // and could not be compared with the limits.
        const int left = mWindowPlaces.value(row.control).x();
        const int designed = row.control->width();
        const int need = boldWidth(row.control);
        int right = row.limit;
        bool squeezed = false;
        if (row.beside) {
            // A reference into the map: changing it changes the recorded place, which takes effect
            // at the pPlacePageControls call below. The entry exists already, because pPutOnPage
            // made it.
            QPoint &besidePlace = mWindowPlaces[row.beside];
            const int besideNeed = boldWidth(row.beside);
            int besideRight = besidePlace.x() + row.beside->width();
            // The neighbour first uses free room on its right. At 272 with a width of 175 it ends
            // at 447; a bold need of 190 would end at 462, so it is cut at the limit, 448.
            if (besideNeed > row.beside->width())
                besideRight = std::max(besideRight, std::min(row.limit, besidePlace.x() + besideNeed));
            // Room for its own caption, then for the first control's, which never gives up its own.
            int besideLeft = std::min(besidePlace.x(), besideRight - besideNeed);
            // Example: a label at 40 that needs 95 wants its neighbour at 40 + 95 + 2 = 137. A
            // picker at 131 with its right edge at 231 moves there and is then 94 wide, and the
            // label gets exactly its 95.
            besideLeft = std::max(besideLeft, std::min(left + need + kGap, besideRight - besideNeed));
            // True when the neighbour had to go left of its designed place for its own caption,
            // and so took room from the first control.
            squeezed = besideLeft < besidePlace.x();
            besidePlace.setX(besideLeft);
            row.beside->resize(besideRight - besideLeft, row.beside->height());
            right = besideLeft - kGap;
        }
        // Only here may the first control become narrower than designed. If the neighbour needs
        // 190 and ends at 448, it starts at 258; a box at 40 designed 220 wide then ends at 256
        // and keeps 216.
        if (squeezed)
            row.control->resize(std::min(std::max(designed, need), right - left), row.control->height());
        else if (need > designed)
            row.control->resize(std::max(designed, std::min(need, right - left)), row.control->height());
    }
    // The loop changed places only in the map, while widths were set at once; this call moves the
    // controls to match.
    pPlacePageControls();
}

void Wnd_Preferences::pOpenControls()
{
    // Controls with an Open of their own open when polished; the others' Open handlers run here.
    // The change handlers are connected by now, so the samples take the stored fonts and sizes
    // through them.
    ccDialogButtons->ensurePolished();
    fldBacktrackingLimit_Open();
    fldRecursionLimit_Open();
    mnuLineEndType_Open();
    for (int i = 6; i >= 0; --i)
        cbRegExOption_Open(cbRegExOption[i]);
    cbEnableHelpTags_Open();
    cbCheckForReleaseVersionOnly_Open();
    cbCheckForUpdateAtStartup_Open();
    fldTextFontSize_Open();
    mnuTextFont->ensurePolished();
    fldPatternFontSize_Open();
    mnuPatternFont->ensurePolished();
    btnDefaultsGeneral->ensurePolished();
    btnDefaultsAppearance->ensurePolished();
    fldPatternSample->Event_Open();
    cvsMatchTextColor1_Open();
    cvsMatchTextColor2_Open();
    cbTemplatesAreClean_Open();
}

void Wnd_Preferences::pSetTabOrder()
{
    // The bar, the tab bar, then each page's controls in their designed order (on the General
    // page the limits first and the option boxes bottom up; on the Appearance page the text row
    // before the pattern row).
    QList<QWidget *> chain = {ccDialogButtons->btnAccept(),
                              ccDialogButtons->btnCancel(),
                              TabPanel1,
                              fldBacktrackingLimit,
                              fldRecursionLimit,
                              mnuLineEndType};
    for (int i = 6; i >= 0; --i)
        chain << cbRegExOption[i];
    chain << cbEnableHelpTags << cbCheckForReleaseVersionOnly << cbCheckForUpdateAtStartup
          << btnDefaultsGeneral << cbTemplatesAreClean << fldTextFontSize << mnuTextFont << fldPatternFontSize
          << mnuPatternFont << btnDefaultsAppearance << fldPatternSample << fldTextSample;
    // setTabOrder links just two widgets at a time, so the chain is tied pair by pair, each one to
    // its successor.
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        setTabOrder(chain[i], chain[i + 1]);
}

// ---- Events -------------------------------------------------------------------------------------

void Wnd_Preferences::showEvent(QShowEvent *event)
{
    // The base class goes first; the places are then computed again, because the pages' origins
    // may have changed since construction.
    QDialog::showEvent(event);
    pPlacePageControls();
    pCheckAppearance();
}

void Wnd_Preferences::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // A switch between light and dark reaches the window as one of these events.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        pCheckAppearance();
}

bool Wnd_Preferences::eventFilter(QObject *watched, QEvent *event)
{
    // The pages get their place in the tab panel only when it lays itself out.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)
        pPlacePageControls();
    // The event is only observed: the base class's answer is passed on, so the page or stack still
    // handles it. Moving controls inside a page does not move the page, so the filter does not set
    // itself off again.
    return QDialog::eventFilter(watched, event);
}

void Wnd_Preferences::pCheckAppearance()
{
    const bool dark = Appearance::isDarkMode();
    // Palette and style events can come several times for one switch; the samples are coloured
    // again only when the mode really differs.
    if (dark == LastIsDarkMode)
        return;
    LastIsDarkMode = dark;
    RefreshTextSample();
    fldPatternSample->ColorizePattern();
}

// ---- Open handlers ------------------------------------------------------------------------------

void Wnd_Preferences::pFillDefaultIntoHelpTag(QWidget *control, qint64 factoryDefault)
{
    // Starts from the raw tag and stores the result as the new raw tag. Once the mark has been
    // replaced, a further call finds nothing to change.
    QString tag = HelpTag(control);
    tag.replace(QLatin1String("#Default"), M_PrefsNumbers::Grouped(factoryDefault), Qt::CaseSensitive);
    pSetHelpTag(control, tag);
}

void Wnd_Preferences::pOpenNumberField(QLineEdit *field, qint64 stored, qint64 factoryDefault)
{
    // Plain digits, the caret after them; a size field's sample follows through its TextChange.
    field->setText(QString::number(stored));
    field->end(false);
    pFillDefaultIntoHelpTag(field, factoryDefault);
}

void Wnd_Preferences::fldBacktrackingLimit_Open()
{
    // The 0 here serves the help tag only; btnDefaultsGeneral_Action has its own copy of the
    // number, and the two must agree.
    pOpenNumberField(fldBacktrackingLimit, settings().BacktrackingLimit(), 0);
}

void Wnd_Preferences::fldRecursionLimit_Open()
{
    // Likewise repeated in btnDefaultsGeneral_Action: a new default has to be entered in both
    // places, or the tag would name a different number from the one the button sets.
    pOpenNumberField(fldRecursionLimit, settings().RecursionLimit(), 10000);
}

void Wnd_Preferences::mnuLineEndType_Open()
{
    // The rows must be there before one is selected, because an empty popup has no row to select.
    mnuLineEndType->addItems(LineEndTypeCaptions());
    // A value from an edited settings file that names no line-end type shows what the document
    // windows make of it.
    mOpenedLineEndType = MNU_LineEndingsMenu::ValidLineEndType(settings().DefaultRegExOptionLineEndType());
    // mOpenedLineEndType keeps the row shown at opening; SavePrefs compares with it to see whether
    // the user chose another.
    mnuLineEndType->setCurrentIndex(mOpenedLineEndType);
}

void Wnd_Preferences::cbRegExOption_Open(QCheckBox *box)
{
    if (const OptionRow *row = optionRowOf(box))
        box->setChecked((settings().*(row->get))());
}

void Wnd_Preferences::cbEnableHelpTags_Open()
{
    // The setting says "disable" while the box says "show", so the value is turned round here and
    // again in SavePrefs.
    cbEnableHelpTags->setChecked(!settings().DisableHelpTags());
}

void Wnd_Preferences::cbCheckForReleaseVersionOnly_Open()
{
    cbCheckForReleaseVersionOnly->setChecked(settings().CheckForReleaseVersionOnly());
}

void Wnd_Preferences::cbCheckForUpdateAtStartup_Open()
{
    cbCheckForUpdateAtStartup->setChecked(settings().CheckForUpdateOnStartup());
}

void Wnd_Preferences::fldTextFontSize_Open()
{
    // The 11 is shown in the help tag; btnDefaultsAppearance_Action sets the same number.
    pOpenNumberField(fldTextFontSize, settings().TextFontSize(), 11);
}

void Wnd_Preferences::fldPatternFontSize_Open()
{
    pOpenNumberField(fldPatternFontSize, settings().PatternFontSize(), 12);
}

void Wnd_Preferences::mnuTextFont_Open()
{
    // currentIndexChanged is not emitted when the selection stays where it was. Comparing the
    // index before and after shows whether the change handler has run or must be called by hand.
    const int before = mnuTextFont->currentIndex();
    mnuTextFont->SetValue(settings().TextFont());
    // Nothing selected (the font is not installed): the sample still shows what the menu shows.
    if (mnuTextFont->currentIndex() == before)
        mnuTextFont_Change();
}

void Wnd_Preferences::mnuPatternFont_Open()
{
    // The same check as in mnuTextFont_Open, here for the pattern sample.
    const int before = mnuPatternFont->currentIndex();
    mnuPatternFont->SetValue(settings().PatternFont());
    if (mnuPatternFont->currentIndex() == before)
        mnuPatternFont_Change();
}

void Wnd_Preferences::btnDefaultsGeneral_Open(Btn_Platform_Pushbutton *button)
{
    // Both Defaults buttons are made 20 high and get their final height here; the width stays as
    // it is.
    button->resize(button->width(), 25);
}

void Wnd_Preferences::fldPatternSample_Open()
{
    fldPatternSample->SetText(kSamplePattern);
    // The field took its first snapshot empty, before the sample went in: the window's own text
    // is nothing the user could take back.
    fldPatternSample->ResetUndoHistory();
}

void Wnd_Preferences::cvsMatchTextColor1_Open()
{
    cvsMatchTextColor1->SetValue(settings().MatchTextHighlightColor1());
}

void Wnd_Preferences::cvsMatchTextColor2_Open()
{
    cvsMatchTextColor2->SetValue(settings().MatchTextHighlightColor2());
}

void Wnd_Preferences::cbTemplatesAreClean_Open()
{
    cbTemplatesAreClean->setChecked(settings().TemplatesAreClean());
}

// ---- Live samples -------------------------------------------------------------------------------

void Wnd_Preferences::fldTextFontSize_TextChange()
{
    // Runs at each keystroke, so typing 14 draws the sample at 1 and then at 14.
    applySampleSize(fldTextSample, M_PrefsNumbers::LeadingNumber(fldTextFontSize->text()));
    RefreshTextSample();
}

void Wnd_Preferences::fldPatternFontSize_TextChange()
{
    applySampleSize(fldPatternSample, M_PrefsNumbers::LeadingNumber(fldPatternFontSize->text()));
}

void Wnd_Preferences::mnuTextFont_Change()
{
    // The menu's value is used even when no row is selected; applySampleFamily decides what to
    // draw for a name that is not installed.
    applySampleFamily(fldTextSample, mnuTextFont->Value());
    RefreshTextSample();
}

void Wnd_Preferences::mnuPatternFont_Change()
{
    applySampleFamily(fldPatternSample, mnuPatternFont->Value());
}

void Wnd_Preferences::cvsMatchTextColor1_ValueChanged()
{
    RefreshTextSample();
}

void Wnd_Preferences::RefreshTextSample()
{
    const QString words[2] = {QStringLiteral("Match1"), QStringLiteral("Match2")};
    // The stored colour goes through SmartColor_HVN, whose ColorValue is what gets drawn; the
    // picker keeps its own value untouched.
    const QColor colors[2] = {SmartColor_HVN(cvsMatchTextColor1->Value()).ColorValue(),
                              SmartColor_HVN(cvsMatchTextColor2->Value()).ColorValue()};
    QTextDocument *document = fldTextSample->document();
    // The raw text has one character for each document position, so an index found in it can be
    // used directly as a cursor position. "Match1" is found at 18 and "Match2" at 25.
    const QString text = document->toRawText();
    for (int i = 0; i < 2; ++i) {
        const qsizetype at = text.indexOf(words[i]);
        if (at < 0)
            continue;
        QTextCursor cursor(document);
        cursor.setPosition(int(at));
        // Moving with KeepAnchor selects the word from its start to just past its end, 18 to 24
        // for the first one.
        cursor.setPosition(int(at + words[i].size()), QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setForeground(colors[i]);
        format.setFontUnderline(true);
        // Merging changes only the foreground and the underline; whatever else the characters
        // carry remains.
        cursor.mergeCharFormat(format);
    }
}

void Wnd_Preferences::fldPatternSample_ModifyContextualMenu(QMenu *menu)
{
    // Without a menu bar, the pattern pastes and the line-end conversions are reached here.
    if (fldPatternSample->ReadOnly())
        return;
    // A paste needs text on the clipboard and a conversion needs text in the field. With neither,
    // the menu is left alone and gets no stray separator.
    const bool clipboardText = !QGuiApplication::clipboard()->text().isEmpty();
    const bool hasText = !fldPatternSample->Text().isEmpty();
    if (!clipboardText && !hasText)
        return;
    // A separator is wanted only between the field's own commands and the ones added here, not at
    // the top of an empty menu.
    if (!menu->actions().isEmpty())
        menu->addSeparator();
    fldPatternSample->AppendPastePatternSubmenu(menu);
    fldPatternSample->AppendMenuCloneIf(menu, QStringLiteral("EditConvertLineEndingsTo"), hasText);
}

// ---- OK and Cancel ------------------------------------------------------------------------------

void Wnd_Preferences::ccDialogButtons_ButtonPressed(QPushButton *button)
{
    // Whatever is not the accept button counts as cancel. The settings object has not been touched
    // up to this point, so there is nothing to take back.
    if (button != ccDialogButtons->btnAccept()) {
        reject();
        return;
    }
    // When the user declines the question, the window stays open with the values as typed.
    if (!pConfirmValues())
        return;
    try {
        SavePrefs();
    } catch (const std::exception &error) {
        // The values stay in the settings object (marked changed, so a later save writes them)
        // and the window stays open; a failure of the file is the user's to mend.
        const auto *known = dynamic_cast<const RuntimeException *>(&error);
        M_Dialogs::showWarning(QStringLiteral("The preferences could not be saved.\n\n") +
                               (known ? known->Message() : QString::fromUtf8(error.what())));
        return;
    }
    // Reached only when saving raised no exception, so an accepted window means that SavePrefs ran
    // through.
    accept();
}

bool Wnd_Preferences::pConfirmValues()
{
    // 200000 passes without a question and 200001 is the first value that asks. By the help tag's
    // figure of 1 MB for 2,000 recursions, that is about 100 MB.
    if (M_PrefsNumbers::DigitsValue(fldRecursionLimit->text()) < 200001)
        return true;
    return M_Dialogs::AskYesNo(
        QStringLiteral("An excessively large recursion limit will demand a lot of memory and may swamp your "
                       "system. Are you sure you want to proceed?"),
        QStringLiteral("Proceed"), QStringLiteral("Cancel"));
}

void Wnd_Preferences::SavePrefs()
{
    Pref_Pattwick &prefs = settings();
    // Each box finds its setter through its caption, the same way its value was loaded.
    for (QCheckBox *box : cbRegExOption) {
        if (const OptionRow *row = optionRowOf(box))
            (prefs.*(row->set))(box->isChecked());
    }
    // An untouched popup leaves the stored value alone, also one it could only show as row 0.
    const int lineEndType = MNU_LineEndingsMenu::ValidLineEndType(mnuLineEndType->currentIndex());
    // A stored value that names no type shows as row 0; saving without another choice keeps it,
    // while choosing row 2 stores 2.
    if (lineEndType != mOpenedLineEndType)
        prefs.SetDefaultRegExOptionLineEndType(lineEndType);
    prefs.SetCheckForUpdateOnStartup(cbCheckForUpdateAtStartup->isChecked());
    prefs.SetCheckForReleaseVersionOnly(cbCheckForReleaseVersionOnly->isChecked());
    prefs.SetDisableHelpTags(!cbEnableHelpTags->isChecked());
    prefs.SetTemplatesAreClean(cbTemplatesAreClean->isChecked());
    // Read with the same DigitsValue as in pConfirmValues, so the number the user confirmed is the
    // number stored.
    prefs.SetRecursionLimit(M_PrefsNumbers::DigitsValue(fldRecursionLimit->text()));
    prefs.SetBacktrackingLimit(M_PrefsNumbers::DigitsValue(fldBacktrackingLimit->text()));
    prefs.SetPatternFont(mnuPatternFont->Value());
    // Sizes are read with LeadingNumber, as for the live sample, and then made whole. The sample's
    // cap of 1000 is not applied to what is stored.
    prefs.SetPatternFontSize(
        M_PrefsNumbers::ToInteger(M_PrefsNumbers::LeadingNumber(fldPatternFontSize->text())));
    prefs.SetTextFont(mnuTextFont->Value());
    prefs.SetTextFontSize(M_PrefsNumbers::ToInteger(M_PrefsNumbers::LeadingNumber(fldTextFontSize->text())));
    prefs.SetMatchTextHighlightColor1(cvsMatchTextColor1->Value());
    prefs.SetMatchTextHighlightColor2(cvsMatchTextColor2->Value());
    // The setters above changed the object in memory; this call does the saving, and an exception
    // from it is caught by ccDialogButtons_ButtonPressed.
    prefs.SavePrefs();
}

// ---- Defaults -----------------------------------------------------------------------------------

void Wnd_Preferences::btnDefaultsGeneral_Action()
{
    // A default-constructed record supplies the factory options, so their values are not repeated
    // here.
    const RegExOptions fresh;
    for (QCheckBox *box : cbRegExOption) {
        if (const OptionRow *row = optionRowOf(box))
            pSetDefaultValue(box, fresh.*(row->factory));
    }
    // A row number, not a caption. The qint64 makes the QVariant numeric, which leads
    // pSetDefaultValue to select by position.
    pSetDefaultValue(mnuLineEndType, qint64(4));
    pSetDefaultValue(cbCheckForUpdateAtStartup, false);
    pSetDefaultValue(cbCheckForReleaseVersionOnly, true);
    // The box is ticked by default, which SavePrefs stores as help tags not disabled.
    pSetDefaultValue(cbEnableHelpTags, true);
    pSetDefaultValue(cbTemplatesAreClean, false);
    // The label is passed as the thing to highlight, so the caption turns bold and not the number.
    pSetDefaultValue(fldRecursionLimit, qint64(10000), lblRecursionLimit);
    pSetDefaultValue(fldBacktrackingLimit, qint64(0), lblBacktrackingLimit);
    // Started even if nothing changed; the handler then simply finds an empty list.
    tmrUnhighlightControls->start();
}

void Wnd_Preferences::btnDefaultsAppearance_Action()
{
    // A font is passed as a string, so pSetDefaultValue looks for the row with that name instead
    // of a position.
    pSetDefaultValue(mnuPatternFont, Pref_Pattwick::kDefaultFontName());
    pSetDefaultValue(fldPatternFontSize, qint64(12), lblPatternFontSize);
    pSetDefaultValue(mnuTextFont, Pref_Pattwick::kDefaultFontName());
    pSetDefaultValue(fldTextFontSize, qint64(11), lblTextFontSize);
    // The picker itself is no kind that can be shown bold, so its label takes the mark.
    pSetDefaultValue(cvsMatchTextColor1, QColor(0, 0, 255), lblMatchColor1);
    pSetDefaultValue(cvsMatchTextColor2, QColor(128, 0, 255), lblMatchColor2);
    tmrUnhighlightControls->start();
}

// Picks the way to compare and set by the control's kind, and marks a control only if its value
// really changed. Settings are not written; the new values count once the window is accepted.
// Without a separate highlight the control itself is marked.
void Wnd_Preferences::pSetDefaultValue(QWidget *control, const QVariant &value, QWidget *highlight)
{
    bool changed = false;
    if (auto *box = qobject_cast<QCheckBox *>(control)) {
        if (box->isChecked() != value.toBool()) {
            box->setChecked(value.toBool());
            changed = true;
        }
    } else if (auto *menu = qobject_cast<QComboBox *>(control)) {
        // -1 stands for no matching row. It is also the index of a popup with nothing selected, so
        // it can be compared and set like any other.
        int wanted = -1;
        // The type of the value decides the search: a string is matched with the row texts,
        // anything else is taken as a row number.
        if (value.typeId() == QMetaType::QString) {
            for (int i = 0; i < menu->count(); ++i) {
                if (menu->itemText(i).compare(value.toString(), Qt::CaseInsensitive) == 0) {
                    wanted = i;
                    break;
                }
            }
        } else {
            const qint64 row = value.toLongLong();
            // A number outside the rows clears the selection: 4 selects the fifth row, but in a
            // popup of four rows it gives -1.
            wanted = row >= 0 && row < menu->count() ? int(row) : -1;
        }
        if (wanted != menu->currentIndex()) {
            // Emits currentIndexChanged, so for a font menu the sample follows the default at
            // once.
            menu->setCurrentIndex(wanted);
            changed = true;
        }
    } else if (auto *field = qobject_cast<QLineEdit *>(control)) {
        // Only the field's digits count, so "10,000" already holds 10000.
        if (M_TextUtils::KeepOnlyChars(field->text(), kDigits) != value.toString()) {
            // Setting the text emits textChanged, which also redraws the sample of a size field.
            field->setText(value.toString());
            changed = true;
        }
    } else if (auto *picker = qobject_cast<ColorPicker_HVN *>(control)) {
        const QColor color = value.value<QColor>();
        // Compares red, green, blue and alpha as 8-bit values, so two QColor objects that differ
        // only in how they were specified count as the same colour.
        if (picker->Value().rgba() != color.rgba()) {
            picker->SetValue(color);
            changed = true;
        }
    }
    if (changed)
        pHighlightControl(highlight ? highlight : control);
}

void Wnd_Preferences::pHighlightControl(QWidget *control)
{
    if (!canBeBold(control))
        return;
    setBold(control, true);
    // Pressing Defaults again before the timer fires can add a control twice; it then has its bold
    // removed twice, which changes nothing.
    zHighlighedControlList.append(control);
}

void Wnd_Preferences::tmrUnhighlightControls_Action()
{
    for (qsizetype i = 0; i < zHighlighedControlList.size(); ++i) {
        QWidget *control = zHighlighedControlList[i];
        // Entries may be null and are skipped. The weight is set to normal rather than restored,
        // so a control that was bold before would lose its weight here.
        if (control && canBeBold(control))
            setBold(control, false);
    }
    // Emptied so that the next press starts with only its own controls.
    zHighlighedControlList.clear();
}

void Wnd_Preferences::tmrAfterOpen_Action()
{
    // The field lies on the General page, which is the one shown at opening. The call waits for
    // the timer so that the window is already up and its own choice of first focus has been made.
    fldRecursionLimit->setFocus(Qt::OtherFocusReason);
    // With the whole number selected, typing replaces it straight away.
    fldRecursionLimit->selectAll();
}
