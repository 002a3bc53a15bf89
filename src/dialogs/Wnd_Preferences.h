#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <array>

class Btn_Platform_Pushbutton;
class CC_DialogButtons;
class ColorPicker_HVN;
class EF_RegEx_Search_Pattern;
class FontMenu_HVN;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QTimer;

// The preferences window: every setting of Pref_Pattwick::Current() on two pages, General and
// Appearance, with live samples of the fonts and match colours, a Defaults button per page and
// a question before an excessive recursion limit is accepted. Nothing is stored until OK, which
// writes every setting in a fixed order and saves the settings file; Cancel, Escape and a close
// by the window manager store nothing.
//
// A new window is made for each showing and only one exists at a time. Its controls stand at
// fixed places given in the window's coordinates, also those on the tab pages.
class Wnd_Preferences : public QDialog
{
    Q_OBJECT
public:
    // Shows the window modally over the active window and returns when it has closed; while a
    // window is already open, brings that one forward instead. Throws NilObjectException when
    // there is no settings object.
    static void ShowModal();
    // The window made last while it shows, nullptr otherwise.
    static Wnd_Preferences *Current();

    // Builds the controls and fills them from the settings. Throws NilObjectException when there
    // is no settings object.
    explicit Wnd_Preferences(QWidget *parent = nullptr);
    ~Wnd_Preferences() override;

    // The five captions of the line-end types; the index is the LineEndTypeIndex.
    static QStringList LineEndTypeCaptions();
    // A control's help tag as written (the tool tip shows it as rich text).
    static QString HelpTag(const QWidget *control);

    // --- Controls, in creation order ----------------------------------------------------------
    CC_DialogButtons *ccDialogButtons = nullptr;
    QTimer *tmrUnhighlightControls = nullptr;
    QTimer *tmrAfterOpen = nullptr;
    QTabWidget *TabPanel1 = nullptr;
    QLabel *lblBacktrackingLimit = nullptr;
    QLineEdit *fldBacktrackingLimit = nullptr;
    QLineEdit *fldRecursionLimit = nullptr;
    QLabel *lblRecursionLimit = nullptr;
    std::array<QLabel *, 2> lblLabel{};
    QComboBox *mnuLineEndType = nullptr;
    // Index = RegExOptionItemIndex; each box is tied to its setting by its caption.
    std::array<QCheckBox *, 7> cbRegExOption{};
    QFrame *Separator2 = nullptr;
    QCheckBox *cbEnableHelpTags = nullptr;
    QCheckBox *cbCheckForReleaseVersionOnly = nullptr;
    QCheckBox *cbCheckForUpdateAtStartup = nullptr;
    QLabel *lblTextFontSize = nullptr;
    QLineEdit *fldTextFontSize = nullptr;
    QLabel *lblTextFont = nullptr;
    FontMenu_HVN *mnuTextFont = nullptr;
    QLineEdit *fldPatternFontSize = nullptr;
    QLabel *lblPatternFontSize = nullptr;
    QLabel *lblPatternFont = nullptr;
    FontMenu_HVN *mnuPatternFont = nullptr;
    Btn_Platform_Pushbutton *btnDefaultsGeneral = nullptr;
    Btn_Platform_Pushbutton *btnDefaultsAppearance = nullptr;
    EF_RegEx_Search_Pattern *fldPatternSample = nullptr;
    QFrame *Separator3 = nullptr;
    ColorPicker_HVN *cvsMatchTextColor1 = nullptr;
    ColorPicker_HVN *cvsMatchTextColor2 = nullptr;
    QLabel *lblMatchColor1 = nullptr;
    QLabel *lblMatchColor2 = nullptr;
    QTextEdit *fldTextSample = nullptr;
    QCheckBox *cbTemplatesAreClean = nullptr;

    // The controls shown bold since a Defaults button changed them (or their labels), in the
    // order they were marked; a control may stand twice.
    QList<QPointer<QWidget>> zHighlighedControlList;

    // --- Handlers -------------------------------------------------------------------------------
    // OK: confirm, store, save and close (a failed save is shown and keeps the window open); any
    // other button: close and store nothing.
    void ccDialogButtons_ButtonPressed(QPushButton *button);
    // The unhighlight timer's action: every marked control plain again, the list emptied.
    void tmrUnhighlightControls_Action();
    // The first-focus timer's action: the recursion limit focused with its text selected.
    void tmrAfterOpen_Action();
    void btnDefaultsGeneral_Action();
    void btnDefaultsAppearance_Action();
    // Colours and underlines "Match1" and "Match2" of the text sample in the pickers' colours.
    void RefreshTextSample();
    // Writes every control into the settings, in the fixed order, then saves the settings file.
    void SavePrefs();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void _CreateControls1();
    // Runs every control's Open once, in creation order, after all controls are made and wired.
    void pOpenControls();
    void pSetTabOrder();

    // Puts a control on a page at its place in window coordinates.
    template <class T> T *pPutOnPage(int page, T *control, QPoint windowPlace);
    // Makes a control on a page at its place in window coordinates.
    template <class T> T *pMakeOnPage(int page, const char *name, int left, int top, int width, int height);
    // A label of the dialogs' kind on a page.
    QLabel *pMakeLabel(int page, const char *name, const QRect &frame, const QString &text,
                       const char *fontName);
    // The same for a control with a caption (a check box, a button).
    template <class T>
    T *pMakeCaptioned(int page, const char *name, int left, int top, int width, int height,
                      const QString &caption, const QFont &font);
    void pPlacePageControls();
    // Makes room for the captions a Defaults button shows bold.
    void pFitCaptionsForBold();
    void pSetHelpTag(QWidget *control, const QString &text);

    // Open handlers.
    void fldBacktrackingLimit_Open();
    void fldRecursionLimit_Open();
    void mnuLineEndType_Open();
    void cbRegExOption_Open(QCheckBox *box);
    void cbEnableHelpTags_Open();
    void cbCheckForReleaseVersionOnly_Open();
    void cbCheckForUpdateAtStartup_Open();
    void fldTextFontSize_Open();
    void mnuTextFont_Open();
    void fldPatternFontSize_Open();
    void mnuPatternFont_Open();
    void btnDefaultsGeneral_Open(Btn_Platform_Pushbutton *button);
    void fldPatternSample_Open();
    void cvsMatchTextColor1_Open();
    void cvsMatchTextColor2_Open();
    void cbTemplatesAreClean_Open();

    // Change handlers: the samples follow the controls.
    void fldTextFontSize_TextChange();
    void mnuTextFont_Change();
    void fldPatternFontSize_TextChange();
    void mnuPatternFont_Change();
    void cvsMatchTextColor1_ValueChanged();
    void fldPatternSample_ModifyContextualMenu(QMenu *menu);

    // Refreshes both samples when the appearance turned light or dark since the last check.
    void pCheckAppearance();
    bool pConfirmValues();
    void pHighlightControl(QWidget *control);
    void pSetDefaultValue(QWidget *control, const QVariant &value, QWidget *highlight = nullptr);
    // Fills the factory default into a field's help tag.
    void pFillDefaultIntoHelpTag(QWidget *control, qint64 factoryDefault);
    // Shows a stored number in a field and names the factory default in its help tag.
    void pOpenNumberField(QLineEdit *field, qint64 stored, qint64 factoryDefault);

    bool LastIsDarkMode = false;
    // The line-end row the popup opened with.
    int mOpenedLineEndType = 0;
    // Where each page control stands, in window coordinates.
    QHash<QWidget *, QPoint> mWindowPlaces;
    std::array<QWidget *, 2> mPages{};
};
