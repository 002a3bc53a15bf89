#pragma once

#include <QDialog>

class EF_Pattern;
class QCheckBox;
class QPushButton;

// The modal "Find" dialog: the find field, four options and Find / Cancel. One shared instance,
// made on first use and hidden between uses; it reads and writes M_FindOptions.
class Wnd_Find : public QDialog
{
    Q_OBJECT
public:
    // Fills the dialog from the find options, shows it modally and returns when it is hidden.
    static void ShowModal();
    // The shared instance, once made; nullptr before.
    static Wnd_Find *Shared();

    EF_Pattern *fldFind = nullptr;
    QCheckBox *chkStartAtTop = nullptr;
    QCheckBox *chkWrapAround = nullptr;
    QCheckBox *chkUseRegEx = nullptr;
    QCheckBox *chkCaseSensitive = nullptr;
    QPushButton *btnFind = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    Wnd_Find();
    void btnFind_Action();
    void btnCancel_Action();
};
