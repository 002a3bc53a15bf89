#pragma once

#include <QDialog>

class CC_DialogButtons;
class EF_RegEx_Search_Pattern;
class QCheckBox;
class QLabel;
class QPushButton;

// The modal "Find" dialog of the searchable editors: the find field (a search-pattern editor)
// and four switches, loaded from M_FindOptions at every showing and stored there by "Find".
// One instance serves the whole program: made when first asked for, hidden (not closed) after
// each use. Every way out other than "Find" (Cancel, Escape, closing the window) only records
// that the dialog was not accepted.
class Wnd_Find : public QDialog
{
    Q_OBJECT
public:
    // The one dialog, made when first asked for.
    static Wnd_Find *ImplicitInstance();
    // The one dialog if it has been made; nullptr before.
    static Wnd_Find *Shared();

    // Loads the options (Init), shows the dialog modally and returns when it has been hidden.
    void ShowModal();
    // The four switches and the find text from M_FindOptions; the text selected and focused.
    void Init();
    // The appearance as last recorded: by Init, then by every palette change.
    bool LastDarkMode() const { return mLastDarkMode; }

    CC_DialogButtons *CC_DialogButtons1 = nullptr;
    QLabel *StaticText1 = nullptr;
    EF_RegEx_Search_Pattern *fldFind = nullptr;
    QCheckBox *cbStartAtTop = nullptr;
    QCheckBox *cbWrapAround = nullptr;
    QCheckBox *cbUseRegEx = nullptr;
    QCheckBox *cbCaseSensitive = nullptr;

protected:
    void changeEvent(QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    Wnd_Find();
    void CC_DialogButtons1_Open();
    void CC_DialogButtons1_ButtonPressed(QPushButton *button);
    void cbUseRegEx_Action();
    void pApplyFieldBackground();

    bool mLastDarkMode = false;
    bool mOpened = false;
};
