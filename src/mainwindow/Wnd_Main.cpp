/*
 * Runs a document window: builds and lays out its controls, and carries a change of pattern,
 * source or options through a search to the match list, the colours and the replaced text. Such
 * changes meet in pResetDispatch, whose timer starts a matcher thread; pCompleteSearch takes its
 * matches and arms sliced timers for the rows and colours, while the replaced text is built in
 * slices too. A generation number keeps a superseded search's results out. Long texts enter their
 * fields by sliced fills, and no search starts while the source is filling. Construction comes
 * first, then Open, which applies the settings.
 */
#include "mainwindow/Wnd_Main.h"

#include "code/M_CodeLiterals.h"
#include "code/M_CopyAsCode.h"
#include "core/AtomicFileWriter.h"
#include "core/M_AppFolders.h"
#include "core/M_Dialogs.h"
#include "core/M_HelpTags.h"
#include "core/M_Keyboard.h"
#include "core/M_TextFieldUtils.h"
#include "core/M_TextUtils.h"
#include "core/M_Windows.h"
#include "core/Pref_Pattwick.h"
#include "documents/FT_Documents.h"
#include "documents/M_DocumentFile.h"
#include "documents/M_DocumentPlacement.h"
#include "documents/M_Documents.h"
#include "documents/M_SourceText.h"
#include "documents/PattwickDocument.h"
#include "documents/SourceDropFilter.h"
#include "editors/EF_OwnerTextView.h"
#include "editors/EF_RegEx_Replace_Pattern.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "editors/EF_Searchable.h"
#include "editors/LongLines.h"
#include "engine/RegExMBS_HVN.h"
#include "engine/Thd_Matcher.h"
#include "export/FT_Export.h"
#include "export/M_MatchListExport.h"
#include "export/MatchListView.h"
#include "mainwindow/Btn_ModeElement.h"
#include "mainwindow/LB_Special.h"
#include "mainwindow/M_MainWindowLayout.h"
#include "mainwindow/M_MatchRows.h"
#include "mainwindow/M_ModeSwitch.h"
#include "mainwindow/M_RegExOptionsMenu.h"
#include "mainwindow/M_Relayout.h"
#include "mainwindow/M_SplitterMoves.h"
#include "mainwindow/MainMatcher.h"
#include "mainwindow/MainWindowGeometry.h"
#include "mainwindow/MatchHighlighter.h"
#include "mainwindow/MatchListDelegate.h"
#include "mainwindow/MatchListModel.h"
#include "mainwindow/RoundRectangle.h"
#include "mainwindow/SlicedTextFill.h"
#include "mainwindow/WindowSplitter.h"
#include "menus/M_InsertMenus.h"
#include "menus/M_InsertTokens.h"
#include "menus/M_MenuKeys.h"
#include "menus/M_WindowMenuEnabling.h"
#include "menus/MainMenuBar.h"
#include "platform/Appearance.h"
#include "platform/BusyCursor.h"
#include "platform/Clock.h"
#include "platform/DialogSeams.h"
#include "platform/IdleTimers.h"
#include "platform/MenuDispatch.h"
#include "platform/PositionMap.h"
#include "platform/RegExMBS.h"
#include "platform/RuntimeException.h"
#include "platform/SliceScheduler.h"
#include "platform/WindowName.h"
#include "platform/WindowRegistry.h"
#include "widgets/AKCore.h"
#include "widgets/AKTask.h"
#include "widgets/Lbl_LeftToRight.h"
#include "widgets/Lbl_ThreadSafeLabel.h"
#include "widgets/bevelButtonReplacement.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <utility>

// Shared by the windows of the process. Open puts the number into the untitled name and raises it
// at once, so a window that then takes a document's name has still used one up.
int Wnd_Main::zshNextWindowNumber = 1;

namespace
{

// The hooks are built on the first call and serve every window; SetWindowListHooks replaces the
// whole set at once.
Wnd_Main::WindowListHooks &windowListHooks()
{
    static Wnd_Main::WindowListHooks hooks;
    return hooks;
}

// A hook that was not set is an empty std::function, and calling one would throw
// std::bad_function_call, hence the test.
void callHook(const std::function<void(Wnd_Main *)> &hook, Wnd_Main *window)
{
    if (hook)
        hook(window);
}

// Use this where the settings must be there: it throws when they are not open. Close and
// Event_Activate test Current() themselves, so they also work without settings.
Pref_Pattwick &prefs()
{
    if (!Pref_Pattwick::Current())
        throw NilObjectException(QStringLiteral("The settings are not open."));
    return *Pref_Pattwick::Current();
}

// The platform's small user-interface font ("SmallSystem").
QFont smallSystemFont()
{
    return QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
}

// Whether two runs of the same length read alike, a line break as any line break. Most of two
// such texts is the same unit for unit: compared in blocks, a block that differs unit by unit.
bool readsAlike(QStringView held, QStringView text)
{
    // The loop is bounded by held alone, so text must have at least as many units; HoldsAsRead
    // checks this before it calls. A run of 130 units is compared as blocks of 64, 64 and 2. A
    // block whose bytes differ may still read alike, a CR against an LF for example, and is
    // therefore gone through unit by unit before the answer is no.
    constexpr qsizetype kBlock = 64;
    for (qsizetype from = 0; from < held.size(); from += kBlock) {
        const qsizetype n = std::min(kBlock, held.size() - from);
        if (std::memcmp(held.data() + from, text.data() + from, size_t(n) * sizeof(QChar)) == 0)
            continue;
        for (qsizetype k = from; k < from + n; ++k) {
            if (held[k] != text[k] &&
                !(EF_Special_Styled::IsLineBreak(held[k]) && EF_Special_Styled::IsLineBreak(text[k])))
                return false;
        }
    }
    return true;
}

QLabel *newLabel(QWidget *window, const QString &text)
{
    auto *label = new Lbl_LeftToRight(text, window);
    label->setFont(smallSystemFont());
    label->setAutoFillBackground(true);
    return label;
}

QLabel *newStatsLabel(QWidget *window, const QString &text, const QString &helpTag)
{
    // Left to right whatever character the line begins with.
    auto *label = new Lbl_LeftToRight(text, window);
    label->setFont(Pref_Pattwick::ApplicableFont(QStringLiteral("Lucida Console"), 10));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setAutoFillBackground(true);
    label->setToolTip(M_HelpTags::toolTip(helpTag));
    return label;
}

// The settings every canvas button of the window shares.
void setButtonDefaults(bevelButtonReplacement *button)
{
    button->SetButtonType(0);
    button->SetValue(false);
    button->SetMenuValue(0);
    button->SetIconAlign(0);
    button->SetIconDX(0);
    button->SetIconDY(0);
    button->SetHasBackColor(false);
    button->SetBackColor(QColor(0, 0, 0));
    button->SetTextColor(QColor(0, 0, 0));
    button->SetUseBevelButtonTextColor(false);
    button->SetBold(false);
    button->SetItalic(false);
    button->SetUnderline(false);
    button->mMouseIsDown = false;
    // A click on a button leaves the keyboard focus where it was. The selection handlers ask which
    // field has the focus to decide what follows what, so a button that took it would change their
    // answer.
    button->setFocusPolicy(Qt::NoFocus);
}

void setTextAreaDefaults(EF_Special_Styled *field, const QString &fontName, int fontSize)
{
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves the focus on instead of putting a tab character in. In the source field Ctrl+Tab
    // puts one in, through fldSource_KeyDown.
    field->setTabChangesFocus(true);
    field->setFont(Pref_Pattwick::ApplicableFont(fontName, fontSize));
}

// Three modes come from the design: Off sets the period but leaves the timer stopped, Single fires
// once, and the remaining one repeats. The period and the single-shot flag are set before the
// start, so the first run already follows them.
QTimer *configureTimer(QTimer *timer, const M_MainWindowLayout::TimerEntry &entry)
{
    timer->setInterval(entry.Period);
    timer->setSingleShot(entry.Mode == M_MainWindowLayout::TimerMode::Single);
    if (entry.Mode != M_MainWindowLayout::TimerMode::Off)
        timer->start();
    return timer;
}

// Arms a timer once, one period from now.
void armSingle(QTimer *timer)
{
    // Set on each arming, because the timer may have been designed with another mode. Starting a
    // running timer begins its period anew, so arming twice still gives one timeout.
    timer->setSingleShot(true);
    timer->start();
}

// The characters of what the replaced text shows at a position: a CR LF pair, one line break
// there, is two.
int shownCharacterLength(const EF_Special_Styled *field, int position)
{
    // The field's position is turned into an index of the UTF-16 text first, since the two need
    // not be equal. In the text a, CR, LF, b the answer at the CR is 2 and at the b it is 1. At
    // the end of the text it is 1 as well, although no character follows there.
    const QStringView text = field->TextView();
    const qsizetype at = field->Positions().ToUtf16(position);
    return at + 1 < text.size() && text.at(at) == QLatin1Char('\r') && text.at(at + 1) == QLatin1Char('\n')
               ? 2
               : 1;
}

} // namespace

// ---- Construction -----------------------------------------------------------------------------

Wnd_Main::Wnd_Main(QWidget *parent) : Wnd_Basic(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Wnd_Main"));
    // Layout has to run before CreateControls: it sets the margin for the menu bar, and pPlace
    // positions the controls relative to the contents rectangle that this margin leaves. Without
    // it they would lie as much too high as the bar is tall.
    Layout();
    CreateControls();
    // pAnchorTo measures the next resize from this size, so it is taken once the controls stand in
    // their designed frames and belong to exactly this client area.
    mAnchoredSize = ClientSize();
    MenuDispatch::AddMenuHandler(this, QStringLiteral("FileSaveReplacedTextAs"),
                                 [this] { return _FileSaveReplacedTextAs_Action(); });
    pRegisterCopyAndExportHandlers();
    pAddDocumentHandlers();
}

Wnd_Main::~Wnd_Main()
{
    // What this window's searches kept for their next ones goes back to the system once all of
    // the window is gone (its lists and texts with it): the windows still open keep their own.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &ChunkPool::GiveBack, Qt::QueuedConnection);
}

// The window has no parent and deletes itself on closing (WA_DeleteOnClose). A caller must neither
// delete it nor rely on the plain pointer after a close; a QPointer tells when it has gone.
Wnd_Main *Wnd_Main::NewDocumentWindow()
{
    auto *window = new Wnd_Main;
    window->show();
    WindowRegistry::BringToFront(window);
    return window;
}

void Wnd_Main::SetWindowListHooks(WindowListHooks hooks)
{
    windowListHooks() = std::move(hooks);
}

void Wnd_Main::Layout()
{
    mMenuBar = MainMenuBar::Instance().CreateMenuBar(this);
    mMenuBar->setObjectName(QStringLiteral("menuBar"));
    // The client area lies below the bar: the window's contents rectangle.
    const int bar = mMenuBar->sizeHint().height();
    setContentsMargins(0, bar, 0, 0);
    // The designed limits are those of the client area, so the bar's height is added to them. With
    // a bar of 22, a client height of 500 needs a window height of 522.
    setMinimumSize(M_MainWindowLayout::kMinimumSize.width(), M_MainWindowLayout::kMinimumSize.height() + bar);
    setMaximumSize(M_MainWindowLayout::kMaximumSize.width(), M_MainWindowLayout::kMaximumSize.height() + bar);
    // SetClientSize adds the contents margins to the size it is given, so it has to come after
    // setContentsMargins.
    SetClientSize(M_MainWindowLayout::kWindowSize);
    pLayOutMenuBar();
    WindowName::Set(this, QStringLiteral("Untitled"));
}

void Wnd_Main::CreateControls()
{
    _CreateControls0();
}

// Ties a control to its designed entry by name and, for the mode buttons, index. The entry gives
// the frame in client coordinates, the locks and the visibility; a name without an entry throws.
// The control also enters mLocks here, which is what makes pAnchorTo move it on a resize, and it
// is kept there as a plain pointer, so it has to live as long as the window. The object name set
// first is what pSetTabOrder later looks the fields up by.
void Wnd_Main::pPlace(QWidget *control, const QString &name, int index)
{
    control->setObjectName(name);
    const M_MainWindowLayout::ControlEntry *entry = M_MainWindowLayout::Control(name, index);
    if (!entry)
        throw NilObjectException(QStringLiteral("The layout has no control ") + name);
    SetClientGeometry(control, entry->Frame);
    mLocks.insert(control, entry->Locks);
    if (!entry->Visible)
        control->hide();
}

// The window owns the timer, and its period and mode come from the designed entry of that name; an
// unknown name throws. A timer that starts here fires from the event loop at the earliest, so
// callers can connect its timeout after this returns.
QTimer *Wnd_Main::pNewTimer(const QString &name)
{
    auto *timer = new QTimer(this);
    timer->setObjectName(name);
    for (const M_MainWindowLayout::TimerEntry &entry : M_MainWindowLayout::Timers()) {
        if (entry.Name == name)
            return configureTimer(timer, entry);
    }
    throw NilObjectException(QStringLiteral("The layout has no timer ") + name);
}

// Siblings stack in the order they are created, a later one over an earlier one, so moving a block
// here can change what covers what. Some handlers name members that are made further down; they
// read them when they run, not when they are set up. pWireMatchList comes last because it uses the
// fields, the list and the timers made before it.
void Wnd_Main::_CreateControls0()
{
    rrOutput = new RoundRectangle(this);
    pPlace(rrOutput, QStringLiteral("rrOutput"));
    rrOutput->SetBorderColor(QColor(0x8D, 0x8D, 0x8D));
    rrOutput->SetFillColor(QColor(0xE2, 0xE2, 0xE2));
    rrOutput->SetBorderWidth(1);
    rrOutput->SetCornerSize(16, 16);

    stxtReplace = newLabel(this, QStringLiteral("Replace Pattern:"));
    pPlace(stxtReplace, QStringLiteral("stxtReplace"));

    stxtSearch = newLabel(this, QStringLiteral("Search Pattern:"));
    pPlace(stxtSearch, QStringLiteral("stxtSearch"));

    btnOptions = new bevelButtonReplacement(this);
    pPlace(btnOptions, QStringLiteral("btnOptions"));
    setButtonDefaults(btnOptions);
    btnOptions->SetCaption(QStringLiteral("Options"));
    btnOptions->SetBevel(3);
    btnOptions->SetHasMenu(1);
    btnOptions->SetCaptionAlign(0);
    btnOptions->SetCaptionDelta(4);
    btnOptions->SetCaptionPlacement(1);
    btnOptions->SetTextFont(QStringLiteral("SmallSystem"));
    btnOptions->SetTextSize(0);
    btnOptions->SetTextUnit(bevelButtonReplacement::Default);
    btnOptions->setToolTip(M_HelpTags::toolTip(QStringLiteral(
        "Set the regular expression search options. You can change the defaults in Preferences.")));
    btnOptions->MouseDownHandler = [this](int x, int y) { return btnOptions_MouseDown(x, y); };
    connect(btnOptions, &bevelButtonReplacement::MenuAction, this, &Wnd_Main::btnOptions_MenuAction);

    stxtSourceStats = newStatsLabel(this, QStringLiteral("Source Stats"),
                                    QStringLiteral("Displays stats about the text in the Source field below, "
                                                   "including info about the character directly to the right "
                                                   "of the cursor."));
    pPlace(stxtSourceStats, QStringLiteral("stxtSourceStats"));
    mOpenHandlers.insert(stxtSourceStats, [this] { stxtSourceStats_Open(); });
    stxtSourceStats->installEventFilter(this);

    stxtSource = newLabel(this, QStringLiteral("Source Text:"));
    pPlace(stxtSource, QStringLiteral("stxtSource"));

    const auto insertButton = [this](const QString &name, const QString &helpTag) {
        auto *button = new bevelButtonReplacement(this);
        pPlace(button, name);
        setButtonDefaults(button);
        button->SetBevel(1);
        button->SetHasMenu(2);
        button->SetCaptionAlign(3);
        button->SetCaptionDelta(0);
        button->SetCaptionPlacement(1);
        button->SetTextFont(QStringLiteral("System"));
        button->SetTextSize(0);
        button->SetTextUnit(bevelButtonReplacement::Point);
        button->setToolTip(M_HelpTags::toolTip(helpTag));
        return button;
    };
    bbInsertSearchMenu =
        insertButton(QStringLiteral("bbInsertSearchMenu"),
                     QStringLiteral("Use this menu to insert acceptable tokens into the search "
                                    "pattern."));
    bbInsertReplaceMenu =
        insertButton(QStringLiteral("bbInsertReplaceMenu"),
                     QStringLiteral("Use this menu to insert acceptable tokens into the replace "
                                    "pattern, including any subexpressions."));
    connect(bbInsertSearchMenu, &bevelButtonReplacement::Open, this, &Wnd_Main::bbInsertSearchMenu_Open);
    connect(bbInsertSearchMenu, &bevelButtonReplacement::MenuAction, this,
            &Wnd_Main::bbInsertSearchMenu_MenuAction);
    bbInsertReplaceMenu->MouseDownHandler = [this](int x, int y) {
        return bbInsertReplaceMenu_MouseDown(x, y);
    };
    connect(bbInsertReplaceMenu, &bevelButtonReplacement::MenuAction, this,
            &Wnd_Main::bbInsertReplaceMenu_MenuAction);

    stxtReplacedStats =
        newStatsLabel(this, QStringLiteral("ReplacedStats"),
                      QStringLiteral("Displays stats about the text in the Replaced field below, "
                                     "including info about the character directly to the right "
                                     "of the cursor."));
    pPlace(stxtReplacedStats, QStringLiteral("stxtReplacedStats"));
    mOpenHandlers.insert(stxtReplacedStats, [this] { stxtReplacedStats_Open(); });
    stxtReplacedStats->installEventFilter(this);

    fldSearch = new EF_RegEx_Search_Pattern(this);
    fldSearch->setToolTip(M_HelpTags::toolTip(M_HelpTags::kSearchField()));
    pPlace(fldSearch, QStringLiteral("fldSearch"));
    setTextAreaDefaults(fldSearch, Pref_Pattwick::kDefaultFontName(), 12);
    connect(fldSearch, &EF_Special_Styled::textChange, this, &Wnd_Main::fldSearch_TextChange);
    connect(fldSearch, &EF_Special_Styled::modifyContextualMenu, this,
            &Wnd_Main::fldSearch_ModifyContextualMenu);

    const auto newSplitter = [this](const QString &name) {
        auto *splitter = new WindowSplitter(this);
        pPlace(splitter, name);
        splitter->CursorSmoothing = true;
        splitter->DockBefore = false;
        splitter->DockBeforeSize = 0;
        splitter->DockAfter = false;
        splitter->DockAfterSize = 0;
        splitter->DoubleClickAction = 0;
        splitter->WinStyle = 1;
        splitter->MacStyle = 3;
        splitter->LinuxStyle = 3;
        splitter->WinLiveMove = true;
        return splitter;
    };
    sptrBetweenPatterns = newSplitter(QStringLiteral("sptrBetweenPatterns"));
    // fldReplace does not exist yet at this point. The lambda holds the window and reads the
    // member when the bar raises Open, by which time the field has been made; passing the pointer
    // itself here would hand over an unset one. The null move function means the window has no
    // share of its own in this bar's moves, so a step leads straight to the relayout.
    pWireSplitter(sptrBetweenPatterns, 225, 225, nullptr, [this] {
        sptrBetweenPatterns->AddControl(fldSearch, true);
        sptrBetweenPatterns->AddControlNoResize(btnOptions, true);
        sptrBetweenPatterns->AddControl(fldReplace, false);
        sptrBetweenPatterns->AddControlNoResize(stxtReplace, false);
        sptrBetweenPatterns->AddControlNoResize(bbInsertReplaceMenu, false);
    });

    fldReplace = new EF_RegEx_Replace_Pattern(this);
    fldReplace->setToolTip(M_HelpTags::toolTip(M_HelpTags::kReplaceField()));
    pPlace(fldReplace, QStringLiteral("fldReplace"));
    setTextAreaDefaults(fldReplace, Pref_Pattwick::kDefaultFontName(), 12);
    connect(fldReplace, &EF_Special_Styled::textChange, this, &Wnd_Main::fldReplace_TextChange);
    connect(fldReplace, &EF_Pattern::patternKeyDown, this,
            [this](const QString &key, const QString &keyName, bool *consumed) {
                *consumed = fldReplace_KeyDown(key, keyName);
            });
    connect(fldReplace, &EF_Special_Styled::modifyContextualMenu, this,
            &Wnd_Main::fldReplace_ModifyContextualMenu);

    // Its long lines are laid out and drawn in pieces around what is shown, as the replaced
    // text's are.
    auto *source = new EF_OwnerTextView(this);
    source->SetLaysOutLinesLongerThan(LongLines::kViewLaidOutWhole);
    fldSource = source;
    fldSource->setToolTip(M_HelpTags::toolTip(M_HelpTags::kSourceField()));
    pPlace(fldSource, QStringLiteral("fldSource"));
    setTextAreaDefaults(fldSource, Pref_Pattwick::kDefaultFontName(), 11);
    connect(fldSource, &EF_Special_Styled::textChange, this, &Wnd_Main::fldSource_TextChange);
    pRegisterReadOnlyHandlers(fldSource);
    pRegisterSourceFillHandlers();
    fldSource->installEventFilter(this); // MouseEnter, MouseExit
    M_Keyboard::TrackKeys(fldSource);
    connect(fldSource, &EF_Special_Styled::keyDown, this,
            [this](const QString &key, bool *consumed) { *consumed = fldSource_KeyDown(key); });
    connect(fldSource, &EF_Special_Styled::selChange, this, &Wnd_Main::fldSource_SelChange);
    connect(fldSource, &EF_Special_Styled::opened, this, [this] {
        fldSource->setAcceptDrops(true);
        fldSource->AutomaticEverything(false);
    });
    connect(fldSource, &EF_Special_Styled::modifyContextualMenu, this,
            &Wnd_Main::fldSource_ModifyContextualMenu);
    connect(fldSource, &EF_Special_Styled::contextualMenuAction, this,
            [this](QAction *item, bool *handled) { *handled = fldSource_ContextualMenuAction(item); });

    fldReplaced = new EF_OwnerTextView(this);
    pPlace(fldReplaced, QStringLiteral("fldReplaced"));
    setTextAreaDefaults(fldReplaced, Pref_Pattwick::kDefaultFontName(), 11);
    fldReplaced->setReadOnly(true);
    // The selection stays visible while another control has the focus.
    fldReplaced->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    fldReplaced->setToolTip(M_HelpTags::toolTip(QStringLiteral(
        "This is what the Source looks like after the replace pattern is applied. Clicking on "
        "text here will show you the corresponding text in the Source above, and vice versa.")));
    pRegisterReadOnlyHandlers(fldReplaced);
    fldReplaced->installEventFilter(this);
    connect(fldReplaced, &EF_Special_Styled::selChange, this, &Wnd_Main::fldReplaced_SelChange);
    connect(fldReplaced, &EF_Special_Styled::textChange, this, &Wnd_Main::fldReplaced_TextChange);
    connect(fldReplaced, &EF_Special_Styled::opened, this,
            [this] { fldReplaced->AutomaticEverything(false); });

    fldStatus = new Lbl_ThreadSafeLabel(this);
    pPlace(fldStatus, QStringLiteral("fldStatus"));
    fldStatus->setWordWrap(true);
    fldStatus->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    fldStatus->setFont(QApplication::font());
    fldStatus->setTextInteractionFlags(Qt::NoTextInteraction);
    fldStatus->setAutoFillBackground(true);

    stxtMatches = newLabel(this, QStringLiteral("Match List:"));
    pPlace(stxtMatches, QStringLiteral("stxtMatches"));

    tmrModeSwitcher = pNewTimer(QStringLiteral("tmrModeSwitcher"));
    connect(tmrModeSwitcher, &QTimer::timeout, this, &Wnd_Main::tmrModeSwitcher_Action);

    lbMatchList = new LB_Special(this);
    pPlace(lbMatchList, QStringLiteral("lbMatchList"));
    lbMatchList->setFont(smallSystemFont());
    lbMatchList->setToolTip(M_HelpTags::toolTip(QStringLiteral(
        "Shows the matches that resulted from your search pattern. If your pattern has "
        "subexpressions, turn down the arrows to see those. Clicking on any item will highlight "
        "the corresponding text in the Source field and, if applicable, the Replaced field "
        "above.")));
    lbMatchList->installEventFilter(this);

    sptrBeforeMatchList = newSplitter(QStringLiteral("sptrBeforeMatchList"));
    sptrBeforeMatchList->MinBeforeArea = 361;
    sptrBeforeMatchList->MinAfterArea = 168;
    pWireSplitter(sptrBeforeMatchList, 361, 168, &Wnd_Main::pDoMoveMatchListSplitter, [this] {
        sptrBeforeMatchList->AddControl(rrOutput, true);
        sptrBeforeMatchList->AddControlNoResize(stxtMatches, false);
    });

    for (const int index : {1, 0}) {
        auto *button = new Btn_ModeElement(index, this);
        pPlace(button, QStringLiteral("btnMode"), index);
        setButtonDefaults(button);
        button->SetCaption(index == 0 ? QStringLiteral("Search") : QStringLiteral("Replace"));
        button->SetBevel(0);
        button->SetCaptionAlign(3);
        button->SetCaptionDelta(0);
        button->SetCaptionPlacement(1);
        button->SetHasMenu(0);
        button->SetTextFont(QStringLiteral("System"));
        button->SetTextSize(0);
        button->SetTextUnit(bevelButtonReplacement::Default);
        mBtnMode[size_t(index)] = button;
        connect(button, &bevelButtonReplacement::Action, this, [this, button] { btnMode_Action(button); });
    }

    cvsBackground = new QWidget(this);
    pPlace(cvsBackground, QStringLiteral("cvsBackground"));
    cvsBackground->setFocusPolicy(Qt::NoFocus);

    tmrCheckWindowSize = pNewTimer(QStringLiteral("tmrCheckWindowSize"));
    connect(tmrCheckWindowSize, &QTimer::timeout, this, &Wnd_Main::tmrCheckWindowSize_Action);
    IdleTimers::StopWhileInactive(tmrCheckWindowSize, this, QEvent::Resize);
    // This timer and the two highlighting timers get their actions in pWireMatchList, through
    // SliceScheduler. tmrDispatch is connected right here, to a plain slot.
    tmrPopulateListBox = pNewTimer(QStringLiteral("tmrPopulateListBox"));
    tmrUpdateSourceHighlighting = pNewTimer(QStringLiteral("tmrUpdateSourceHighlighting"));
    tmrDispatch = pNewTimer(QStringLiteral("tmrDispatch"));
    connect(tmrDispatch, &QTimer::timeout, this, &Wnd_Main::tmrDispatch_Action);
    tmrUpdateReplacedHighlighting = pNewTimer(QStringLiteral("tmrUpdateReplacedHighlighting"));

    sptrBetweenOutput = newSplitter(QStringLiteral("sptrBetweenOutput"));
    sptrBetweenOutput->MinBeforeArea = 233;
    sptrBetweenOutput->MinAfterArea = 297;
    // As with the bar between the patterns, stxtReplaced is created after this call and is read
    // when the bar opens.
    pWireSplitter(sptrBetweenOutput, 233, 297, &Wnd_Main::pDoMoveOutputSplitter, [this] {
        sptrBetweenOutput->AddControlNoResize(stxtReplaced, false);
        sptrBetweenOutput->AddControlNoResize(stxtReplacedStats, false);
    });

    sptrAfterPatterns = newSplitter(QStringLiteral("sptrAfterPatterns"));
    sptrAfterPatterns->MinBeforeArea = 126;
    sptrAfterPatterns->MinAfterArea = 402;
    pWireSplitter(sptrAfterPatterns, 126, 402, &Wnd_Main::pDoMoveAfterPatternSplitter, [this] {
        sptrAfterPatterns->AddControl(fldSearch, true);
        sptrAfterPatterns->AddControl(fldReplace, true);
        sptrAfterPatterns->AddControl(sptrBetweenPatterns, true);
        sptrAfterPatterns->AddControlNoResize(stxtSource, false);
        sptrAfterPatterns->AddControlNoResize(stxtSourceStats, false);
    });

    stxtReplaced = newLabel(this, QStringLiteral("Replaced Text:"));
    pPlace(stxtReplaced, QStringLiteral("stxtReplaced"));

    pSetTabOrder();
    pWireMatchList();
}

void Wnd_Main::pWireSplitter(WindowSplitter *splitter, int minBefore, int minAfter,
                             void (Wnd_Main::*shareMove)(int), std::function<void()> registerControls)
{
    // Open: the controls the bar moves itself, then its minimum areas; a move: the window's share
    // of it, then the whole relayout.
    connect(splitter, &WindowSplitter::Open, this, [splitter, minBefore, minAfter, registerControls] {
        registerControls();
        splitter->MinBeforeArea = minBefore;
        splitter->MinAfterArea = minAfter;
        splitter->DockBefore = false;
        splitter->DockAfter = false;
    });
    // By the time this signal arrives, DragBy has moved the bar and its registered controls.
    // shareMove receives just the vertical part of the step, and pAfterResize comes after it, so
    // the layout rules have the last word on the frames.
    connect(splitter, &WindowSplitter::SplitterMoved, this, [this, shareMove](int, int y) {
        if (shareMove)
            (this->*shareMove)(y);
        pAfterResize();
    });
}

void Wnd_Main::pSetTabOrder()
{
    // Keyboard focus moves among the text fields in their designed tab order.
    QList<QPair<int, QWidget *>> order;
    // The designed tab index is found by object name and the entry is used without a null test, so
    // the four fields must have gone through pPlace before this runs.
    for (QWidget *field : {static_cast<QWidget *>(fldSearch), static_cast<QWidget *>(fldReplace),
                           static_cast<QWidget *>(fldSource), static_cast<QWidget *>(fldReplaced)})
        order.append({M_MainWindowLayout::Control(field->objectName())->TabIndex, field});
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // setTabOrder links one pair at a time, so the pairs have to be set from the front. Fields
    // with the indexes 2, 5, 7 and 9 give the links 2 to 5, 5 to 7 and 7 to 9.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1).second, order.at(i).second);
}

void Wnd_Main::pRegisterReadOnlyHandlers(EF_Searchable *field)
{
    // The replaced text is the result of the replace, and the source is read-only while a large
    // text goes in: commands that would change them do nothing while the field is read-only,
    // instead of editing it behind the read-only flag.
    const char *const changing[] = {"EditPaste",
                                    "EditPasteSpecial",
                                    "ConvertLineEndingsToMac",
                                    "ConvertLineEndingsToUnix",
                                    "ConvertLineEndingsToWindows",
                                    "EditUndoer",
                                    "EditRedoer",
                                    "EditCut",
                                    "EditClear"};
    for (const char *name : changing) {
        const QString item = QString::fromLatin1(name);
        MenuDispatch::AddMenuHandler(field, item, [field, item] {
            // Asked when the command runs, not when the handler is registered: the replaced field
            // stays read-only, while the source field turns read-only for the length of a fill and
            // editable again afterwards. The same registration therefore serves both.
            if (field->ReadOnly())
                return true;
            // Cut and Delete belong to the text control's own operations, but for a large selection.
            if (item == QLatin1String("EditCut") || item == QLatin1String("EditClear"))
                return field->CutLargeSelection(item == QLatin1String("EditCut"));
            if (item == QLatin1String("EditPaste"))
                return field->_EditPaste_Action();
            if (item == QLatin1String("EditPasteSpecial"))
                return field->_EditPasteSpecial_Action();
            if (item == QLatin1String("ConvertLineEndingsToMac"))
                return field->_ConvertLineEndingsToMac_Action();
            if (item == QLatin1String("ConvertLineEndingsToUnix"))
                return field->_ConvertLineEndingsToUnix_Action();
            if (item == QLatin1String("ConvertLineEndingsToWindows"))
                return field->_ConvertLineEndingsToWindows_Action();
            if (item == QLatin1String("EditUndoer"))
                return field->_EditUndoer_Action();
            // EditRedoer is the one name of the list that the tests above leave over. A name added
            // to the list needs a test of its own, or it would end up redoing.
            return field->_EditRedoer_Action();
        });
    }
    // Takes entries away and gives none back: for an editable field it returns at once and leaves
    // the entries as the other enabling code set them. The names repeat the handler list above, so
    // a command added there belongs here as well.
    MenuDispatch::AddEnabler(field, [field] {
        if (!field->ReadOnly())
            return;
        for (const char *name :
             {"EditCut", "EditClear", "EditPaste", "EditPasteSpecial", "EditUndoer", "EditRedoer",
              "ConvertLineEndingsToMac", "ConvertLineEndingsToUnix", "ConvertLineEndingsToWindows"}) {
            if (QAction *entry = MainMenuBar::Instance().Lookup(QString::fromLatin1(name)))
                entry->setEnabled(false);
        }
    });
}

namespace
{
// The commands that read the whole source: on a part of it, while it goes in, they would act on
// less than the user sees coming.
const char *const kWholeSourceCommands[] = {"EditSelectAll", "EditFind", "EditFindAgain"};
} // namespace

void Wnd_Main::pRegisterSourceFillHandlers()
{
    for (const char *name : kWholeSourceCommands) {
        const QString item = QString::fromLatin1(name);
        MenuDispatch::AddMenuHandler(fldSource, item, [this, item] {
            // mSourceFill is created later, in pWireMatchList. That is in time because the lambda
            // follows the member when a command runs, not while the handlers are being registered.
            if (mSourceFill->IsFilling())
                return true;
            if (item == QLatin1String("EditFind"))
                return fldSource->_EditFind_Action();
            if (item == QLatin1String("EditFindAgain"))
                return fldSource->_EditFindAgain_Action();
            return fldSource->_EditSelectAll_Action();
        });
    }
    MenuDispatch::AddEnabler(fldSource, [this] {
        if (!mSourceFill->IsFilling())
            return;
        for (const char *name : kWholeSourceCommands) {
            if (QAction *entry = MainMenuBar::Instance().Lookup(QString::fromLatin1(name)))
                entry->setEnabled(false);
        }
    });
}

Btn_ModeElement *Wnd_Main::btnMode(int index) const
{
    if (index < 0 || index > 1)
        throw OutOfBoundsException(QStringLiteral("btnMode has the elements 0 and 1."));
    return mBtnMode[size_t(index)];
}

// ---- Client area --------------------------------------------------------------------------------

QSize Wnd_Main::ClientSize() const
{
    return contentsRect().size();
}

void Wnd_Main::SetClientSize(const QSize &size)
{
    const QMargins m = contentsMargins();
    resize(size.width() + m.left() + m.right(), size.height() + m.top() + m.bottom());
}

QRect Wnd_Main::ClientGeometry(const QWidget *control) const
{
    // Client coordinates start below the menu bar. With a bar of 22, a control at window position
    // y = 122 is at client position y = 100; SetClientGeometry adds the same offset back.
    return control->geometry().translated(-contentsRect().topLeft());
}

void Wnd_Main::SetClientGeometry(QWidget *control, const QRect &frame)
{
    // A negative width or height is stored as 0, so a frame read back through ClientGeometry can
    // differ from the one given here. The corner is not limited: Open parks controls at -1000 this
    // way.
    const QRect fitted(frame.topLeft(), QSize(qMax(0, frame.width()), qMax(0, frame.height())));
    control->setGeometry(fitted.translated(contentsRect().topLeft()));
}

M_LockAnchoring::Locks Wnd_Main::LocksOf(const QWidget *control) const
{
    // A control that was never placed gives default locks rather than an error.
    return mLocks.value(control);
}

void Wnd_Main::SetLocks(QWidget *control, const M_LockAnchoring::Locks &locks)
{
    mLocks.insert(control, locks);
}

// Applies the lock flags for the change from the size anchored last to the new one, not from the
// designed size. Frames that a splitter or the relayout changed in between are thus carried on
// from where they are. The old size has to stay in mAnchoredSize until the last control is done,
// because each frame is computed from both sizes; an equal size returns early, so a second call
// for the same resize moves nothing.
void Wnd_Main::pAnchorTo(const QSize &clientSize)
{
    if (!mAnchoredSize.isValid() || clientSize == mAnchoredSize)
        return;
    for (auto it = mLocks.cbegin(); it != mLocks.cend(); ++it) {
        auto *control = const_cast<QWidget *>(it.key());
        SetClientGeometry(
            control, M_LockAnchoring::Anchor(ClientGeometry(control), it.value(), mAnchoredSize, clientSize));
    }
    mAnchoredSize = clientSize;
}

void Wnd_Main::pLayOutMenuBar()
{
    if (mMenuBar)
        mMenuBar->setGeometry(0, 0, width(), contentsMargins().top());
}

// ---- Document state -------------------------------------------------------------------------------

void Wnd_Main::SetIsDirty(bool dirty)
{
    // While a document is being put in, zJustOpenedFlag holds the state at unchanged, whatever the
    // fields' text changes ask for. The flag has to be cleared afterwards, or edits by the user
    // would leave no mark either.
    zIsDirty = zJustOpenedFlag ? false : dirty;
    setWindowModified(zIsDirty); // the "*" of the title
}

QString Wnd_Main::DocumentFolderItem() const
{
    return zDocumentFolderItem.Resolve();
}

QString Wnd_Main::TitleForDocumentFile(const QString &file)
{
    const QString name = QFileInfo(file).fileName();
    const QString &extension = FT_Documents::PattwickDocument().Extension;
    if (M_TextUtils::EndsWith(name, extension))
        return name.left(name.size() - extension.size());
    return name;
}

void Wnd_Main::SetDocumentFolderItem(const QString &file)
{
    // An empty name takes the document away from the window: the file path is cleared and the
    // title returns to the untitled name that Open gave this window.
    if (file.isEmpty()) {
        zDocumentFolderItem = FolderItemAlias();
        setWindowFilePath(QString());
        WindowName::Set(this, zUntitledDocumentName);
        return;
    }
    const QString title = TitleForDocumentFile(file);
    zDocumentFolderItem = FolderItemAlias::FromFile(file);
    setWindowFilePath(file);
    WindowName::Set(this, title);
}

QString Wnd_Main::SourceFolderItem() const
{
    return M_SourceText::ResolveSaveInfo(zSourceFolderItemInfo);
}

void Wnd_Main::SetSourceFolderItem(const QString &file)
{
    // The comparison is between the stored save infos, not the paths. Choosing the source file
    // that is already recorded therefore leaves the document unchanged, and another one marks it
    // dirty.
    const QByteArray info = M_SourceText::SaveInfoFor(file);
    if (info == zSourceFolderItemInfo)
        return;
    zSourceFolderItemInfo = info;
    SetIsDirty(true);
}

int Wnd_Main::Save(const QString &file)
{
    return M_DocumentFile::Save(*this, file);
}

bool Wnd_Main::HasMatcherThread() const
{
    return zMatcherThread != nullptr;
}

// ---- Lifecycle ------------------------------------------------------------------------------------

void Wnd_Main::Open()
{
    // Only a window already placed goes down: moving one that was never placed would pin it at
    // Qt's default corner, with its title bar off the screen, instead of letting the window
    // system place it.
    if (testAttribute(Qt::WA_Moved))
        move(x(), y() + 10);

    zIsDoubleBuffered = M_Windows::CompositionEnabled();
    if (zIsDoubleBuffered) {
        cvsBackground->hide();
    } else {
        SetClientGeometry(cvsBackground, QRect(QPoint(0, 0), ClientSize()));
        cvsBackground->lower();
    }

    callHook(windowListHooks().RegisterMainWindow, this);
    callHook(windowListHooks().SetLastActiveMainWindow, this);

    // Every control is a direct child of the window already; the replace-only ones are hidden.
    for (QWidget *control : {static_cast<QWidget *>(fldReplace), static_cast<QWidget *>(stxtReplace),
                             static_cast<QWidget *>(sptrBetweenPatterns),
                             static_cast<QWidget *>(sptrBetweenOutput), static_cast<QWidget *>(fldReplaced),
                             static_cast<QWidget *>(stxtReplacedStats), static_cast<QWidget *>(stxtReplaced)})
        control->hide();

    // Measured from the designed layout before the relayout at the end of Open runs, since this
    // distance is what the relayout and the mode switch are given to work from. In a client area
    // 735 wide, a source field at 20 with a width of 695 gives 735 - 20 - 695 = 20.
    zStartingWidth = ClientSize().width();
    zFieldDistanceFromRightEdge =
        zStartingWidth - ClientGeometry(fldSource).left() - ClientGeometry(fldSource).width();

    zUntitledDocumentName = QStringLiteral("Untitled Pattwick ") + QString::number(zshNextWindowNumber);
    ++zshNextWindowNumber;
    WindowName::Set(this, zUntitledDocumentName);

    Pref_Pattwick &settings = prefs();
    zLineEndTypePref = MNU_LineEndingsMenu::ValidLineEndType(settings.DefaultRegExOptionLineEndType());
    // A first engine, so that the member is set before a search has run. pRunMatcher replaces it
    // with a new one for each search.
    zMyRegEx = std::make_shared<RegExMBS_HVN>(300);
    zMyRegExOptions = RegExOptions();
    zMyRegExOptions.CaseSensitive = settings.DefaultRegExOptionCaseSensitive();
    zMyRegExOptions.DotMatchAll = settings.DefaultRegExOptionDotMatchAll();
    zMyRegExOptions.Greedy = settings.DefaultRegExOptionGreedy();
    zMyRegExOptions.LineEndType = zLineEndTypePref;
    zMyRegExOptions.MatchEmpty = settings.DefaultRegExOptionMatchEmpty();
    // Not a setting: the replacement covers all the matches whatever the preferences say.
    zMyRegExOptions.ReplaceAllMatches = true;
    zMyRegExOptions.StringBeginIsLineBegin = settings.DefaultRegExOptionStringBeginIsLineBegin();
    zMyRegExOptions.StringEndIsLineEnd = settings.DefaultRegExOptionStringEndIsLineEnd();
    zMyRegExOptions.TreatTargetAsOneLine = settings.DefaultRegExOptionTreatTargetAsOneLine();
    // Has to follow the options above, because it ticks the menu from them. It may also change the
    // line-ending type, where that names no row of the menu.
    pConstructOptionsMenu();

    // rrOutput only keeps the appearance the window was last painted in.
    rrOutput->hide();
    QRect parked = ClientGeometry(rrOutput);
    parked.moveLeft(-1000);
    parked.setWidth(5);
    SetClientGeometry(rrOutput, parked);
    for (QWidget *control :
         {static_cast<QWidget *>(sptrBetweenOutput), static_cast<QWidget *>(fldReplaced)}) {
        QRect frame = ClientGeometry(control);
        frame.moveLeft(-1000);
        SetClientGeometry(control, frame);
    }

    zExpandedRowDB.clear();
    zMatchColorArr.clear();
    zMatchColorArr.append(SmartColor_HVN(settings.MatchTextHighlightColor1()));
    zMatchColorArr.append(SmartColor_HVN(settings.MatchTextHighlightColor2()));
    // This is 1 with the two colours appended above. pMatchColors stops at it, so a further colour
    // takes part once it is appended before this line.
    zMatchColorHighestIndex = int(zMatchColorArr.size()) - 1;

    btnMode(0)->SetValue(true);
    pAfterResize();
    fldSearch->setFocus();
    // Close unregisters by building an equal PrefNotifier from the same object and method, so the
    // two places have to change together.
    settings.RegisterNotifier(Preferences::PrefNotifier(this, &Wnd_Main::pPrefChanged));
    pApplyFonts();
    // Set late on purpose for those who ask: until now Resized anchors the controls but does not
    // run the layout rules, and a palette change is ignored. The two calls below make up for a
    // palette change that came before. FromDocument reads the flag too and shows the window first
    // when it is not open yet.
    mIsOpen = true;
    pStatusColor();
    Event_AppearanceCheck();
}

void Wnd_Main::pApplyFonts()
{
    Pref_Pattwick &settings = prefs();
    fldSearch->setFont(Pref_Pattwick::ApplicableFont(settings.PatternFont(), settings.PatternFontSize()));
    // The replace field takes its font from the search field, and the two text fields share one
    // font object's values. pPrefChanged depends on this pairing: it reads the font of the first
    // field and sets the changed one on both.
    fldReplace->setFont(fldSearch->font());
    const QFont text = Pref_Pattwick::ApplicableFont(settings.TextFont(), settings.TextFontSize());
    fldSource->setFont(text);
    fldReplaced->setFont(text);
}

void Wnd_Main::pConstructOptionsMenu()
{
    zOptionsMenu = std::make_unique<MNU_OptionsMenu>();
    const bool marks[] = {zMyRegExOptions.CaseSensitive,
                          zMyRegExOptions.DotMatchAll,
                          zMyRegExOptions.Greedy,
                          zMyRegExOptions.MatchEmpty,
                          zMyRegExOptions.StringBeginIsLineBegin,
                          zMyRegExOptions.StringEndIsLineEnd,
                          zMyRegExOptions.TreatTargetAsOneLine};
    for (int i = 0; i < 7; ++i)
        zOptionsMenu->OptionItem(i)->Checked = marks[i];
    // A type from the settings or a document that names no row is taken as "any line ending".
    zMyRegExOptions.LineEndType = zOptionsMenu->LineEndingsMenu()->CheckRow(zMyRegExOptions.LineEndType);
    zLineEndTypePref = MNU_LineEndingsMenu::ValidLineEndType(zLineEndTypePref);
}

// Returns true to keep the window open. An unchanged document closes without a question, and Don't
// Save closes too. Cancel, or a box closed in another way, keeps the window. After Save the window
// closes if the result is 0; with any other result it stays, and the error box appears unless the
// result is 2.
bool Wnd_Main::Event_CancelClose()
{
    if (!IsDirty())
        return false;
    WindowRegistry::BringToFront(this);
    QMessageBox box(this);
    box.setWindowModality(Qt::WindowModal);
    box.setWindowTitle(QStringLiteral("Pattwick"));
    box.setText(QStringLiteral("Save changes?"));
    QPushButton *save = box.addButton(QStringLiteral("&Save"), QMessageBox::AcceptRole);
    QPushButton *dontSave = box.addButton(QStringLiteral("&Don't Save"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    QAbstractButton *clicked = DialogSeams::ExecMessageBox(box);
    if (clicked == dontSave)
        return false;
    if (clicked != save)
        return true;
    const int result = Save();
    if (result == 0)
        return false;
    if (result != 2) {
        QMessageBox failed(this);
        failed.setWindowModality(Qt::WindowModal);
        failed.setText(QStringLiteral("An error occurred while saving."));
        failed.setStandardButtons(QMessageBox::Ok);
        DialogSeams::ExecMessageBox(failed);
    }
    return true;
}

void Wnd_Main::closeEvent(QCloseEvent *event)
{
    if (Event_CancelClose()) {
        event->ignore();
        return;
    }
    Wnd_Basic::closeEvent(event);
}

void Wnd_Main::Close()
{
    if (Pref_Pattwick::Current())
        Pref_Pattwick::Current()->UnregisterNotifier(
            Preferences::PrefNotifier(this, &Wnd_Main::pPrefChanged));
    callHook(windowListHooks().UnregisterMainWindow, this);
    // This abandons a matcher that is still running but leaves a finished one in place, so the
    // reset that follows is what lets go of the finished one. With the dispatch timer stopped as
    // well, no tick takes results into a closed window.
    pKillMatcherThread();
    zMatcherThread.reset();
    tmrDispatch->stop();
    tmrModeSwitcher->stop(); // no switch starts in a closed window
    zMouseInControl = nullptr;
}

void Wnd_Main::pKillMatcherThread()
{
    // A running search is dropped, never waited for: its thread ends on its own. A finished one
    // stays, since the status line shows its timings.
    if (zMatcherThread && zMatcherThread->IsRunning()) {
        zMatcherThread->Abandon();
        zMatcherThread.reset();
    }
    fldSource->setVisible(true);
}

void Wnd_Main::Event_Activate()
{
    // Setting the document to what its alias resolves to now brings the title and the file path up
    // to date. If it resolves to an empty name, the window goes back to its untitled name. A
    // window without a document is left alone.
    if (!zDocumentFolderItem.IsEmpty())
        SetDocumentFolderItem(DocumentFolderItem());
    if (Pref_Pattwick::Current())
        SetHelpTagsEnabled(!Pref_Pattwick::Current()->DisableHelpTags());
    callHook(windowListHooks().SetLastActiveMainWindow, this);
}

void Wnd_Main::Event_Deactivate()
{
    // The entries are looked up in the one MainMenuBar instance that the windows share, so a
    // caption changed for this window's state would still stand when another window comes to the
    // front. The plain captions are put back here for that reason.
    const struct {
        const char *name;
        const char *text;
    } captions[] = {{"FileReloadSource", "Reload Source"},
                    {"FileClose", "Close"},
                    {"EditCopyPatternAs", "Copy Pattern As"}};
    for (const auto &c : captions) {
        if (QAction *item = MainMenuBar::Instance().Lookup(QString::fromLatin1(c.name)))
            item->setText(QString::fromLatin1(c.text));
    }
}

void Wnd_Main::Event_AppearanceCheck()
{
    // The hidden rrOutput's fill remembers the appearance of the last check.
    const QColor light(0xE2, 0xE2, 0xE2);
    QColor dark(0xFF, 0xFE, 0xFE);
    dark.setAlpha(255 - 0xE6);
    // Just a marker, since rrOutput stays hidden: the dark one is nearly transparent (alpha 255 -
    // 230 = 25) and differs from the light one in any case. An equal marker means the appearance
    // has not changed, and the return below then saves a new search on each palette change. The
    // fill is created with the light value, so the first check of a window in a light appearance
    // does nothing, while in a dark one it recolours.
    const QColor marker = Appearance::isDarkMode() ? dark : light;
    if (rrOutput->FillColor() == marker)
        return;
    rrOutput->SetFillColor(marker);
    // The plain text takes the new appearance's colour; the match colours are redone by the search.
    fldSource->ClearStyles();
    fldSearch->ColorizePattern();
    fldReplace->ColorizePattern();
    RefreshSourceStyle();
}

void Wnd_Main::EnableMenuItems()
{
    M_WindowMenuEnabling::State state;
    state.shift = M_MenuKeys::ShiftKey();
    state.alt = M_MenuKeys::AltKey();
    state.doReplace = zDoReplace;
    // In search mode the replaced text counts as empty even if an earlier replace left some.
    state.replacedTextEmpty = !zDoReplace || zReplacedText.isEmpty();
    state.searchPatternEmpty = fldSearch->Pattern().isEmpty();
    state.sourceFolderItemInfo = zSourceFolderItemInfo;
    state.sourceFile = SourceFolderItem();
    state.documentFile = DocumentFolderItem();
    M_WindowMenuEnabling::Apply(state);
    // Comes after Apply, which works from the state alone, so that the entries stay disabled for
    // as long as a file is being read.
    if (M_SourceText::IsReadingFile(*this)) {
        for (const char *name : {"FileLoadSource", "FileReloadSource", "FileReload"}) {
            if (QAction *item = MainMenuBar::Instance().Lookup(QString::fromLatin1(name)))
                item->setEnabled(false);
        }
    }
    M_MatchListExport::EnableMenuItems(!zMatchListMBS.empty());
}

bool Wnd_Main::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        Event_Activate();
        break;
    case QEvent::WindowDeactivate:
        Event_Deactivate();
        break;
    case QEvent::Move:
        // Runs after the move event has been handled. The window is the timer's context object, so
        // the call is dropped if the window is destroyed first. The pending flag is tested again
        // when it runs, as another path may have fitted the frame by then.
        if (mFitFramePending)
            QTimer::singleShot(0, this, [this] { pFitFrameWhenPlaced(false); });
        break;
    case QEvent::PaletteChange:
        if (!mIsOpen)
            break;
        pStatusColor();
        Event_AppearanceCheck();
        break;
    default:
        break;
    }
    return Wnd_Basic::event(event);
}

bool Wnd_Main::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Polish:
        // take removes the handler as it returns it, so the label's statistics are filled in once,
        // on its first Polish event. For an object without a handler it returns an empty function,
        // which tests false.
        if (const auto handler = mOpenHandlers.take(watched))
            handler();
        break;
    case QEvent::Enter:
        if (watched == fldSource || watched == fldReplaced || watched == lbMatchList)
            pMouseEnter(watched);
        break;
    case QEvent::Leave:
        if (watched == fldSource || watched == fldReplaced || watched == lbMatchList)
            pMouseExit();
        break;
    case QEvent::Expose:
        // Moved after the window system's event, not inside it.
        if (mFitFramePending && watched == windowHandle())
            QTimer::singleShot(0, this, [this] { pFitFrameWhenPlaced(false); });
        break;
    default:
        break;
    }
    return Wnd_Basic::eventFilter(watched, event);
}

// ---- Resizing and the mode switch ----------------------------------------------------------------

void Wnd_Main::Resizing()
{
    Resized();
}

void Wnd_Main::Resized()
{
    pLayOutMenuBar();
    // The lock flags first, as the toolkit would have applied them, then the rules.
    pAnchorTo(ClientSize());
    if (!mIsOpen) // the window lays itself out when it opens
        return;
    pAfterResize();
    if (!zIsDoubleBuffered) {
        SetClientGeometry(cvsBackground, QRect(QPoint(0, 0), ClientSize()));
        cvsBackground->update();
    }
}

LayoutGeometry &Wnd_Main::Geometry()
{
    // Made on first use and kept for the life of the window, so the animations and the layout
    // rules work on the same adapter.
    if (!mGeometry)
        mGeometry = std::make_unique<MainWindowGeometry>(*this);
    return *mGeometry;
}

void Wnd_Main::tmrCheckWindowSize_Action()
{
    // Catches a client size for which no relayout has run. pAfterResize records the size it laid
    // out, and a difference from that record is what triggers it here; with an equal size a tick
    // costs two comparisons.
    const QSize size = ClientSize();
    if (size.height() != zResizedWindowHeight || size.width() != zResizedWindowWidth)
        pAfterResize();
}

void Wnd_Main::pAfterResize()
{
    M_Relayout::Run(Geometry(), {zDoReplace, zFieldDistanceFromRightEdge, {}});
    zResizedWindowWidth = ClientSize().width();
    zResizedWindowHeight = ClientSize().height();
}

void Wnd_Main::pDoMoveAfterPatternSplitter(int delta)
{
    M_SplitterMoves::MoveAfterPatternSplitter(Geometry(), delta, zDoReplace);
}

void Wnd_Main::pDoMoveMatchListSplitter(int delta)
{
    M_SplitterMoves::MoveMatchListSplitter(Geometry(), delta, zDoReplace);
}

void Wnd_Main::pDoMoveOutputSplitter(int delta)
{
    // The bar is hidden in the search layout, where the fields it would share are not shown.
    if (zDoReplace)
        M_SplitterMoves::MoveOutputSplitter(Geometry(), delta);
}

void Wnd_Main::btnMode_Action(Btn_ModeElement *button)
{
    // Records the wish and leaves the switch to the timer. A second click before the timeout
    // overwrites zMode and starts the period again, so one switch to the last chosen mode takes
    // place.
    zMode = button->Index();
    armSingle(tmrModeSwitcher);
}

void Wnd_Main::tmrModeSwitcher_Action()
{
    // The -1 stands in for a mode and is resolved together with zMode, which btnMode_Action or
    // FromDocument set before arming this timer. If the switch comes from a document just put in,
    // the changed state is cleared before the flag goes down, after which edits count again.
    pSwitchMode(-1);
    if (zJustOpenedFlag) {
        SetIsDirty(false);
        zJustOpenedFlag = false;
        show();
    }
}

void Wnd_Main::pSwitchMode(int mode)
{
    // Read before the switch begins, because pAfterAnimation clears the flag and the end of this
    // method still needs to know.
    const bool justOpened = zJustOpenedFlag;
    const bool controlDown = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
    mode = M_ModeSwitch::Resolve(mode, zMode);
    if (mode == 0 || mode == 1) {
        btnMode(0)->SetValue(mode == 0);
        btnMode(1)->SetValue(mode == 1);
    }
    // If Begin gives no moves, no animation starts, its completion does not run, and zDoReplace
    // keeps its value. zMode is set in both cases, so the two can differ for a while; the searches
    // and the layout go by zDoReplace.
    if (const auto moves = M_ModeSwitch::Begin(Geometry(), mode, controlDown, zFieldDistanceFromRightEdge)) {
        // Closing the window drops its queued moves, so the completion never outlives it.
        QPointer<Wnd_Main> self(this);
        // mGeometry can be used directly here because the call of Geometry() in the condition
        // above has made it. The completion gets its own copy of the moves, as the original ends
        // with this block while the animation goes on. It checks the QPointer before it touches
        // the window.
        mGeometry->AnimateSwitch(*moves, [self, targets = *moves](const std::shared_ptr<AKTask> &task) {
            if (!self)
                return;
            // The frames overrode any resize made while they ran, and the relayout never sets
            // the source's width. A control a later switch moves on is that switch's to fit.
            const auto movedOn = [&geometry = *self->mGeometry](Ctl control) {
                const QWidget *widget = geometry.Widget(control);
                const auto &queue = AKCore::TaskQueue();
                return std::any_of(
                    queue.cbegin(), queue.cend(),
                    [widget](const std::shared_ptr<AKTask> &queued) { return queued->Item() == widget; });
            };
            M_ModeSwitch::FitMovedToWindow(self->Geometry(), targets, movedOn);
            self->pAfterAnimation(task);
        });
        zDoReplace = mode == 1;
    }
    zMode = mode;
    if (justOpened)
        SetIsDirty(false);
}

void Wnd_Main::pAfterAnimation(const std::shared_ptr<AKTask> &)
{
    if (zDoReplace)
        M_ModeSwitch::ShowReplaceOnly(Geometry());
    pAfterResize();
    zJustOpenedFlag = false;
    // The layout's search, without restarting a pending period; a full search already pending
    // stays one.
    const DispatchMode wanted = zMode == 0 ? DispatchMode::Search : DispatchMode::ReplaceOnly;
    if (!(wanted == DispatchMode::ReplaceOnly && zDispatchMode == DispatchMode::Search))
        zDispatchMode = wanted;
    // Repeating, because the same timer first starts the search and then polls for its end.
    tmrDispatch->setSingleShot(false);
    if (!tmrDispatch->isActive())
        tmrDispatch->start();
}

// ---- Requests and the dispatch ----------------------------------------------------------------------

void Wnd_Main::pResetDispatch(DispatchMode mode)
{
    // A full search still waiting for its turn stays a full search when the replace pattern
    // changes as well: the source must be searched and coloured anew.
    if (mode == DispatchMode::ReplaceOnly && zDispatchMode == DispatchMode::Search)
        mode = DispatchMode::Search;
    // The mode tells the next tick what to do. If a search is under way, this replaces Matching
    // with a request, so the tick drops the running search and starts another instead of taking
    // its results.
    zDispatchMode = mode;
    tmrDispatch->setSingleShot(false);
    // start() on a running timer begins its period anew. Typing with shorter pauses than the
    // period therefore keeps putting the search off until the typing rests.
    tmrDispatch->start();
    // Through the label's own requests, so that no earlier request can show after this one.
    if (mode != DispatchMode::Idle)
        fldStatus->TextThreadSafe(QString());
}

void Wnd_Main::RefreshSourceStyle()
{
    // The flag saves clearing twice: it goes up with the first clearing and down when a
    // highlighting slice runs. A run of keystrokes clears the colours once and asks for a search
    // each time.
    if (!zSourceStyleCleared) {
        pClearSourceStyles();
        zSourceStyleCleared = true;
    }
    pResetDispatch(DispatchMode::Search);
}

void Wnd_Main::tmrDispatch_Action()
{
    try {
        pDispatchTick();
    } catch (...) {
        // Reported by the application's handler; stopped first, so it cannot recur every period.
        tmrDispatch->stop();
        zDispatchMode = DispatchMode::Idle;
        throw;
    }
}

void Wnd_Main::pDispatchTick()
{
    // The timer drives a small state machine: Search or ReplaceOnly starts the matcher and leads
    // to Matching, Matching waits for the thread's end and leads to Idle, and a tick in Idle stops
    // the timer. After the results are in, one more tick thus passes before the timer rests,
    // unless a new request has come meanwhile.
    switch (zDispatchMode) {
    case DispatchMode::Idle:
        pKillMatcherThread();
        tmrDispatch->stop();
        return;
    case DispatchMode::Search:
    case DispatchMode::ReplaceOnly:
        pStartSearch();
        return;
    case DispatchMode::Matching:
        pCompleteSearch();
        return;
    }
}

void Wnd_Main::pStartSearch()
{
    // Before the early returns below, so that a search on outdated text is given up even where no
    // new one can start.
    pKillMatcherThread();
    if (mSourceFill->IsFilling()) {
        // Not on a part of the source: the search starts when all of it is in.
        tmrDispatch->stop();
        // zDispatchMode keeps the request. The source's text change at the end of the fill goes
        // through RefreshSourceStyle, which starts the timer again.
        return;
    }
    if (fldSource->TextView().isEmpty() || fldSearch->Text().isEmpty()) {
        zDispatchMode = DispatchMode::Idle;
        // The rows read their matches through a pointer to zMatchListMBS (pWireMatchList), so they
        // go before the list is emptied. The same order holds in the full-search branch below.
        pDeleteMatchRows();
        zMatchListMBS.clear();
        if (!zSourceStyleCleared) {
            pClearSourceStyles();
            zSourceStyleCleared = true;
        }
        pSetReplacedText(QString());
        pUpdateStatusField(QString(), false, true);
        UpdatePattwickTagHighlighting(fldSource);
        if (zDoReplace)
            UpdatePattwickTagHighlighting(fldReplaced);
        return;
    }

    // A replace-only pass runs the matcher again, but the source and the search pattern are
    // unchanged, so the match positions are too: the rows and the source colours can stay until
    // the new records arrive. Without earlier matches nothing is worth keeping, and the full
    // branch runs instead. Should such a pass interrupt the colouring of the source, the pending
    // flag carries that over, even through several replace edits in a row, until pCompleteSearch
    // colours the source.
    if (zDoReplace && zDispatchMode == DispatchMode::ReplaceOnly && !zMatchListMBS.empty()) {
        mReplaceOnlyStart = true;
        // Colouring the source that this search stops must be finished when it ends.
        mSourceHighlightPending = mSourceHighlightPending || tmrUpdateSourceHighlighting->isActive();
        pUpdateStatusField(QStringLiteral("Processing replace..."), false, true);
    } else {
        mReplaceOnlyStart = false;
        mSourceHighlightPending = false;
        pUpdateStatusField(QStringLiteral("Processing search..."), false, true);
        pDeleteMatchRows();
        zMatchListMBS.clear();
        if (!zSourceStyleCleared) {
            pClearSourceStyles();
            zSourceStyleCleared = true;
        }
    }
    // The text of an earlier failure must not outlive a new search, or pCompleteSearch would show
    // it again and skip the replace. Emptying the replaced text also gives up a build that is
    // still running.
    mReplaceFailedText.clear();
    pSetReplacedText(QString());
    // Both sliced jobs may be halfway through the previous results. They are stopped here and
    // armed again from the beginning when new matches have been taken.
    tmrUpdateSourceHighlighting->stop();
    tmrPopulateListBox->stop();
    pRunMatcher(zDoReplace);
}

void Wnd_Main::pRunMatcher(bool doReplace)
{
    // A new engine for each search, not the old one set up again: an abandoned search ends on its
    // own time and may still be working with the previous engine.
    zMyRegEx = std::make_shared<RegExMBS_HVN>(300);
    // Sets the options on the engine just made, so it has to follow that line. It must also
    // precede the reading of the recursion limit below, which is taken from the engine after the
    // preferences have been applied to it.
    pSetAllRegExOptionsFromMenu();
    MainMatcher::Inputs inputs;
    inputs.Engine = zMyRegEx;
    inputs.DoReplace = doReplace;
    inputs.SearchPattern = fldSearch->Text();
    if (doReplace)
        inputs.ReplacementPattern = fldReplace->Text();
    inputs.SourceText = fldSource->Text();
    inputs.RecursionLimit = qint64(zMyRegEx->MatchLimitRecursion());
    inputs.Priority = 8;
    // The number goes into the matcher and into the queued notice of its end. Both are compared
    // with mSearchGeneration later, so whatever arrives from a search that has since been replaced
    // is ignored.
    inputs.Generation = ++mSearchGeneration;
    zMatcherThread = CreateMatcher(std::move(inputs));
    ++mSearchesStarted;
    zMatcherThread->Start();
    // Set after Start, so that an exception from it does not leave the mode at Matching. A thread
    // may end before the connection below is made, and its notice is then missed; the repeating
    // dispatch timer still finds it stopped on its next tick. The connection is queued, which
    // brings the notice to the window's own thread.
    zDispatchMode = DispatchMode::Matching;
    // The results are taken as soon as the search has ended, not at the next poll.
    if (Thd_Matcher *thread = zMatcherThread->Thread())
        connect(
            thread, &Thd_Matcher::Finished, this,
            [this, search = mSearchGeneration] { pSearchEnded(search); }, Qt::QueuedConnection);
}

std::unique_ptr<MainMatcher> Wnd_Main::CreateMatcher(MainMatcher::Inputs inputs)
{
    return std::make_unique<MainMatcher>(std::move(inputs));
}

void Wnd_Main::pSearchEnded(quint64 search)
{
    // Only the current search's end counts; an abandoned one's is of no interest.
    if (search != mSearchGeneration || zDispatchMode != DispatchMode::Matching || !zMatcherThread)
        return;
    // The thread reports its end a moment before it counts as stopped.
    if (zMatcherThread->IsRunning()) {
        // Asks again a millisecond later with the same search number, so the retries end by
        // themselves once another search has started.
        QTimer::singleShot(1, this, [this, search] { pSearchEnded(search); });
        return;
    }
    // Goes through the timer's action rather than straight to pCompleteSearch, so that an
    // exception stops the dispatch in the same way as on a tick.
    tmrDispatch_Action();
}

void Wnd_Main::pCompleteSearch()
{
    if (!zMatcherThread) {
        zDispatchMode = DispatchMode::Idle;
        return;
    }
    // The mode stays Matching, and the next tick asks again.
    if (zMatcherThread->IsRunning())
        return;
    // Set before the results are handled, not after: pReplaceTooLarge below starts a second run,
    // which sets the mode to Matching, and a later Idle would undo that.
    zDispatchMode = DispatchMode::Idle;
    // Only the latest search's results are ever shown.
    if (zMatcherThread->Generation() != mSearchGeneration)
        return;
    zIncompleteSearch = zMatcherThread->IncompleteSearch();
    if (zIncompleteSearch && zMatcherThread->ErrorCode() == RegExMBS::kReplacementTooLarge) {
        pReplaceTooLarge();
        return;
    }
    if (zIncompleteSearch) {
        pUpdateStatusField(zMatcherThread->ErrorMessage(), true, true);
        return;
    }
    // On an error the matches are not taken. After a full search the list and its rows were
    // already emptied by pStartSearch; after a replace-only pass the earlier ones stay, and the
    // message stands beside them.
    if (zMatcherThread->ErrorCode() != 0 || !zMatcherThread->ErrorMessage().isEmpty()) {
        pUpdateStatusField(
            M_StatusText::SearchErrorText(zMatcherThread->ErrorMessage(), zMatcherThread->ErrorCode(),
                                          zMatcherThread->ErrorOffset(), zMatcherThread->SearchPattern()),
            true, true);
        return;
    }
    // After a replace-only pass the old rows are still up at this moment and read the new list
    // through the model's pointer. The search was the same, so they fit until pPopulateListBox has
    // rebuilt them.
    zMatchListMBS = zMatcherThread->TakeMatchList();
    // A replace-only pass leaves the source's colours alone, since its matches are where they
    // were, unless it had cut their colouring short.
    if (!mReplaceOnlyStart || mSourceHighlightPending) {
        mSourceHighlightPending = false;
        pUpdateSourceHighlighting();
    }
    pPopulateListBox();
    // This is the second run after a replacement that grew too large: the matches are listed, the
    // error stays in the status line, and no replaced text is built, although the window is in
    // replace mode.
    if (!mReplaceFailedText.isEmpty()) {
        pUpdateStatusField(mReplaceFailedText, true, true);
        return;
    }
    bool replaced = true;
    if (zDoReplace) {
        pUpdateStatusField(QStringLiteral("Processing replace..."), false, true);
        replaced = pPerformReplace();
    }
    // A failed replace has written its own error to the status line, which the result line would
    // cover.
    if (replaced)
        pUpdateStatusField(QString(), false, true);
}

void Wnd_Main::pReplaceTooLarge()
{
    // Only the replace failed; the search itself was complete.
    zIncompleteSearch = false;
    // The message has to be read before pRunMatcher, which replaces the matcher it comes from. The
    // stored text also tells pCompleteSearch, after the second run, to list the matches without
    // replacing; the next pStartSearch clears it.
    mReplaceFailedText = QStringLiteral("Error during replace: ") + zMatcherThread->ErrorMessage();
    // The matcher made no records past the bound: the same search again (the fields are as it
    // found them) without the replacement lists them all, none with an earlier replace's text.
    pRunMatcher(false);
}

bool Wnd_Main::pPerformReplace()
{
    zReplaceRunning = true;
    try {
        const QString source = fldSource->Text();
        const QString search = fldSearch->Text();
        // Must come before the builder is made below, because pSetReplacedText discards a builder
        // it finds.
        pSetReplacedText(QString());
        fldReplaced->ClearStyles();
        // Stays 0 until the build has completed, and the insert menu of the replace pattern is
        // filled with this count.
        zSubexpressionCount = 0;
        if (!source.isEmpty() && !search.isEmpty()) {
            pUpdateStatusField(QStringLiteral("Processing replace..."), false, true);
            // Built and put into its field in slices (the first one now); the replacements are
            // coloured once the text is in.
            mReplacedBuild = std::make_unique<M_ReplaceText::Builder>(source, zMatchListMBS);
            pBuildReplacedTextSlice();
            UpdatePattwickTagHighlighting(fldReplaced);
        }
        pUpdateStatusField(QString(), false, true);
    } catch (const std::exception &e) {
        pReplaceFailed(e);
        zReplaceRunning = false;
        return false;
    }
    zReplaceRunning = false;
    return true;
}

void Wnd_Main::pReplaceFailed(const std::exception &e)
{
    // This text serves for any standard exception. A RuntimeException replaces it with its own
    // message, and where that is empty, with a general text and the error number: number 5 without
    // a message reads Unknown error during replace (5), and number 0 is left out.
    QString text = QStringLiteral("Error during replace: ") + QString::fromLocal8Bit(e.what());
    if (const auto *failure = dynamic_cast<const RuntimeException *>(&e)) {
        text = QStringLiteral("Error during replace: ") + failure->Message();
        if (failure->Message().isEmpty()) {
            text = QStringLiteral("Unknown error during replace");
            if (failure->ErrorNumber() != 0)
                text += QStringLiteral(" (") + QString::number(failure->ErrorNumber()) + QLatin1Char(')');
        }
    }
    pSetReplacedText(QString());
    pUpdateStatusField(text, true, true);
}

void Wnd_Main::pBuildReplacedTextSlice()
{
    if (!mReplacedBuild)
        return;
    SliceScheduler::Instance().NoteSliceRan();
    const long long started = Clock::Ticks();
    bool complete = false;
    try {
        // The builder is given a question to ask while it works: whether more than 3 ticks have
        // passed since this slice began. It returns true when the whole text is built; otherwise
        // the timer is armed for the next slice, and the builder keeps its place.
        complete = mReplacedBuild->Step([started] { return Clock::Ticks() - started > 3; });
    } catch (...) {
        // A builder that has thrown is dropped, so that a slice still to come finds none and
        // returns at once. The exception goes on to pPerformReplace for the first slice and to the
        // timer's action for the others; both hand it to pReplaceFailed.
        mReplacedBuild.reset();
        throw;
    }
    if (!complete) {
        armSingle(tmrBuildReplacedText);
        return;
    }
    // The count and the text are read before the builder goes. It has to be gone before
    // pSetReplacedText, which takes an existing builder for a replace to be given up.
    zSubexpressionCount = mReplacedBuild->SubexpressionCount();
    const QString replaced = mReplacedBuild->Take();
    mReplacedBuild.reset();
    pSetReplacedText(replaced, true);
}

void Wnd_Main::tmrBuildReplacedText_Action()
{
    try {
        pBuildReplacedTextSlice();
    } catch (const std::exception &e) {
        pReplaceFailed(e);
    }
}

void Wnd_Main::pSetReplacedText(const QString &exact, bool highlight)
{
    // A replace still being built is given up for this text.
    if (mReplacedBuild) {
        mReplacedBuild.reset();
        tmrBuildReplacedText->stop();
    }
    // The field reads the text from here, exactly: a CR LF pair is one line break there but keeps
    // its two characters, so positions in the replaced text are the field's.
    zReplacedText = exact;
    // The coloured ranges belong to positions of the old text, so they are cleared before the new
    // one enters the field.
    mReplacedHighlighter->Clear();
    // Set before Start, because a short text is filled in and reports Finished within that call.
    // pReplacedTextFilled reads the flag then and would miss one that was set afterwards.
    mHighlightReplacedWhenFilled = highlight;
    // The caret the new text puts at its start is the window's, not a place the user chose: while
    // the field has the focus it would otherwise select the source's start.
    fldReplaced->SetDisableSelChange(true);
    const auto enable = qScopeGuard([this] { fldReplaced->SetDisableSelChange(false); });
    mReplacedFill->Start(zReplacedText);
}

void Wnd_Main::pUpdateStatusField(const QString &text, bool isError, bool refresh)
{
    // Remembered apart from the colour, so that a palette change can work the colour out again
    // through pStatusColor while the same message stays up.
    mStatusIsError = isError;
    pStatusColor();
    // A non-empty text is shown as given. An empty one does not clear the line: it asks for the
    // result line, composed from the present number of matches, the selected row and the timings.
    if (!text.isEmpty()) {
        fldStatus->TextThreadSafe(text);
    } else {
        M_StatusText::Result result;
        result.HasSearchText = !fldSearch->Text().isEmpty();
        result.HasSourceText = !fldSource->TextView().isEmpty(); // no copy of a long text
        result.MatchCount = qint64(zMatchListMBS.size());
        result.Selected = pSelectedMatch();
        // A finished matcher is kept until the next search for these timings. Without one the
        // defaults of the result stand.
        if (zMatcherThread) {
            result.TotalMicroseconds = zMatcherThread->TotalMicroseconds();
            result.AverageMicroseconds = zMatcherThread->AverageMicroseconds();
        }
        result.IncompleteSearch = zIncompleteSearch;
        fldStatus->TextThreadSafe(M_StatusText::ResultLine(result));
    }
    if (refresh)
        fldStatus->RefreshThreadSafe(false);
}

QString Wnd_Main::pMicrosecondsToBestString(double microseconds)
{
    return M_StatusText::MicrosecondsToBestString(microseconds);
}

void Wnd_Main::pSetAllRegExOptionsFromMenu()
{
    // The menu's check marks are the source: they are copied into zMyRegExOptions and from there,
    // with the limits from the settings, onto the engine. A mark changed between two searches
    // takes effect with the next one.
    M_RegExOptionsMenu::SetAllRegExOptionsFromMenu(*zOptionsMenu, zMyRegExOptions, zLineEndTypePref);
    if (zMyRegEx)
        M_RegExOptionsMenu::SetRegExMBSOptionsFromRegExOptions(*zMyRegEx, zMyRegExOptions, zLineEndTypePref,
                                                               prefs());
}

void Wnd_Main::pModeStringsFromOptions(QStringList &onLetters, QStringList &offLetters, bool withDotAll,
                                       bool withUngreedy) const
{
    M_RegExOptionsMenu::ModeStringsFromOptions(*zOptionsMenu, onLetters, offLetters, withDotAll,
                                               withUngreedy);
}

QString Wnd_Main::pInsertOptionsIntoSearchPattern(const QString &pattern, bool withDotAll,
                                                  bool withUngreedy) const
{
    return M_RegExOptionsMenu::InsertOptionsIntoSearchPattern(pattern, *zOptionsMenu, withDotAll,
                                                              withUngreedy);
}

QString Wnd_Main::pGetOptionAsString(int index, bool invert) const
{
    return M_RegExOptionsMenu::GetOptionAsString(*zOptionsMenu, index, invert);
}

bool Wnd_Main::_FileSaveReplacedTextAs_Action()
{
    try {
        DialogSeams::FileDialogRequest request;
        request.kind = DialogSeams::FileDialogRequest::Save;
        request.parent = this;
        const FT_Export::FileType &type = FT_Export::TextTxt();
        request.directory = zReplacedTextFileName;
        request.filter = type.Filter();
        // Drops the first character, the dot: an extension of .txt becomes the suffix txt, which
        // is the form a file dialog expects.
        request.defaultSuffix = type.Extension.mid(1);
        const QString path = DialogSeams::ExecFileDialog(request);
        if (path.isEmpty())
            return true;
        if (QFileInfo(path).isDir()) {
            M_Dialogs::ShowMessage(QStringLiteral("Can't replace a folder with a file."),
                                   QStringLiteral("OK"));
            return true;
        }
        // Remembered before the file is written, so the next dialog starts from this name even if
        // the save fails.
        zReplacedTextFileName = path;
        const BusyCursor busy;
        // Saved from the window's own copy, not from the field. The copy is complete as soon as
        // the text has been built, while the field may still be receiving pieces of it.
        AtomicFileWriter::Save(path, M_TextUtils::ToPlatformLineBreaks(zReplacedText).toUtf8());
    } catch (const RuntimeException &e) {
        qWarning("Saving the replaced text failed: %s", e.what());
        // The old file is intact; the message says why the new one is not there.
        M_Dialogs::ShowMessage(QStringLiteral("An unknown error has occurred."), QStringLiteral("OK"),
                               e.Message());
    } catch (const std::exception &e) {
        qWarning("Saving the replaced text failed: %s", e.what());
        M_Dialogs::ShowMessage(QStringLiteral("An unknown error has occurred."), QStringLiteral("OK"));
    }
    return true;
}

void Wnd_Main::pStatusColor()
{
    // Only an error is red; everything else is written in the appearance's own text colour.
    fldStatus->TextColorThreadSafe(mStatusIsError ? QColor(0xFF, 0, 0)
                                                  : palette().color(QPalette::WindowText));
}

void Wnd_Main::pPrefChanged(Preferences &, const QString &key, const QString &newValue, const QString &)
{
    const auto is = [&key](const char *name) {
        return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    // A font name or size applied to a pair of fields; size 0 is the system size.
    const auto changeFont = [&newValue](QWidget *first, QWidget *second, bool name) {
        // Starts from the first field's font, so a new name keeps the size and a new size keeps
        // the name. A size of 12 is taken as it is, 5000 is held to 1000, and 0 or less gives the
        // size of the system's fixed-width font.
        QFont font = first->font();
        const qint64 size = Preferences::IntegerFromText(newValue);
        if (name)
            font = Pref_Pattwick::ApplicableFont(newValue, font.pointSize());
        else if (size > 0)
            font.setPointSize(int(qMin<qint64>(size, 1000)));
        else
            font.setPointSizeF(QFontDatabase::systemFont(QFontDatabase::FixedFont).pointSizeF());
        first->setFont(font);
        second->setFont(font);
    };
    if (is("PatternFont") || is("PatternFontSize")) {
        changeFont(fldSearch, fldReplace, is("PatternFont"));
    } else if (is("TextFont") || is("TextFontSize")) {
        changeFont(fldSource, fldReplaced, is("TextFont"));
    } else if (is("MatchTextHighlightColor1") || is("MatchTextHighlightColor2")) {
        const int entry = is("MatchTextHighlightColor1") ? 0 : 1;
        if (entry < zMatchColorArr.size())
            zMatchColorArr[entry] = SmartColor_HVN(Preferences::ColorFromText(newValue));
        // A new colour takes the way of a full search, which also colours the source again when it
        // completes.
        pResetDispatch(DispatchMode::Search);
    } else if (is("RecursionLimit") || is("BacktrackingLimit")) {
        pResetDispatch(DispatchMode::Search);
    }
}

// ---- Control events -------------------------------------------------------------------------------

bool Wnd_Main::btnOptions_MouseDown(int, int)
{
    // Options that the pattern's own leading mode groups set are shown as set, and locked.
    M_RegExOptionsMenu::AdjustOptionsMenuFromPattern(*zOptionsMenu, fldSearch->PatternWithoutComments());
    // The button receives a plain pointer to this menu, so a member keeps the menu alive while it
    // is open. It is made afresh on each press, after the adjustment above, and so shows the marks
    // and locks of the pattern as it stands now.
    mOptionsPopup = zOptionsMenu->CreateMenu(this);
    btnOptions->SetMenu(mOptionsPopup.get());
    return false;
}

void Wnd_Main::btnOptions_MenuAction(QAction *item)
{
    if (!item)
        return;
    SetIsDirty(true);
    // The model changes once, here; the action's own check mark is thrown away with the menu.
    MenuItemModel *entry = zOptionsMenu->Find(item->objectName());
    if (!entry)
        return;
    // The line-ending rows exclude one another: CheckRow ticks the chosen one and returns the
    // type, which goes into both places that hold it. The remaining entries are independent and
    // simply flip.
    if (M_TextUtils::BeginsWith(entry->Name, QStringLiteral("mnuLineEndings"))) {
        zLineEndTypePref = zOptionsMenu->LineEndingsMenu()->CheckRow(entry->Index);
        zMyRegExOptions.LineEndType = zLineEndTypePref;
    } else {
        entry->Checked = !entry->Checked;
    }
    pResetDispatch(DispatchMode::Search);
}

// ---- The insert buttons ---------------------------------------------------------------------------

namespace
{

// The pattern as it was goes on the undo list first (as Paste Special does), so one Undo takes
// the insertion back even right after an Undo left no snapshot of it; then the field changes as
// by typing and raises its TextChange.
void insertToken(EF_Special_Styled *field, const M_InsertTokens::Insertion &insertion)
{
    field->SaveUndoRecord(false);
    // A token meant for the start of the pattern goes in before the first character and leaves the
    // user's selection in place as text. Others replace whatever is selected. The selection set
    // afterwards is counted in the new text, so it has to come last.
    if (insertion.atPatternStart)
        field->Select(0, 0);
    field->SetSelText(insertion.text);
    field->Select(insertion.selStart, insertion.selLength);
}

} // namespace

void Wnd_Main::bbInsertSearchMenu_Open()
{
    bbInsertSearchMenu->SetMenu(M_InsertMenus::gInsertIntoSearchMenu);
}

void Wnd_Main::bbInsertSearchMenu_MenuAction(QAction *item)
{
    // An entry without a tag inserts nothing, so it never deletes the selection either.
    if (M_InsertMenus::InsertMenuTag(item).isEmpty())
        return;
    fldSearch->setFocus();
    insertToken(fldSearch, M_InsertTokens::IntoSearch(M_InsertMenus::InsertMenuTag(item), fldSearch->Text(),
                                                      fldSearch->SelStart(), fldSearch->SelLength()));
}

bool Wnd_Main::bbInsertReplaceMenu_MouseDown(int, int)
{
    // Filled on each press, since the count and the group names change with the pattern. The count
    // comes from the last completed replace and is 0 before one.
    M_InsertMenus::FillSubexpressionsMenu(M_InsertMenus::gInsertIntoReplaceMenu, zSubexpressionCount,
                                          fldSearch->GroupNames());
    bbInsertReplaceMenu->SetMenu(M_InsertMenus::gInsertIntoReplaceMenu);
    return false;
}

void Wnd_Main::bbInsertReplaceMenu_MenuAction(QAction *item)
{
    if (M_InsertMenus::InsertMenuTag(item).isEmpty())
        return;
    fldReplace->setFocus();
    insertToken(fldReplace,
                M_InsertTokens::IntoReplace(M_InsertMenus::InsertMenuTag(item), fldReplace->Text(),
                                            fldReplace->SelStart(), fldReplace->SelLength()));
}

// ---------------------------------------------------------------------------------------------------

void Wnd_Main::fldSearch_TextChange()
{
    SetIsDirty(true);
    pResetDispatch(DispatchMode::Search);
}

void Wnd_Main::fldSearch_ModifyContextualMenu(QMenu *menu, int, int)
{
    if (!menu->actions().isEmpty())
        menu->addSeparator();
    pAdjustCopyAsMenuEnabled(fldSearch->AppendMenuCloneIf(menu, QStringLiteral("EditCopyPatternAs"),
                                                          !fldSearch->Text().isEmpty() || IsReplaceMode()));
    fldSearch->AppendPastePatternSubmenu(menu);
}

void Wnd_Main::fldReplace_TextChange()
{
    SetIsDirty(true);
    // A change of the replace pattern leaves the matches where they are, so the cheaper request is
    // enough; pResetDispatch turns it into a full search if one is already waiting.
    pResetDispatch(DispatchMode::ReplaceOnly);
}

bool Wnd_Main::fldReplace_KeyDown(const QString &key, const QString &keyName)
{
    // Ctrl+Space puts in the escape \x20, which stays visible in a pattern, and Space alone or
    // with Shift puts in a space. With Ctrl and Shift together the key is left to the field. The
    // first test goes by the key's name, so it does not depend on the text the key produces under
    // Ctrl.
    const bool control = M_Keyboard::AsyncKeyDown(Qt::Key_Control, fldReplace);
    const bool shift = M_Keyboard::AsyncKeyDown(Qt::Key_Shift, fldReplace);
    if (control && !shift && keyName == QLatin1String("Space")) {
        fldReplace->SetSelText(QStringLiteral("\\x20"));
        return true;
    }
    if (key != QLatin1String(" ") || (control && shift))
        return false;
    fldReplace->SetSelText(control ? QStringLiteral("\\x20") : key);
    return true;
}

void Wnd_Main::fldReplace_ModifyContextualMenu(QMenu *menu, int, int)
{
    if (!menu->actions().isEmpty())
        menu->addSeparator();
    pAdjustCopyAsMenuEnabled(fldReplace->AppendMenuCloneIf(menu, QStringLiteral("EditCopyPatternAs"), true));
    fldReplace->AppendPastePatternSubmenu(menu);
}

void Wnd_Main::fldSource_TextChange()
{
    SetIsDirty(true);
    stxtSourceStats->setText(fldSource->Statistics());
    RefreshSourceStyle();
}

bool Wnd_Main::fldSource_KeyDown(const QString &key)
{
    // Acts with Ctrl held and the field editable; otherwise the field handles the key itself. Ctrl
    // with a tab puts in a tab character, with CR it puts in an LF, and with LF a CR, so both
    // kinds of line break can be typed for testing a pattern.
    if (fldSource->ReadOnly() || !M_Keyboard::AsyncKeyDown(Qt::Key_Control, fldSource))
        return false;
    if (key == QLatin1String("\t")) {
        fldSource->SetSelText(key);
        return true;
    }
    if (key == QLatin1String("\r")) {
        fldSource->SetSelText(QStringLiteral("\n"));
        return true;
    }
    if (key == QLatin1String("\n")) {
        fldSource->SetSelText(QStringLiteral("\r"));
        return true;
    }
    return false;
}

void Wnd_Main::fldSource_SelChange()
{
    // The flag is up while lbMatchList_Change selects a match in the source. Without it that
    // selection would come back to the list and could choose another row.
    if (!zSkipSourceSelChange)
        pDoSourceSelChange();
}

QString Wnd_Main::SplitSourceCaption()
{
    return QStringLiteral("Split Source Here (treat the source like separate documents)");
}

QString Wnd_Main::SplitMarker()
{
    return QStringLiteral("<<Pattwick_Split>>\n");
}

void Wnd_Main::fldSource_ModifyContextualMenu(QMenu *menu, int, int)
{
    if (mSourceFill->IsFilling()) {
        for (QAction *entry : menu->actions()) {
            if (std::any_of(std::begin(kWholeSourceCommands), std::end(kWholeSourceCommands),
                            [entry](const char *name) { return entry->objectName() == QLatin1String(name); }))
                entry->setEnabled(false);
        }
    }
    if (!menu->actions().isEmpty())
        menu->addSeparator();
    QAction *split = menu->addAction(SplitSourceCaption());
    split->setData(SplitMarker());
    split->setEnabled(!fldSource->ReadOnly());
}

bool Wnd_Main::fldSource_ContextualMenuAction(QAction *item)
{
    if (!item || item->text() != SplitSourceCaption())
        return false;
    if (fldSource->ReadOnly())
        return true;
    // The selection shrinks to its start first, so the marker is inserted in front of the selected
    // text instead of replacing it.
    fldSource->Select(fldSource->SelStart(), 0);
    fldSource->SetSelText(item->data().toString());
    return true;
}

void Wnd_Main::fldReplaced_TextChange()
{
    stxtReplacedStats->setText(fldReplaced->Statistics());
}

void Wnd_Main::stxtSourceStats_Open()
{
    stxtSourceStats->setText(fldSource->Statistics());
}

void Wnd_Main::stxtReplacedStats_Open()
{
    stxtReplacedStats->setText(fldReplaced->Statistics());
}

void Wnd_Main::pMouseEnter(QObject *control)
{
    // lbMatchList_Change compares this with the list to tell a choice made by the user from one
    // the window makes.
    zMouseInControl = control;
}

void Wnd_Main::pMouseExit()
{
    zMouseInControl = nullptr;
}

// ---- Copy Pattern As and the match-list export ------------------------------------------------

void Wnd_Main::pRegisterCopyAndExportHandlers()
{
    zMatchListExportFileName = M_MatchListExport::InitialExportFileName();
    for (const QString &name : M_CopyAsCode::CommandNames())
        MenuDispatch::AddMenuHandler(this, name, [this, name] { return pCopyAsCodeAction(name); });
    const std::pair<const char *, bool (Wnd_Main::*)()> exports[] = {
        {"ExportMatchListToText", &Wnd_Main::_ExportMatchListToText_Action},
        {"ExportMatchListToExcel", &Wnd_Main::_ExportMatchListToExcel_Action},
        {"ExportMatchListToFMPXML", &Wnd_Main::_ExportMatchListToFMPXML_Action},
        {"ExportMatchListToClipboard", &Wnd_Main::_ExportMatchListToClipboard_Action},
    };
    // Copied into the handler: clang 14 cannot capture a structured binding.
    for (const auto &[name, action] : exports)
        MenuDispatch::AddMenuHandler(this, QString::fromLatin1(name),
                                     [this, action = action] { return (this->*action)(); });
}

bool Wnd_Main::pCopyAsCodeAction(const QString &itemName)
{
    // Taken once for both the text and its limits. The state includes the Alt key, which could be
    // let go between two readings, and the warning would then not belong to the code that was
    // copied.
    const CopyAsCodeState state = pCopyAsCodeState();
    const std::optional<QString> text = M_CopyAsCode::TextFor(itemName, state);
    // No text for this command: the clipboard keeps what it has, and no warning is shown.
    if (!text)
        return false;
    pCopyToClipboard(*text);
    // Copied all the same; where the language cannot do what the window does, the user is told.
    const QStringList limits = M_CopyAsCode::LimitsFor(itemName, state);
    if (!limits.isEmpty()) {
        QMessageBox box(this);
        box.setWindowModality(Qt::WindowModal);
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(QStringLiteral("Pattwick"));
        box.setText(M_CopyAsCode::LimitsMessage());
        box.setInformativeText(limits.join(QLatin1Char('\n')));
        box.setStandardButtons(QMessageBox::Ok);
        DialogSeams::ExecMessageBox(box);
    }
    return true;
}

CopyAsCodeState Wnd_Main::pCopyAsCodeState() const
{
    CopyAsCodeState state;
    state.pattern = fldSearch->Pattern();
    state.patternWithoutComments = fldSearch->PatternWithoutComments();
    state.dotMatchAllPattern = fldSearch->DotMatchAllPattern();
    state.dotMatchAllPatternWithoutComments = fldSearch->DotMatchAllPatternWithoutComments();
    state.replacePattern = fldReplace->Pattern();
    for (int i = 0; i < int(state.options.size()); ++i)
        state.options[size_t(i)] = zOptionsMenu->OptionItem(i)->Checked;
    state.lineEndType = zLineEndTypePref;
    state.doReplace = zDoReplace;
    state.platformLineEnd = QStringLiteral("\n");
    state.alt = M_MenuKeys::AltKey();
    return state;
}

QString Wnd_Main::pCopySearchPattern() const
{
    return M_CodeLiterals::CopySearchPattern(pCopyAsCodeState());
}

QString Wnd_Main::pCopySearchPatternDotMatchAll() const
{
    return M_CodeLiterals::CopySearchPatternDotMatchAll(pCopyAsCodeState());
}

void Wnd_Main::pCopyToClipboard(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

void Wnd_Main::pAdjustCopyAsMenuEnabled(QAction *menu) const
{
    M_WindowMenuEnabling::AdjustCopyAsMenuEnabled(menu, !fldSearch->Pattern().isEmpty(), zDoReplace);
}

namespace
{
// The window's part of an export: its match list, group names, whether the matches carry
// replacements, and the remembered name.
template <class Export>
bool runExport(Wnd_Main *window, const RegExMatchList &list, QString &fileName, Export exportTo)
{
    // The view lives in this call, so an export must be done with it when it returns. Group names
    // and the question about replacements are passed as functions and cost something only if the
    // format asks for them.
    const MatchListViewOf matches(list);
    return exportTo({matches, [window] { return window->fldSearch->GroupNames(); },
                     [window] { return window->MatchesHoldReplacements(); }, fileName, window});
}
} // namespace

bool Wnd_Main::_ExportMatchListToText_Action()
{
    return runExport(this, zMatchListMBS, zMatchListExportFileName, M_MatchListExport::ExportToText);
}

bool Wnd_Main::_ExportMatchListToExcel_Action()
{
    return runExport(this, zMatchListMBS, zMatchListExportFileName, M_MatchListExport::ExportToExcel);
}

bool Wnd_Main::_ExportMatchListToFMPXML_Action()
{
    return runExport(this, zMatchListMBS, zMatchListExportFileName, M_MatchListExport::ExportToFMPXML);
}

bool Wnd_Main::_ExportMatchListToClipboard_Action()
{
    return runExport(this, zMatchListMBS, zMatchListExportFileName, M_MatchListExport::ExportToClipboard);
}

// ---- Documents and the source file ----------------------------------------------------------------

void Wnd_Main::pAddDocumentHandlers()
{
    const struct {
        const char *item;
        bool (Wnd_Main::*handler)();
    } commands[] = {{"FileSave", &Wnd_Main::_FileSave_Action},
                    {"FileSaveAs", &Wnd_Main::_FileSaveAs_Action},
                    {"FileSaveToTemplates", &Wnd_Main::_FileSaveToTemplates_Action},
                    {"FileReload", &Wnd_Main::_FileReload_Action},
                    {"FileLoadSource", &Wnd_Main::_FileLoadSource_Action},
                    {"FileReloadSource", &Wnd_Main::_FileReloadSource_Action}};
    for (const auto &c : commands)
        MenuDispatch::AddMenuHandler(this, QString::fromLatin1(c.item),
                                     [this, c] { return (this->*c.handler)(); });
    new SourceDropFilter(
        fldSource, [this](const QString &file) { fldSource_DropObject(file); },
        [this](const QString &text) { fldSource_DropText(text); });
}

QRect Wnd_Main::ScreenClientFrame() const
{
    return QRect(QPoint(geometry().x(), geometry().y() + contentsMargins().top()), ClientSize());
}

void Wnd_Main::SetScreenClientFrame(const QRect &frame)
{
    const int bar = contentsMargins().top();
    // Where the window system has yet to place the window, an unchanged place stays its choice.
    if (!testAttribute(Qt::WA_Moved) && frame.topLeft() == ScreenClientFrame().topLeft()) {
        resize(frame.width(), frame.height() + bar);
        return;
    }
    // The frame describes the client area, and the window reaches higher by the menu bar: a client
    // frame at y = 100 with a height of 670 and a bar of 22 gives a window at 78 that is 692 high.
    // ScreenClientFrame works out the reverse.
    setGeometry(frame.x(), frame.y() - bar, frame.width(), frame.height() + bar);
}

void Wnd_Main::pKeepFrameOnScreen()
{
    // The window system frames the window on its way to the screen, and may place it on its own
    // before it takes the place asked for: the frame is fitted once the window is shown there.
    mFramePlacedAt = geometry().topLeft();
    // While a fit is pending, a further call just notes the new place; the event filter and the
    // waiting timer are already there.
    if (!mFitFramePending) {
        mFitFramePending = true;
        if (QWindow *window = windowHandle())
            window->installEventFilter(this);
        // A window system that keeps the window elsewhere gets the frame fitted where it is.
        QTimer::singleShot(kFramePlacementWait, this, [this] { pFitFrameWhenPlaced(true); });
    }
    // The window may stand in its place already, and then no move or expose event need follow, so
    // it is tried at once as well.
    pFitFrameWhenPlaced(false);
}

// Called from move and expose events, directly, and by the waiting timer. Apart from the timer's
// call, which passes anywhere as true, it waits until the window is exposed at the place asked
// for. The pending flag goes down with the first call that gets through, so the window is fitted
// once and a later move by the user is left alone.
void Wnd_Main::pFitFrameWhenPlaced(bool anywhere)
{
    QWindow *window = windowHandle();
    if (!mFitFramePending || !window)
        return;
    if (!anywhere && (!window->isExposed() || geometry().topLeft() != mFramePlacedAt))
        return;
    mFitFramePending = false;
    window->removeEventFilter(this);
    // Given up for good here, as the flag is already down: a maximized, minimized or full-screen
    // window has no frame of its own to fit, and neither has one that is still not exposed when
    // the wait ends.
    if (!window->isExposed() ||
        windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QRect frame = geometry().marginsAdded(window->frameMargins());
    const QRect kept = M_DocumentPlacement::KeepFrameOnScreen(frame, ScreenClientFrame().topLeft(),
                                                              M_DocumentPlacement::Screens());
    // The fitting is done with the window's decoration included, the move without it, so the
    // difference of the two corners is applied. If the kept frame lies 30 lower, the geometry
    // moves down by 30 and its size stays.
    if (kept != frame)
        setGeometry(geometry().translated(kept.topLeft() - frame.topLeft()));
}

PattwickDocument Wnd_Main::ToDocument() const
{
    PattwickDocument document;
    document.Search = fldSearch->Text();
    document.Replace = fldReplace->Text();
    // A source still going in is saved whole.
    document.Source = mSourceFill->IsFilling() ? mSourceFill->Text() : fldSource->Text();
    document.DoReplace = zDoReplace;
    for (int i = 0; i < PattwickDocument::kOptionCount; ++i)
        document.Options[size_t(i)] = zOptionsMenu->OptionItem(i)->Checked;
    document.LineEndType = zMyRegExOptions.LineEndType;
    document.Title = WindowName::Of(this);
    const QRect frame = ScreenClientFrame();
    document.Left = frame.x();
    document.Top = frame.y();
    document.Width = frame.width();
    document.Height = frame.height();
    document.SourceSaveInfo = zSourceFolderItemInfo;
    return document;
}

// Puts a document over the window's present state. A search, replace or source text, or an option,
// that the document leaves out keeps its present value. The texts go in first, then the options,
// and the menu is built from the options after that; the mode comes last, since a switch may need
// the timer. The fields' text changes mark the window dirty on the way, which the final SetIsDirty
// takes back. On a reload the window keeps its place and size.
void Wnd_Main::FromDocument(const PattwickDocument &document, bool reload)
{
    // A new window takes its defaults when it opens: the document goes over them, before the
    // window is first painted.
    if (!mIsOpen)
        show();
    if (document.Search)
        fldSearch->SetText(*document.Search);
    if (document.Replace)
        fldReplace->SetText(*document.Replace);
    if (document.Source)
        PutSourceText(*document.Source);
    // Pointers in the order of the document's options, which is also that of the menu items. An
    // entry in another place would silently swap two options on loading.
    bool *const options[] = {&zMyRegExOptions.CaseSensitive,
                             &zMyRegExOptions.DotMatchAll,
                             &zMyRegExOptions.Greedy,
                             &zMyRegExOptions.MatchEmpty,
                             &zMyRegExOptions.StringBeginIsLineBegin,
                             &zMyRegExOptions.StringEndIsLineEnd,
                             &zMyRegExOptions.TreatTargetAsOneLine};
    for (int i = 0; i < PattwickDocument::kOptionCount; ++i) {
        if (document.Options[size_t(i)])
            *options[i] = *document.Options[size_t(i)];
    }
    if (document.LineEndType) {
        zMyRegExOptions.LineEndType = *document.LineEndType;
        zLineEndTypePref = *document.LineEndType;
    }
    const bool hasGeometry = document.Left || document.Top || document.Width || document.Height;
    if (hasGeometry && !reload) {
        SetScreenClientFrame(
            M_DocumentPlacement::Place(ScreenClientFrame(), document, M_DocumentPlacement::Screens()));
        pKeepFrameOnScreen();
    }
    // What the document says, also on a reload: one without a source file leaves none.
    zSourceFolderItemInfo = document.SourceSaveInfo;

    // Putting the document in is not a change the user made, so Undo must not lead back to the
    // texts from before it.
    for (EF_Special_Styled *field : findChildren<EF_Special_Styled *>())
        field->ResetUndoHistory();
    pConstructOptionsMenu();
    zJustOpenedFlag = true;
    show();
    const int mode = document.DoReplace ? 1 : 0;
    // With the mode already right no switch runs, so the relayout and the clearing of the flag
    // happen here. Otherwise tmrModeSwitcher_Action does both once the timer fires, and the flag
    // keeps the window unchanged until then.
    if (mode == zMode) {
        pAfterResize();
        zJustOpenedFlag = false;
    } else {
        zMode = mode;
        armSingle(tmrModeSwitcher);
    }
    SetIsDirty(false);
}

// Tells whether the field would hold exactly held after being given text. A break counts as one
// character there, written as CR, LF or a CR LF pair, so the sizes may differ. The ends are
// compared as a quick way out, and then the two are gone through from the front.
bool Wnd_Main::HoldsAsRead(QStringView held, QStringView text)
{
    // The ends first, read backwards (an LF after a CR is the pair's end): a text changed at its
    // end, as by a paste there, is told apart at once.
    for (qsizetype i = held.size(), j = text.size(), n = 0; i > 0 && j > 0 && n < 64; ++n) {
        const QChar h = held[--i];
        QChar t = text[--j];
        if (t == QLatin1Char('\n') && j > 0 && text[j - 1] == QLatin1Char('\r'))
            t = text[--j];
        if (h != t && !(EF_Special_Styled::IsLineBreak(h) && EF_Special_Styled::IsLineBreak(t)))
            return false;
    }
    // A run of text up to its next CR (a fast search) stands for as many characters of held.
    qsizetype i = 0;
    qsizetype j = 0;
    for (;;) {
        // Each character held reads as one unit of text or two (a CR LF pair): a text of another
        // size, such as a text grown by a paste, is told apart as soon as that no longer fits.
        if (text.size() - j < held.size() - i || text.size() - j > 2 * (held.size() - i))
            return false;
        // Take held as a, LF, b and text as a, CR, LF, b. The first run is the a, after which both
        // indexes are 1. The pair then moves i to 2 and j to 3, the last run is the b, no CR
        // follows, and i has reached 3, the size of held: they read alike.
        const qsizetype cr = text.indexOf(QLatin1Char('\r'), j);
        const qsizetype run = (cr < 0 ? text.size() : cr) - j;
        // The length test comes first, because mid would quietly return a shorter piece of held,
        // and readsAlike would then compare less than the whole run.
        if (run > held.size() - i || !readsAlike(held.mid(i, run), text.mid(j, run)))
            return false;
        i += run;
        j += run;
        if (cr < 0)
            return i == held.size();
        // The CR, with an LF after it or alone, is one line break.
        if (i == held.size() || !EF_Special_Styled::IsLineBreak(held[i]))
            return false;
        ++i;
        j += j + 1 < text.size() && text[j + 1] == QLatin1Char('\n') ? 2 : 1;
    }
}

void Wnd_Main::PutSourceText(const QString &text)
{
    // A loaded source (a file or a document, whatever its size) shows its start.
    const auto toStart = qScopeGuard([this] {
        // Runs on each way out, also when the text turns out to be the same: loading a source
        // again still shows its start.
        fldSource->Select(0, 0);
        fldSource->ScrollSelectionIntoView();
    });
    // A long line goes in whole, in one piece of the fill (Qt lays a changed block out again,
    // whole, at once), so the text is never looked through here.
    if (text.size() < kSlicedSourceLength) {
        // Ended before the short text goes in: a fill under way would go on adding pieces of the
        // older text after it, and the field would still be read-only.
        pEndSourceFill();
        // The caret and the view at the start within the change: the text's undo step holds them.
        fldSource->LoadTextAtStart(text);
        return;
    }
    // As a change made at once: the same text changes nothing ...
    if (HoldsAsRead(mSourceFill->IsFilling() ? QStringView(mSourceFill->Text()) : fldSource->TextView(),
                    text))
        return;
    // After the comparison, which needs the running fill's whole text. Loading the same text again
    // thus lets the fill go on instead of starting it over.
    pEndSourceFill();
    // ... another keeps what was typed since the last step as a step of its own, marks the
    // document changed and leaves Redo nothing to put back, now; the field's own text-change step
    // follows when all of it is in (pSourceTextFilled).
    fldSource->SaveUndoRecord(false);
    SetIsDirty(true);
    fldSource->ResetRedoHistory();
    // Read-only until all of it is in, so that no edit lands in a text still growing.
    fldSource->setReadOnly(true);
    // Read-only must be set before this call. If the fill reports its end from within Start,
    // pSourceTextFilled makes the field editable again, and a later setReadOnly would lock it with
    // nobody left to unlock it.
    mSourceFill->Start(text);
}

// The source field's putter: Undo, Redo, and a Cut or Paste of a large text put the whole new
// text in by the same fill as a loaded source, under the same rules (a paste at the end only
// what it adds).
void Wnd_Main::pPutSourceTextFor(SplicedText text, std::function<void(bool complete)> done)
{
    // Completes an earlier command first, with false, before this one's callback is stored; the
    // earlier callback would otherwise be overwritten without having run.
    pEndSourceFill();
    if (text.size() < kSlicedSourceLength) {
        fldSource->SetDisableTextChange(true);
        fldSource->SetDisableSelChange(true);
        {
            const auto enable = qScopeGuard([this] {
                fldSource->SetDisableSelChange(false);
                fldSource->SetDisableTextChange(false);
            });
            fldSource->SetText(text.Whole());
        }
        // Outside the inner block, so that the guard has switched the field's events on again
        // before the callback runs.
        done(true);
        return;
    }
    // Compared while the field still holds the old text. A command that puts back what is already
    // there does not mark the document changed.
    if (!HoldsAsRead(fldSource->TextView(), text))
        SetIsDirty(true);
    fldSource->setReadOnly(true);
    // Stored before the fill begins, since pSourceTextFilled takes it from here; without it the
    // fill would end as a loaded source.
    mSourceFillDone = std::move(done);
    mSourceFill->Insert(std::move(text));
}

// A spliced text made of held, read as its start and the rest (the two split before the line
// breaks there, which the inserted text could make a CR LF pair with), and written out nowhere:
// the sizes alone tell most apart.
bool Wnd_Main::HoldsAsRead(QStringView held, SplicedText &text)
{
    // If the text is already written out, or the field does not hold as many characters as the old
    // text, nothing is gained by taking it apart, and the whole is compared.
    if (text.Written() == text.size() || held.size() != text.Old().size())
        return HoldsAsRead(held, text.Whole());
    // Take an old text a, b, CR with LF, c inserted at 3. Taken alone the start would seem
    // unchanged, but the CR now forms a pair with the inserted LF. The split therefore moves back
    // to 2, and the CR is compared together with what follows it.
    qsizetype from = text.From();
    while (from > 0 && (EF_Special_Styled::IsLineBreak(held.at(from - 1)) ||
                        EF_Special_Styled::IsLineBreak(text.Old().at(from - 1))))
        --from;
    const QStringView heldRest = held.mid(from);
    // A character of the field stands for one or two units, so a rest outside those bounds cannot
    // match. In the example above 3 units face 1 character, more than twice as many, and the
    // answer is no without writing anything.
    const qsizetype restSize = text.size() - from;
    if (restSize < heldRest.size() || restSize > 2 * heldRest.size())
        return false;
    if (!HoldsAsRead(held.left(from), text.Old().left(from)))
        return false;
    // Holds the breaks passed over on the way back, the inserted text and the old text after the
    // replaced part. The start before them is compared in place, so only this rest is copied.
    QString rest;
    rest.reserve(restSize);
    rest.append(text.Old().mid(from, text.From() - from))
        .append(text.Inserted())
        .append(text.Old().mid(text.To()));
    return HoldsAsRead(heldRest, rest);
}

// Ends a fill under way; the command whose text it put in completes on the part that is in, as
// it would have completed before the next text took its place.
void Wnd_Main::pEndSourceFill()
{
    if (!mSourceFill->IsFilling())
        return;
    // The field has to be out of the fill and editable before the callback runs, since the
    // callback works on the part that is in.
    mSourceFill->Stop();
    fldSource->setReadOnly(false);
    // exchange empties the member before the call, so the callback runs once, and one that starts
    // another fill can store its own callback without losing it.
    if (const auto done = std::exchange(mSourceFillDone, {}))
        done(false);
}

bool Wnd_Main::SourceIsLoading() const
{
    return mSourceFill->IsFilling();
}

void Wnd_Main::pSourceTextFilled()
{
    fldSource->setReadOnly(false);
    // The whole text is one change, as if set at once: its TextChange, an undo step of the whole
    // text (or, for Undo and Redo, the step put back). The document's changed state is what the
    // start of the fill and all since made it (a document read meanwhile is unchanged).
    const bool dirty = zIsDirty;
    // Both ways lead to the source's text-change handling, which marks the window dirty. The state
    // noted above is put back afterwards, so the end of a fill by itself changes nothing about it.
    if (const auto done = std::exchange(mSourceFillDone, {}))
        done(true);
    else
        fldSource->EndHeldBackChange();
    // Written directly, not through SetIsDirty: that would force the state to unchanged while a
    // document is being opened, and here the noted value counts.
    zIsDirty = dirty;
    setWindowModified(dirty);
}

QString Wnd_Main::OpenDocument(const QString &file, bool openModified)
{
    return M_DocumentFile::OpenInWindow(*this, file, openModified);
}

int Wnd_Main::SaveAs(const QString &prompt, const QString &initialFolder)
{
    return M_DocumentFile::SaveAs(*this, prompt, initialFolder);
}

bool Wnd_Main::LoadSource(const QString &file, QString &error)
{
    return M_SourceText::LoadSource(*this, file, error);
}

void Wnd_Main::pShowBadSourceDialog(const QString &error)
{
    M_SourceText::ShowBadSourceDialog(this, error);
}

bool Wnd_Main::_FileSave_Action()
{
    Save();
    return true;
}

bool Wnd_Main::_FileSaveAs_Action()
{
    SaveAs();
    return true;
}

bool Wnd_Main::_FileSaveToTemplates_Action()
{
    SaveAs(QString(), M_AppFolders::TemplatesFolder());
    return true;
}

bool Wnd_Main::_FileReload_Action()
{
    M_Documents::RequestOpen(DocumentFolderItem());
    return true;
}

bool Wnd_Main::_FileLoadSource_Action()
{
    return M_SourceText::LoadSourceCommand(*this);
}

bool Wnd_Main::_FileReloadSource_Action()
{
    return M_SourceText::ReloadSourceCommand(*this);
}

void Wnd_Main::fldSource_DropObject(const QString &file)
{
    M_SourceText::DropFile(*this, file);
}

void Wnd_Main::fldSource_DropText(const QString &text)
{
    M_SourceText::DropText(*this, text);
}

// ---- The match list, the highlighting and the selection sync ------------------------------------

namespace
{

void scrollSelectionIntoView(EF_Special_Styled *field)
{
    field->ScrollSelectionIntoView();
}

} // namespace

void Wnd_Main::pWireMatchList()
{
    // The model keeps this pointer, so the window changes the list in place, by clearing it or
    // assigning to it, and the rows then read the new contents. The member must outlive the
    // model's use of it.
    MatchListModel *rows = lbMatchList->Rows();
    rows->SetMatches(&zMatchListMBS);
    lbMatchList->Painter()->SetTintSource([] {
        // Read at every paint, so a changed colour shows at once.
        Pref_Pattwick &settings = prefs();
        return std::make_pair(settings.MatchTextHighlightColor1(), settings.MatchTextHighlightColor2());
    });
    connect(lbMatchList, &LB_Special::Change, this, &Wnd_Main::lbMatchList_Change);
    connect(lbMatchList, &LB_Special::ExpandRow, this, &Wnd_Main::lbMatchList_ExpandRow);
    connect(lbMatchList, &LB_Special::CollapseRow, this, &Wnd_Main::lbMatchList_CollapseRow);
    // The sliced jobs take turns, one slice a pass of the event loop.
    SliceScheduler::Connect(tmrPopulateListBox, this, [this] { tmrPopulateListBox_Action(); });
    SliceScheduler::Connect(tmrUpdateSourceHighlighting, this,
                            [this] { tmrUpdateSourceHighlighting_Action(); });
    SliceScheduler::Connect(tmrUpdateReplacedHighlighting, this,
                            [this] { tmrUpdateReplacedHighlighting_Action(); });
    connect(fldSearch, &EF_RegEx_Search_Pattern::colorizationFinished, this,
            [this] { mLastFinishedGroupNames = fldSearch->GroupNames(); });
    M_Keyboard::TrackKeys(fldReplaced);
    connect(fldReplaced, &EF_Special_Styled::keyDown, this,
            [this](const QString &key, bool *consumed) { *consumed = fldReplaced_KeyDown(key); });

    // Each highlighter works on a range source that belongs to the window and is set right after
    // it is made. pHighlightSlice runs both, told apart by the second argument here, which is true
    // for the replaced text.
    mSourceHighlighter = new MatchHighlighter(fldSource, false);
    mSourceHighlighter->SetRanges(&mSourceRanges);
    mReplacedHighlighter = new MatchHighlighter(fldReplaced, true);
    mReplacedHighlighter->SetRanges(&mReplacementRanges);
    // A marker's line break in the replaced text may be a CR LF pair or a lone LF; only a CR counts.
    mReplacedHighlighter->SetBreakIsCarriageReturn([this](qint64 position) {
        const QStringView text = fldReplaced->TextView();
        const qsizetype at = fldReplaced->Positions().ToUtf16(int(position));
        return at < text.size() && text.at(at) == QLatin1Char('\r');
    });
    // One fill for each of the two text fields, so a new replaced text can go in without
    // disturbing the source's fill. Their ends are connected to different slots: the source has
    // read-only state and an undo step to settle, the replaced text just its statistics and
    // colours.
    mReplacedFill = new SlicedTextFill(fldReplaced);
    mSourceFill = new SlicedTextFill(fldSource);
    connect(mSourceFill, &SlicedTextFill::Finished, this, &Wnd_Main::pSourceTextFilled);
    fldSource->SetTextPutter(kSlicedSourceLength, [this](SplicedText text, std::function<void(bool)> done) {
        pPutSourceTextFor(std::move(text), std::move(done));
    });
    tmrBuildReplacedText = new QTimer(this);
    tmrBuildReplacedText->setObjectName(QStringLiteral("tmrBuildReplacedText"));
    tmrBuildReplacedText->setInterval(1);
    tmrBuildReplacedText->setSingleShot(true);
    SliceScheduler::Connect(tmrBuildReplacedText, this, [this] { tmrBuildReplacedText_Action(); });
    connect(mReplacedFill, &SlicedTextFill::Finished, this, &Wnd_Main::pReplacedTextFilled);
}

QStringList Wnd_Main::pGroupNamesForRows() const
{
    // While the pattern is being coloured its names are not settled: the last settled ones serve.
    return fldSearch->ColorizationIsFinished() ? fldSearch->GroupNames() : mLastFinishedGroupNames;
}

QList<QColor> Wnd_Main::pMatchColors() const
{
    QList<QColor> colours;
    for (int i = 0; i <= zMatchColorHighestIndex && i < zMatchColorArr.size(); ++i)
        colours.append(zMatchColorArr.at(i).ColorValue());
    return colours;
}

void Wnd_Main::pClearSourceStyles()
{
    // The match colours are the highlighter's; the text itself is never styled by them.
    mSourceHighlighter->Clear();
}

// Removes the rows but keeps the memory of which one was selected, so that the next results can
// select it again. Deselecting and deleting raise the list's Change handler, which would overwrite
// the label, the row and the scroll position. The flag keeps it from doing so, and the copies are
// written back at the end for whatever else changed them.
void Wnd_Main::pDeleteMatchRows()
{
    if (lbMatchList->ListCount() == 0)
        return;
    const QString label = zLastSelectedMatchNum;
    const int row = zLastSelectedRow;
    const int scroll = zLastMatchScrollPosition;
    zDeletingAllRowsFlag = true;
    try {
        if (zLastSelectedRow >= 0 && zLastSelectedRow < lbMatchList->ListCount())
            lbMatchList->SetSelected(zLastSelectedRow, false);
        lbMatchList->Rows()->DeleteAllRows();
    } catch (...) {
        zDeletingAllRowsFlag = false;
        throw;
    }
    zDeletingAllRowsFlag = false;
    zLastSelectedMatchNum = label;
    zLastSelectedRow = row;
    zLastMatchScrollPosition = scroll;
}

void Wnd_Main::pPopulateListBox()
{
    // Index 0 makes the first slice clear the old rows, so starting over needs nothing more than
    // this. The work itself begins with the timer, after the caller has finished.
    zPopulateListBoxIndex = 0;
    zPopulateListBoxLoopCount = 0;
    armSingle(tmrPopulateListBox);
}

void Wnd_Main::pAddMatchRow(qint64)
{
    lbMatchList->Rows()->AddMatchRow();
}

void Wnd_Main::pSizeMatchListColumn()
{
    const int floor = M_MatchRows::WidthFloor(fldSearch->LongestGroupNameWidth());
    // The first of the group names is not counted as a group: three names give two groups. An
    // empty list gives 0 through the qMax instead of -1.
    const int groups = qMax(0, int(fldSearch->GroupNames().size()) - 1);
    const QString sample = M_MatchRows::WidthSample(qint64(zMatchListMBS.size()), groups);
    const double measured =
        M_TextFieldUtils::StringWidth(sample, QStringLiteral("SmallSystem"), 0, true, false);
    lbMatchList->SetColumnWidths(M_MatchRows::ColumnWidth(floor, measured));
}

void Wnd_Main::tmrPopulateListBox_Action()
{
    // The group names and their width are known once the pattern's colouring has finished.
    if (!fldSearch->ColorizationIsFinished()) {
        armSingle(tmrPopulateListBox);
        return;
    }
    // Copies, because deleting and selecting rows can write these members while the list is
    // rebuilt, and pFinishPopulating needs the values from before.
    const QString label = zLastSelectedMatchNum;
    const int scroll = zLastMatchScrollPosition;
    zPopulatingRowsFlag = true;
    const long long started = Clock::Ticks();
    lbMatchList->setEnabled(false);
    while (true) {
        ++zPopulateListBoxLoopCount;
        try {
            const qint64 last = qint64(zMatchListMBS.size()) - 1;
            // True on the first slice and after a retry; later slices go on from the stored index
            // and keep their rows. With no matches last is -1, so 0 is already past it and the
            // rebuild finishes in the first pass, with the old rows gone.
            if (zPopulateListBoxIndex == 0) {
                pDeleteMatchRows();
                lbMatchList->SetScrollPosition(0);
                pSizeMatchListColumn();
            }
            while (true) {
                if (zPopulateListBoxIndex > last) {
                    pFinishPopulating(label, scroll);
                    return;
                }
                pAddMatchRow(zPopulateListBoxIndex);
                ++zPopulateListBoxIndex;
                // Asked after a row has been added, so a slice makes progress however slow a row
                // is. The added rows are flushed before control returns to the event loop, and the
                // next slice continues at the index.
                if (Clock::Ticks() - started > 3) {
                    lbMatchList->Rows()->FlushAddedRows();
                    armSingle(tmrPopulateListBox);
                    return;
                }
            }
        } catch (...) {
            qDebug("Error while populating Match List.");
            if (zPopulateListBoxLoopCount >= 3) {
                qDebug("Giving up.");
                pDeleteMatchRows();
                zPopulateListBoxIndex = 0;
                zPopulateListBoxLoopCount = 0;
                tmrPopulateListBox->stop();
                return;
            }
            qDebug("Trying again.");
            // Back to the first row, which also deletes the rows added before the exception, so a
            // retry does not list a match twice.
            zPopulateListBoxIndex = 0;
        }
    }
}

void Wnd_Main::pFinishPopulating(const QString &label, int scrollPosition)
{
    MatchListModel *rows = lbMatchList->Rows();
    rows->FlushAddedRows();
    lbMatchList->setEnabled(true);
    // Counted before rows are expanded, so it is the number of matches; the group rows added below
    // are not in it.
    const int matchRows = rows->ListCount();
    // Bottom up, so the rows above keep their places.
    for (const int row : M_MatchRows::RowsToReexpand(zExpandedRowDB, matchRows))
        lbMatchList->SetExpanded(row, true);
    // Lowered after the expanding and before the selecting. While it is up, lbMatchList_ExpandRow
    // inserts the group rows but neither selects the row nor records it again.
    zPopulatingRowsFlag = false;

    const M_MatchRows::Reselection again = M_MatchRows::FindRowToReselect(*rows, label, matchRows);
    if (again.row >= 0) {
        lbMatchList->SetSelected(again.row, true);
        lbMatchList->SetScrollPosition(
            M_MatchRows::RestoredScrollPosition(scrollPosition, again.row, again.anchor));
        // Read again, since selecting the row stored the position from before the scrolling.
        zLastMatchScrollPosition = lbMatchList->ScrollPosition();
        // The row's selection wrote the result line; a replace that failed keeps its error there.
        if (!mReplaceFailedText.isEmpty())
            pUpdateStatusField(mReplaceFailedText, true, true);
    }
    zPopulateListBoxLoopCount = 0;
    tmrPopulateListBox->stop();
}

void Wnd_Main::lbMatchList_ExpandRow(int row)
{
    // Every opened row gets its group rows, also while the pattern's colouring is pending.
    lbMatchList->Rows()->InsertGroupRows(row, pGroupNamesForRows());
    // A row opened by the user is remembered by its label, not its index, because group rows shift
    // the indexes. The rows rebuilt after the next search are matched with these labels.
    if (!zPopulatingRowsFlag)
        zExpandedRowDB.insert(pSelectToggledRow(row));
}

void Wnd_Main::lbMatchList_CollapseRow(int row)
{
    // Exactly the rows the opening inserted go.
    lbMatchList->Rows()->RemoveGroupRows(row);
    if (!zPopulatingRowsFlag)
        zExpandedRowDB.remove(pSelectToggledRow(row));
}

// Moves the selection to the row the user opened or closed and returns its label, the key under
// which zExpandedRowDB remembers it. The old selection is removed first, and just if its row still
// exists.
QString Wnd_Main::pSelectToggledRow(int row)
{
    if (zLastSelectedRow >= 0 && zLastSelectedRow < lbMatchList->ListCount())
        lbMatchList->SetSelected(zLastSelectedRow, false);
    lbMatchList->SetSelected(row, true);
    return lbMatchList->Cell(row, 0);
}

// Shows the selected match in the text fields and remembers the row for the next rebuild. No
// selection forgets the remembered row, except while the rows are being deleted, when
// pDeleteMatchRows wants it kept. The source and replaced fields follow only if the user is
// working in the list or the search field has the focus. The status line is written in each case.
void Wnd_Main::lbMatchList_Change()
{
    int n = lbMatchList->ListIndex();
    if (n < 0) {
        if (!zDeletingAllRowsFlag) {
            zLastSelectedRow = -1;
            zLastSelectedMatchNum.clear();
            zLastMatchScrollPosition = -1;
        }
        pUpdateStatusField(QString(), false, true);
        return;
    }
    const MatchListModel *rows = lbMatchList->Rows();
    RegExMatch_MBS record = rows->Record(n);
    int start = record.StartPos;
    int length = record.StringLen();
    // A group that took no part shows as a caret just after the start of the row above it.
    while (record.NoMatch() && n > 0) {
        // Climbs until it meets a row that took part, overwriting the place each time. Under a
        // match that starts at 40, a group that took no part gives start 41 and length 0, a caret
        // rather than a selection.
        record = rows->Record(--n);
        start = record.StartPos + 1;
        length = 0;
    }
    // Asks for the focus and the mouse together. A row that pDoSourceSelChange selects because the
    // user moved the caret in the source fails this test, so the source selection is not moved
    // away from under the user.
    const bool userInList = lbMatchList->HasFocus() && zMouseInControl == lbMatchList;
    if (userInList || fldSearch->HasFocus()) {
        zSkipSourceSelChange = true;
        fldSource->Select(start, length);
        zSkipSourceSelChange = false;
        stxtSourceStats->setText(fldSource->Statistics());
        if (lbMatchList->HasFocus()) {
            fldSource->setFocus();
            scrollSelectionIntoView(fldSource);
        }
        if (zDoReplace) {
            // The replacement belongs to the match as a whole, so from a group row this goes up to
            // the match row above it. Selecting in the replaced field does not lead back to the
            // source, since fldReplaced_SelChange stops there when its field lacks the focus.
            int m = n;
            while (m > 0 && M_MatchRows::IsGroupLabel(rows->Label(m)))
                --m;
            const RegExMatch_MBS match = rows->Record(m);
            fldReplaced->Select(match.ReplacementPos, match.ReplacementStringLen());
            scrollSelectionIntoView(fldReplaced);
            stxtReplacedStats->setText(fldReplaced->Statistics());
        }
    }
    // Not during a deletion, when the index and the scroll position describe rows that are about
    // to vanish.
    if (!zDeletingAllRowsFlag) {
        zLastSelectedRow = lbMatchList->ListIndex();
        zLastSelectedMatchNum = lbMatchList->Cell(zLastSelectedRow, 0);
        zLastMatchScrollPosition = lbMatchList->ScrollPosition();
    }
    pUpdateStatusField(QString(), false, true);
}

std::optional<M_StatusText::Result::Selection> Wnd_Main::pSelectedMatch() const
{
    const int row = lbMatchList->ListIndex();
    if (row < 0)
        return std::nullopt;
    const RegExMatch_MBS record = lbMatchList->Rows()->Record(row);
    M_StatusText::Result::Selection selection;
    selection.NoMatch = record.NoMatch();
    selection.StartPos = record.StartPos;
    selection.Length = record.StringLen();
    return selection;
}

void Wnd_Main::pDoSourceSelChange()
{
    stxtSourceStats->setText(fldSource->Statistics());
    const int a = fldSource->SelStart();
    const int length = fldSource->SelLength();
    const int target = M_MatchRows::RowForPosition(*lbMatchList->Rows(), a);
    // Compared first, so that a caret moving within the same match does not raise the list's
    // Change handler again.
    if (target != lbMatchList->ListIndex())
        lbMatchList->SetListIndex(target);
    // The replaced text follows when the user is in the source or the replace pattern. If the
    // focus is in the replaced field itself, its selection is left alone; otherwise a click there
    // would be answered by moving the selection just made.
    if (!zDoReplace || !(fldSource->HasFocus() || fldReplace->HasFocus()))
        return;
    const M_MatchRows::Selection mirrored = M_MatchRows::SourceToReplaced(mMatchSpans, a, length);
    fldReplaced->Select(int(mirrored.start), int(mirrored.length));
    scrollSelectionIntoView(fldReplaced);
    stxtReplacedStats->setText(fldReplaced->Statistics());
}

void Wnd_Main::fldReplaced_SelChange()
{
    stxtReplacedStats->setText(fldReplaced->Statistics());
    // The field shows its caret as the one character after it (a CR LF pair being one).
    if (fldReplaced->SelLength() == 0) {
        // Switched off around the selection, which would otherwise raise this handler a second
        // time from within itself.
        fldReplaced->SetDisableSelChange(true);
        fldReplaced->Select(fldReplaced->SelStart(),
                            shownCharacterLength(fldReplaced, fldReplaced->SelStart()));
        fldReplaced->SetDisableSelChange(false);
    }
    // Only what the user selects here maps back; selections set by the window do not.
    if (!fldReplaced->HasFocus() || !zDoReplace)
        return;
    // Just the start is mapped back, through the spans that pair the places of the matches in the
    // two texts; the source then selects what belongs to that place.
    const int l = fldReplaced->SelStart();
    const M_MatchRows::Selection source = M_MatchRows::ReplacedToSource(mMatchSpans, l);
    fldSource->Select(int(source.start), int(source.length));
    scrollSelectionIntoView(fldSource);
    pDoSourceSelChange();
}

bool Wnd_Main::fldReplaced_KeyDown(const QString &key)
{
    // The editors' key codes 28 to 31 are the arrows, 11 and 12 Page Up and Page Down.
    static const int arrows[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
    if (key.size() != 1)
        return false;
    const ushort c = key.at(0).unicode();
    int code = 0;
    if (c >= 28 && c <= 31)
        code = arrows[c - 28];
    else if (c == 11 || c == 12)
        code = c == 11 ? Qt::Key_PageUp : Qt::Key_PageDown;
    else
        return false;
    const bool shift = M_Keyboard::AsyncKeyDown(Qt::Key_Shift, fldReplaced);
    const int start = fldReplaced->SelStart();
    const int length = fldReplaced->SelLength();
    // A selected CR LF pair is the one character a caret before it is shown as.
    const int shown = length == 2 && shownCharacterLength(fldReplaced, start) == 2 ? 1 : length;
    const M_MatchRows::ArrowKey arrow = M_MatchRows::ReplacedArrowKey(code, shift, shown);
    // Takes the one-character display back to a bare caret at its start. With the selection event
    // on, fldReplaced_SelChange would select the character again at once, and the key would start
    // from the wrong place.
    if (arrow.action == M_MatchRows::ArrowAction::Collapse) {
        fldReplaced->SetDisableSelChange(true);
        fldReplaced->Select(start, 0);
        fldReplaced->SetDisableSelChange(false);
    } else if (arrow.action == M_MatchRows::ArrowAction::Extend) {
        // Over a CR LF pair as a whole: the selection never ends between its CR and its LF.
        fldReplaced->Select(start, length + shownCharacterLength(fldReplaced, start + length));
    }
    return arrow.handled;
}

void Wnd_Main::pUpdateSourceHighlighting()
{
    // Starts the colouring from the first character. The slices keep their place in this index
    // between timeouts.
    zUpdateSourceHighlightingIndex = 0;
    armSingle(tmrUpdateSourceHighlighting);
    UpdatePattwickTagHighlighting(fldSource);
}

void Wnd_Main::UpdatePattwickTagHighlighting(EF_Special_Styled *field)
{
    if (field == fldSource)
        mSourceHighlighter->SetMarkersShown(true);
    else if (field == fldReplaced)
        mReplacedHighlighter->SetMarkersShown(true);
}

// Runs one slice and sees to what follows. Unfinished, it stores the place in index, arms the
// timer again and returns false. At the end, and also when the slice throws, it calls atEnd, sets
// index to 0 and stops the timer, so that the next colouring starts from the beginning; an
// exception is then passed on.
bool Wnd_Main::pHighlightSlice(MatchHighlighter *highlighter, int &index, qint64 textLength, QTimer *timer,
                               const std::function<void()> &atEnd)
{
    qint64 at = index;
    bool over = true;
    try {
        over = highlighter->RunSlice(at, textLength, pMatchColors());
    } catch (...) {
        atEnd();
        index = 0;
        timer->stop();
        throw;
    }
    if (!over) {
        index = int(at);
        armSingle(timer);
        return false;
    }
    atEnd();
    index = 0;
    timer->stop();
    return true;
}

void Wnd_Main::tmrUpdateSourceHighlighting_Action()
{
    // From here on colours may be showing, so the next request for clearing has to be carried out.
    zSourceStyleCleared = false;
    pHighlightSlice(mSourceHighlighter, zUpdateSourceHighlightingIndex, fldSource->TextLength(),
                    tmrUpdateSourceHighlighting, [] {});
}

void Wnd_Main::tmrUpdateReplacedHighlighting_Action()
{
    // Only the replaced text is coloured: the source field is left as it is. At the end the list
    // and the replaced text follow the source selection again.
    pHighlightSlice(mReplacedHighlighter, zUpdateReplacedHighlightingIndex, fldReplaced->TextLength(),
                    tmrUpdateReplacedHighlighting, [this] { pDoSourceSelChange(); });
}

void Wnd_Main::pReplacedTextFilled()
{
    // Called by hand, because the fill raises a text change when it clears the field and none for
    // the pieces; the statistics would otherwise still describe the empty field.
    fldReplaced_TextChange();
    if (!mHighlightReplacedWhenFilled)
        return;
    // Lowered before the colouring is armed, so one build leads to one colouring. A text set
    // without the highlight flag, such as the empty one at the start of a search, ends at the
    // return above.
    mHighlightReplacedWhenFilled = false;
    zUpdateReplacedHighlightingIndex = 0;
    armSingle(tmrUpdateReplacedHighlighting);
}
