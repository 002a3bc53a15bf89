/*
 * Runs the modal Find dialog and exchanges its state with the globals of M_FindOptions. ShowModal
 * copies the globals into the controls through Init and blocks in exec(); a button press either
 * copies the controls back or just marks the dialog as not accepted, then hides it. The outcome is
 * left in gFindAccepted, as ShowModal returns nothing. The RegEx box drives the mode of the field,
 * and a change between light and dark renews the field's background and colours.
 */
#include "dialogs/Wnd_Find.h"

#include "core/M_FindOptions.h"
#include "core/M_TextFieldUtils.h"
#include "core/Pref_Pattwick.h"
#include "dialogs/CC_DialogButtons.h"
#include "dialogs/M_DialogControls.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "platform/Appearance.h"
#include "widgets/Btn_Platform_Pushbutton.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>

namespace
{
// Null until the first request, and again if the dialog is ever deleted.
QPointer<Wnd_Find> gShared;
} // namespace

Wnd_Find::Wnd_Find() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Wnd_Find"));
    setWindowTitle(QStringLiteral("Find"));
    // Fixed before the check boxes are made, since MakeCheckBox reads this width: the boxes at 80
    // may grow to 431 - 20 - 80 = 331.
    setFixedSize(431, 211);

    // Creation order is the tab order.
    CC_DialogButtons1 = new CC_DialogButtons(this);
    CC_DialogButtons1->setObjectName(QStringLiteral("CC_DialogButtons1"));
    CC_DialogButtons1->setGeometry(161, 158, 250, 33);
    connect(CC_DialogButtons1, &CC_DialogButtons::Open, this, &Wnd_Find::CC_DialogButtons1_Open);
    connect(CC_DialogButtons1, &CC_DialogButtons::ButtonPressed, this,
            &Wnd_Find::CC_DialogButtons1_ButtonPressed);

    StaticText1 = M_DialogControls::MakeLabel(this, QStringLiteral("StaticText1"), QStringLiteral("Find:"),
                                              QRect(20, 14, 48, 20), QStringLiteral("System"));

    fldFind = new EF_RegEx_Search_Pattern(this);
    fldFind->setObjectName(QStringLiteral("fldFind"));
    fldFind->setGeometry(80, 14, 331, 70);
    fldFind->setFont(Pref_Pattwick::ApplicableFont(QStringLiteral("Lucida Console"), 11));
    fldFind->setTabChangesFocus(true);
    fldFind->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fldFind->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Matches the RegEx box, which starts unchecked; the two are connected further down.
    fldFind->SetIsPattern(false);
    M_TextFieldUtils::SetHideSelection(fldFind, true);
    // Needs the accept button, so the button bar has to exist already.
    M_DialogControls::MakeSingleLine(fldFind, CC_DialogButtons1->btnAccept());
    // The modal dialog keeps the menu bar out of reach: the pattern pastes are offered here.
    connect(fldFind, &EF_Special_Styled::modifyContextualMenu, this, [this](QMenu *menu, int, int) {
        // The separator goes in front of the submenu, and only if the menu has other entries.
        QAction *pastes = fldFind->AppendPastePatternSubmenu(menu);
        if (pastes && menu->actions().size() > 1)
            menu->insertSeparator(pastes);
    });
    pApplyFieldBackground();

    cbStartAtTop = M_DialogControls::MakeCheckBox(this, QStringLiteral("cbStartAtTop"),
                                                  QStringLiteral("Start At Top"), QRect(80, 96, 112, 20));
    cbWrapAround = M_DialogControls::MakeCheckBox(this, QStringLiteral("cbWrapAround"),
                                                  QStringLiteral("Wrap Around"), QRect(80, 116, 112, 20));
    cbUseRegEx = M_DialogControls::MakeCheckBox(this, QStringLiteral("cbUseRegEx"),
                                                QStringLiteral("Use RegEx"), QRect(275, 96, 117, 20));
    // The field follows the box also when Init sets it, so its mode always matches the box.
    connect(cbUseRegEx, &QCheckBox::toggled, this, &Wnd_Find::cbUseRegEx_Action);
    cbCaseSensitive = M_DialogControls::MakeCheckBox(
        this, QStringLiteral("cbCaseSensitive"), QStringLiteral("Case Sensitive"), QRect(275, 115, 117, 20));
}

Wnd_Find *Wnd_Find::ImplicitInstance()
{
    if (!gShared)
        gShared = new Wnd_Find();
    return gShared;
}

Wnd_Find *Wnd_Find::Shared()
{
    return gShared;
}

void Wnd_Find::ShowModal()
{
    // exec() blocks until the dialog is hidden, so the options must be loaded before it.
    Init();
    exec();
}

void Wnd_Find::Init()
{
    cbStartAtTop->setChecked(M_FindOptions::gStartAtTop);
    cbWrapAround->setChecked(M_FindOptions::gWrapAround);
    cbUseRegEx->setChecked(M_FindOptions::gUseRegEx);
    cbCaseSensitive->setChecked(M_FindOptions::gCaseSensitive);
    // setChecked emits toggled only on a change; this direct call sets the field's mode also when
    // the box already had that state.
    cbUseRegEx_Action();
    fldFind->SetText(M_FindOptions::gFindText);
    // Selected whole, so that typing replaces the last search text.
    fldFind->Select(0, fldFind->TextLength());
    fldFind->setFocus();
    mLastDarkMode = Appearance::isDarkMode();
}

void Wnd_Find::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Covers a first showing that does not come through ShowModal; after ShowModal it loads the
    // same values again.
    if (!mOpened) {
        mOpened = true;
        Init();
    }
}

void Wnd_Find::CC_DialogButtons1_Open()
{
    CC_DialogButtons1->btnAccept()->setText(QStringLiteral("Find"));
}

void Wnd_Find::CC_DialogButtons1_ButtonPressed(QPushButton *button)
{
    if (button == CC_DialogButtons1->btnAccept()) {
        M_FindOptions::gFindText = fldFind->Text();
        M_FindOptions::gStartAtTop = cbStartAtTop->isChecked();
        M_FindOptions::gUseRegEx = cbUseRegEx->isChecked();
        M_FindOptions::gCaseSensitive = cbCaseSensitive->isChecked();
        M_FindOptions::gWrapAround = cbWrapAround->isChecked();
        M_FindOptions::gFindAccepted = true;
    } else {
        // The stored text and switches stay as they were, so the next Init discards the edits.
        M_FindOptions::gFindAccepted = false;
    }
    // Hidden, not closed: the modal showing ends and the dialog waits for the next Find.
    hide();
}

void Wnd_Find::cbUseRegEx_Action()
{
    fldFind->SetIsPattern(cbUseRegEx->isChecked());
}

// The field is white as designed; in the dark appearance it keeps the palette's own base,
// since its text is drawn in light colours then.
void Wnd_Find::pApplyFieldBackground()
{
    // Starts from the application's palette, so a white base set earlier does not survive the
    // change to dark.
    QPalette palette = QPalette();
    if (!Appearance::isDarkMode())
        palette.setColor(QPalette::Base, Qt::white);
    fldFind->setPalette(palette);
}

void Wnd_Find::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    // Palette changes that do not switch between light and dark end here. The new mode is recorded
    // at once, so one switch is handled once.
    if (e->type() != QEvent::PaletteChange || Appearance::isDarkMode() == mLastDarkMode)
        return;
    mLastDarkMode = Appearance::isDarkMode();
    pApplyFieldBackground();
    fldFind->ColorizePattern();
}
