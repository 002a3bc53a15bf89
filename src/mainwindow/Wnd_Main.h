#pragma once

#include "code/CopyAsCodeState.h"
#include "core/FolderItemAlias.h"
#include "core/Preferences.h"
#include "core/SplicedText.h"
#include "documents/DocumentWindow.h"
#include "engine/RegExMatch_MBS.h"
#include "mainwindow/M_LockAnchoring.h"
#include "mainwindow/M_MatchRecords.h"
#include "mainwindow/M_ReplaceText.h"
#include "mainwindow/M_StatusText.h"
#include "mainwindow/MainMatcher.h"
#include "menus/MNU_OptionsMenu.h"
#include "platform/RegExOptions.h"
#include "widgets/SmartColor_HVN.h"
#include "widgets/Wnd_Basic.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <array>
#include <functional>
#include <memory>

class AKTask;
class Btn_ModeElement;
class LayoutGeometry;
class MainWindowGeometry;
class EF_RegEx_Replace_Pattern;
class EF_RegEx_Search_Pattern;
class EF_OwnerTextView;
class EF_Searchable;
class EF_Special_Styled;
class Lbl_ThreadSafeLabel;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QTimer;
class LB_Special;
class MatchHighlighter;
class SlicedTextFill;
class RegExMBS_HVN;
class RoundRectangle;
class WindowSplitter;
class bevelButtonReplacement;

// The document window: the search and replace patterns, the source and the replaced text, the
// match list and the status line of one document, laid out by coordinates.
//
// Its Left/Top/Width/Height and its controls' geometry are client-area coordinates: the area
// below the window's menu bar, which is the window's contentsRect(). ClientGeometry and
// ClientSize translate; the control table is in M_MainWindowLayout.
//
// A window is built whole by its constructor (Layout, then CreateControls) and shown by the
// caller; it deletes itself when it has closed.
class Wnd_Main : public Wnd_Basic, public DocumentWindow
{
    Q_OBJECT

public:
    enum class DispatchMode { Idle = 0, Search = 1, ReplaceOnly = 2, Matching = 3 };

    explicit Wnd_Main(QWidget *parent = nullptr);
    ~Wnd_Main() override;

    // A new empty document window, built and shown in front.
    static Wnd_Main *NewDocumentWindow();

    // What the application's window list does when a main window opens, activates and closes;
    // the application installs them. Unset hooks do nothing.
    struct WindowListHooks {
        std::function<void(Wnd_Main *)> RegisterMainWindow;
        std::function<void(Wnd_Main *)> UnregisterMainWindow;
        std::function<void(Wnd_Main *)> SetLastActiveMainWindow;
    };
    static void SetWindowListHooks(WindowListHooks hooks);

    // --- Construction ------------------------------------------------------------------------
    virtual void Layout();
    virtual void CreateControls();
    virtual void _CreateControls0();

    // --- Controls (named as their objectName) -------------------------------------------------
    RoundRectangle *rrOutput = nullptr;
    QLabel *stxtReplace = nullptr;
    QLabel *stxtSearch = nullptr;
    bevelButtonReplacement *btnOptions = nullptr;
    QLabel *stxtSourceStats = nullptr;
    QLabel *stxtSource = nullptr;
    bevelButtonReplacement *bbInsertSearchMenu = nullptr;
    bevelButtonReplacement *bbInsertReplaceMenu = nullptr;
    QLabel *stxtReplacedStats = nullptr;
    EF_RegEx_Search_Pattern *fldSearch = nullptr;
    WindowSplitter *sptrBetweenPatterns = nullptr;
    EF_RegEx_Replace_Pattern *fldReplace = nullptr;
    EF_Searchable *fldSource = nullptr;
    EF_OwnerTextView *fldReplaced = nullptr;
    Lbl_ThreadSafeLabel *fldStatus = nullptr;
    QLabel *stxtMatches = nullptr;
    QTimer *tmrModeSwitcher = nullptr;
    LB_Special *lbMatchList = nullptr;
    WindowSplitter *sptrBeforeMatchList = nullptr;
    QWidget *cvsBackground = nullptr;
    QTimer *tmrCheckWindowSize = nullptr;
    QTimer *tmrPopulateListBox = nullptr;
    QTimer *tmrUpdateSourceHighlighting = nullptr;
    QTimer *tmrDispatch = nullptr;
    QTimer *tmrUpdateReplacedHighlighting = nullptr;
    WindowSplitter *sptrBetweenOutput = nullptr;
    WindowSplitter *sptrAfterPatterns = nullptr;
    QLabel *stxtReplaced = nullptr;
    // The mode buttons: 0 Search, 1 Replace.
    Btn_ModeElement *btnMode(int index) const;
    QMenuBar *MenuBar() const { return mMenuBar; }

    // --- Client area --------------------------------------------------------------------------
    QSize ClientSize() const;
    void SetClientSize(const QSize &size);
    // A control's frame in client coordinates.
    QRect ClientGeometry(const QWidget *control) const;
    void SetClientGeometry(QWidget *control, const QRect &frame);
    // The lock flags the window keeps for a control (all off for one it does not know).
    M_LockAnchoring::Locks LocksOf(const QWidget *control) const;
    void SetLocks(QWidget *control, const M_LockAnchoring::Locks &locks);
    // The window's geometry as the relayout, the splitter moves and the mode switch use it.
    LayoutGeometry &Geometry();

    // --- Document state -----------------------------------------------------------------------
    bool IsDirty() const override { return zIsDirty; }
    // Stays False while a document is being loaded (JustOpened).
    void SetIsDirty(bool dirty) override;
    bool JustOpened() const { return zJustOpenedFlag; }
    void SetJustOpened(bool on) override { zJustOpenedFlag = on; }
    bool IsReplaceMode() const { return zMode == 1; }
    // Whether the listed matches carry their replacements: in the replace layout, unless the
    // replace failed at the bound of the replaced text (its matches are listed without them).
    bool MatchesHoldReplacements() const { return IsReplaceMode() && mReplaceFailedText.isEmpty(); }
    // The document's file ("" while untitled); writing it sets the title.
    QString DocumentFolderItem() const override;
    void SetDocumentFolderItem(const QString &file) override;
    // The file the source text came from ("" for none); each change marks the document changed.
    QString SourceFolderItem() const override;
    void SetSourceFolderItem(const QString &file) override;
    // The title for a document file: its name without a final ".pattwick" (any letter case).
    static QString TitleForDocumentFile(const QString &file);
    // The window's own name while untitled: "Untitled Pattwick " and its number.
    QString UntitledDocumentName() const { return zUntitledDocumentName; }
    // The number the next window will carry.
    static int NextWindowNumber() { return zshNextWindowNumber; }

    // Saves the document (to its file, or asks for one while untitled): 0 written, 2 the user
    // cancelled.
    virtual int Save(const QString &file = QString());

    // --- Documents and the source file (the work is the documents layer's) ------------------
    QWidget *DocumentWidget() override { return this; }
    PattwickDocument ToDocument() const override;
    void FromDocument(const PattwickDocument &document, bool reload) override;
    QString OpenDocument(const QString &file, bool openModified) override;
    int SaveAs(const QString &prompt = QString(), const QString &initialFolder = QString());
    bool LoadSource(const QString &file, QString &error);
    void pShowBadSourceDialog(const QString &error);
    EF_Searchable *SourceField() const override { return fldSource; }
    // Texts of this many UTF-16 units and more go into the source in slices, unless a line of
    // theirs is too long to be laid out again for every piece.
    static constexpr qsizetype kSlicedSourceLength = 1 << 19;
    // Whether the source field, holding held, would read text as it reads it now: every line
    // break a CR, a CR LF pair one break. (A large text put in that holds as read changes nothing.)
    static bool HoldsAsRead(QStringView held, QStringView text);
    // The same for a text spliced from held, written out only where it must be read.
    static bool HoldsAsRead(QStringView held, SplicedText &text);
    void PutSourceText(const QString &text) override;
    // True while a large source is going in (the field is read-only meanwhile).
    bool SourceIsLoading() const;
    QByteArray SourceFolderItemInfo() const override { return zSourceFolderItemInfo; }
    bool _FileSave_Action();
    bool _FileSaveAs_Action();
    bool _FileSaveToTemplates_Action();
    bool _FileReload_Action();
    bool _FileLoadSource_Action();
    bool _FileReloadSource_Action();
    void fldSource_DropObject(const QString &file);
    void fldSource_DropText(const QString &text);
    // The client area's frame on the screen.
    QRect ScreenClientFrame() const;
    void SetScreenClientFrame(const QRect &frame);

    // --- State read by the rest of the window and by tests ----------------------------------------
    int Mode() const { return zMode; }
    bool DoReplace() const { return zDoReplace; }
    DispatchMode Dispatch() const { return zDispatchMode; }
    QObject *MouseInControl() const { return zMouseInControl; }
    bool IsDoubleBuffered() const { return zIsDoubleBuffered; }
    int LineEndTypePref() const { return zLineEndTypePref; }
    const RegExOptions &MyRegExOptions() const { return zMyRegExOptions; }
    MNU_OptionsMenu &OptionsMenu() { return *zOptionsMenu; }
    const QList<SmartColor_HVN> &MatchColors() const { return zMatchColorArr; }
    int MatchColorHighestIndex() const { return zMatchColorHighestIndex; }
    int FieldDistanceFromRightEdge() const { return zFieldDistanceFromRightEdge; }
    bool HasMatcherThread() const;
    // The window's current or last search (null when none).
    const MainMatcher *MatcherThread() const { return zMatcherThread.get(); }
    std::shared_ptr<const RegExMBS_HVN> MyRegEx() const { return zMyRegEx; }
    const RegExMatchList &MatchList() const { return zMatchListMBS; }
    bool IncompleteSearch() const { return zIncompleteSearch; }
    int SubexpressionCount() const { return zSubexpressionCount; }
    // The replaced text exactly as the replace made it (CR LF pairs kept), and as shown.
    const QString &ReplacedText() const { return zReplacedText; }
    // How many searches this window has started.
    int SearchesStarted() const { return mSearchesStarted; }
    // The name the save dialog of the replaced text offers.
    QString ReplacedTextFileName() const { return zReplacedTextFileName; }

    // --- Requests and the dispatch ---------------------------------------------------------------
    void pResetDispatch(DispatchMode mode);
    void RefreshSourceStyle();
    // One step of the search dispatch. An exception stops the timer and leaves the dispatch idle
    // before it goes on to the application's handler.
    void tmrDispatch_Action();

    // --- Options (the options menu to the record and the engine; letters for copied code) -------
    void pSetAllRegExOptionsFromMenu();
    void pModeStringsFromOptions(QStringList &onLetters, QStringList &offLetters, bool withDotAll,
                                 bool withUngreedy) const;
    QString pInsertOptionsIntoSearchPattern(const QString &pattern, bool withDotAll, bool withUngreedy) const;
    QString pGetOptionAsString(int index, bool invert) const;
    static QString pMicrosecondsToBestString(double microseconds);

    // --- Menu handlers of the window --------------------------------------------------------------
    bool _FileSaveReplacedTextAs_Action();

    // --- Copy Pattern As and the match-list export ------------------------------------------------
    // One handler per Copy Pattern As item: the item's text for the window's state on the clipboard.
    bool pCopyAsCodeAction(const QString &itemName);
    // What a Copy Pattern As command reads of the window, gathered as it runs.
    CopyAsCodeState pCopyAsCodeState() const;
    // The search pattern a Copy Pattern As command copies (without comments while Alt is held),
    // with its line ends as the platform's; the dot-matches-newline form while that option is on.
    QString pCopySearchPattern() const;
    QString pCopySearchPatternDotMatchAll() const;
    static void pCopyToClipboard(const QString &text);
    // Enables the leaves of a Copy Pattern As item (the menu bar's or a context-menu copy).
    void pAdjustCopyAsMenuEnabled(QAction *menu) const;
    bool _ExportMatchListToText_Action();
    bool _ExportMatchListToExcel_Action();
    bool _ExportMatchListToFMPXML_Action();
    bool _ExportMatchListToClipboard_Action();
    // The name the export's save dialog proposes (without extension).
    QString MatchListExportFileName() const { return zMatchListExportFileName; }

    // --- Handlers of the controls' events -------------------------------------------------------
    void btnMode_Action(Btn_ModeElement *button);
    bool btnOptions_MouseDown(int x, int y);
    void btnOptions_MenuAction(QAction *item);
    void fldSearch_TextChange();
    void fldSearch_ModifyContextualMenu(QMenu *menu, int x, int y);
    void fldReplace_TextChange();
    bool fldReplace_KeyDown(const QString &key, const QString &keyName);
    void fldReplace_ModifyContextualMenu(QMenu *menu, int x, int y);
    void fldSource_TextChange();
    bool fldSource_KeyDown(const QString &key);
    void fldSource_SelChange();
    void fldSource_ModifyContextualMenu(QMenu *menu, int x, int y);
    bool fldSource_ContextualMenuAction(QAction *item);
    void fldReplaced_SelChange();
    void fldReplaced_TextChange();
    void stxtSourceStats_Open();
    void stxtReplacedStats_Open();
    void tmrModeSwitcher_Action();
    void tmrCheckWindowSize_Action();

    // --- The insert buttons -------------------------------------------------------------------
    // The search button shows the shared Insert Into Search menu from its Open on; the replace
    // button gets the shared Insert Into Replace menu at each press, its "Subexpressions" filled
    // with this window's groups. A chosen entry's tag goes into the field as one change.
    void bbInsertSearchMenu_Open();
    void bbInsertSearchMenu_MenuAction(QAction *item);
    bool bbInsertReplaceMenu_MouseDown(int x, int y);
    void bbInsertReplaceMenu_MenuAction(QAction *item);

    // --- The match list, the highlighting and the selection sync ---------------------------------
    void lbMatchList_Change();
    void lbMatchList_ExpandRow(int row);
    void lbMatchList_CollapseRow(int row);
    void tmrPopulateListBox_Action();
    void tmrUpdateSourceHighlighting_Action();
    void tmrUpdateReplacedHighlighting_Action();
    bool fldReplaced_KeyDown(const QString &key);
    // One slice of building a large replaced text.
    void tmrBuildReplacedText_Action();
    QTimer *tmrBuildReplacedText = nullptr;
    // The list's remembered selection and opened match rows, and what fills and colours (tests).
    int LastSelectedRow() const { return zLastSelectedRow; }
    QString LastSelectedMatchNum() const { return zLastSelectedMatchNum; }
    int LastMatchScrollPosition() const { return zLastMatchScrollPosition; }
    const QSet<QString> &ExpandedRowDB() const { return zExpandedRowDB; }
    bool PopulatingRows() const { return zPopulatingRowsFlag; }
    int PopulateListBoxIndex() const { return zPopulateListBoxIndex; }
    MatchHighlighter *SourceHighlighter() const { return mSourceHighlighter; }
    MatchHighlighter *ReplacedHighlighter() const { return mReplacedHighlighter; }
    SlicedTextFill *ReplacedTextFill() const { return mReplacedFill; }

    // The caption and tag of the source field's context-menu item that splits the source.
    static QString SplitSourceCaption();
    static QString SplitMarker();

protected:
    // Wnd_Basic's hooks.
    void Open() override;
    void Close() override;
    void Resizing() override;
    void Resized() override;
    void EnableMenuItems() override;

    // The window's own events.
    virtual bool Event_CancelClose();
    virtual void Event_Activate();
    virtual void Event_Deactivate();
    // The Paint handler's work: re-colours once the light or dark appearance has changed.
    virtual void Event_AppearanceCheck();

    // Relayout of the whole window for its size and mode.
    virtual void pAfterResize();
    // Starts the animated switch to the search (0) or replace (1) layout; any other value takes
    // the layout from zMode.
    virtual void pSwitchMode(int mode = -1);
    virtual void pDoMoveAfterPatternSplitter(int delta);
    virtual void pDoMoveMatchListSplitter(int delta);
    virtual void pDoMoveOutputSplitter(int delta);

    // Stops the window's matcher thread without waiting for it.
    void pKillMatcherThread();
    void pPrefChanged(Preferences &store, const QString &key, const QString &newValue,
                      const QString &oldValue);
    void pConstructOptionsMenu();
    // Writes the status line; an empty text rebuilds the result line.
    virtual void pUpdateStatusField(const QString &text, bool isError, bool refresh);
    // Makes the search a dispatch starts (the window starts it).
    virtual std::unique_ptr<MainMatcher> CreateMatcher(MainMatcher::Inputs inputs);
    // The replace step: false when it failed and left its message in the status line.
    virtual bool pPerformReplace();
    // The match list and the highlighting; they come with their own code.
    virtual void pDeleteMatchRows();
    virtual void pPopulateListBox();
    virtual void pUpdateSourceHighlighting();
    virtual void UpdatePattwickTagHighlighting(EF_Special_Styled *field);
    // Adds the row of match record index to the list (one step of a fill).
    virtual void pAddMatchRow(qint64 index);
    // The source selection followed in the list and, while the user works in the source or the
    // replace pattern, in the replaced text.
    void pDoSourceSelChange();

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    std::unique_ptr<MainMatcher> zMatcherThread;

private:
    QTimer *pNewTimer(const QString &name);
    void pPlace(QWidget *control, const QString &name, int index = -1);
    void pSetTabOrder();
    void pWireSplitter(WindowSplitter *splitter, int minBefore, int minAfter,
                       void (Wnd_Main::*shareMove)(int), std::function<void()> registerControls);
    void pRegisterReadOnlyHandlers(EF_Searchable *field);
    void pRegisterSourceFillHandlers();
    void pApplyFonts();
    void pLayOutMenuBar();
    void pStatusColor();
    void pMouseEnter(QObject *control);
    void pMouseExit();
    void pAnchorTo(const QSize &clientSize);
    // After a stored place is applied: once the window system shows the window there (or, after
    // kFramePlacementWait, wherever it keeps it), when its frame is known, the frame goes where
    // its title and menu bars are in reach.
    void pKeepFrameOnScreen();
    void pFitFrameWhenPlaced(bool anywhere);
    static constexpr int kFramePlacementWait = 1000; // ms
    // The end of a switch's animation: the replace-only controls back, a relayout, a search.
    void pAfterAnimation(const std::shared_ptr<AKTask> &task);
    void pDispatchTick();
    void pStartSearch();
    // Starts the matcher on the fields' texts: with the replacement in replace mode, or not.
    void pRunMatcher(bool doReplace);
    void pCompleteSearch();
    // The matcher stopped at the bound of the replaced text: the search's matches are listed
    // all the same, without replacements, and the replace's error is shown.
    void pReplaceTooLarge();
    void pAddDocumentHandlers();
    void pRegisterCopyAndExportHandlers();
    void pSearchEnded(quint64 search);
    // highlight: colour the replacements once the text is in the field.
    void pSetReplacedText(const QString &exact, bool highlight = false);
    std::optional<M_StatusText::Result::Selection> pSelectedMatch() const;
    // The match list, the highlighting and the selection sync.
    void pWireMatchList();
    void pSizeMatchListColumn();
    void pFinishPopulating(const QString &label, int scrollPosition);
    QStringList pGroupNamesForRows() const;
    // The row the user opened or closed becomes the selected one; answers its label.
    QString pSelectToggledRow(int row);
    void pClearSourceStyles();
    QList<QColor> pMatchColors() const;
    void pReplacedTextFilled();
    void pSourceTextFilled();
    void pPutSourceTextFor(SplicedText text, std::function<void(bool complete)> done);
    void pEndSourceFill();
    void pBuildReplacedTextSlice();
    // One slice of a colouring run: true when the run is over (atEnd has run, the timer is off).
    bool pHighlightSlice(MatchHighlighter *highlighter, int &index, qint64 textLength, QTimer *timer,
                         const std::function<void()> &atEnd);
    void pReplaceFailed(const std::exception &e);

    // State, in the order the Parts declare it.
    bool zDeletingAllRowsFlag = false;
    DispatchMode zDispatchMode = DispatchMode::Idle;
    FolderItemAlias zDocumentFolderItem;
    bool zDoReplace = false;
    QSet<QString> zExpandedRowDB;
    int zFieldDistanceFromRightEdge = 0;
    bool zIncompleteSearch = false;
    bool zIsDirty = false;
    bool zIsDoubleBuffered = false;
    bool zJustOpenedFlag = false;
    int zLastMatchScrollPosition = 0;
    QString zLastSelectedMatchNum;
    int zLastSelectedRow = 0;
    int zLineEndTypePref = 0;
    QList<SmartColor_HVN> zMatchColorArr;
    int zMatchColorHighestIndex = -1;
    RegExMatchList zMatchListMBS;
    QString zMatchListExportFileName;
    int zMode = 0;
    QPointer<QObject> zMouseInControl;
    std::shared_ptr<RegExMBS_HVN> zMyRegEx;
    RegExOptions zMyRegExOptions;
    std::unique_ptr<MNU_OptionsMenu> zOptionsMenu = std::make_unique<MNU_OptionsMenu>();
    QString zReplacedTextFileName = QStringLiteral("Replaced Text.txt");
    bool zReplaceRunning = false;
    int zResizedWindowHeight = 0;
    int zResizedWindowWidth = 0;
    bool zSkipSourceSelChange = false;
    QByteArray zSourceFolderItemInfo;
    bool zSourceStyleCleared = false;
    int zStartingWidth = 0;
    int zSubexpressionCount = 0;
    QString zUntitledDocumentName;
    int zUpdateReplacedHighlightingIndex = 0;
    int zUpdateSourceHighlightingIndex = 0;
    int zPopulateListBoxIndex = 0;
    int zPopulateListBoxLoopCount = 0;
    bool zPopulatingRowsFlag = false;
    static int zshNextWindowNumber;

    // The window's own bookkeeping.
    QMenuBar *mMenuBar = nullptr;
    std::array<Btn_ModeElement *, 2> mBtnMode{};
    QHash<const QWidget *, M_LockAnchoring::Locks> mLocks;
    QSize mAnchoredSize; // the client size the lock flags were last applied for
    bool mFitFramePending = false;
    QPoint mFramePlacedAt; // where the window was asked to go
    std::unique_ptr<MainWindowGeometry> mGeometry;
    bool mStatusIsError = false;
    QString zReplacedText;
    // The current search was started as a replace-only search (source colouring kept).
    bool mReplaceOnlyStart = false;
    // The source colouring of an earlier search was stopped before it had finished.
    bool mSourceHighlightPending = false;
    // The current search only lists the matches whose replace was too large: its error.
    QString mReplaceFailedText;
    quint64 mSearchGeneration = 0;
    int mSearchesStarted = 0;
    bool mIsOpen = false;
    std::unique_ptr<QMenu> mOptionsPopup;
    QHash<QObject *, std::function<void()>> mOpenHandlers;
    // The match list, the highlighting and the selection sync.
    QStringList mLastFinishedGroupNames; // of the search pattern's last finished colouring
    M_MatchRecords::Spans mMatchSpans{zMatchListMBS};
    M_MatchRecords::SourceRanges mSourceRanges{zMatchListMBS};
    M_MatchRecords::ReplacementRanges mReplacementRanges{zMatchListMBS};
    MatchHighlighter *mSourceHighlighter = nullptr;
    MatchHighlighter *mReplacedHighlighter = nullptr;
    SlicedTextFill *mReplacedFill = nullptr;
    SlicedTextFill *mSourceFill = nullptr;
    // What the command whose text the source fill puts in does once it is all in.
    std::function<void(bool complete)> mSourceFillDone;
    bool mHighlightReplacedWhenFilled = false;
    std::unique_ptr<M_ReplaceText::Builder> mReplacedBuild;
};
