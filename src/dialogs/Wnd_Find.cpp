#include "dialogs/Wnd_Find.h"

#include "dialogs/M_FindOptions.h"
#include "editors/EF_Pattern.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

namespace
{
QPointer<Wnd_Find> gShared;

QCheckBox *makeCheckBox(QWidget *parent, const char *name, const char *caption)
{
    auto *box = new QCheckBox(QString::fromLatin1(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}
} // namespace

Wnd_Find::Wnd_Find()
{
    setObjectName(QStringLiteral("Wnd_Find"));
    setWindowTitle(QStringLiteral("Find"));
    setModal(true);
    fldFind = new EF_Pattern(this);
    fldFind->setObjectName(QStringLiteral("fldFind"));
    fldFind->setTabChangesFocus(true);
    fldFind->setFixedHeight(fldFind->fontMetrics().lineSpacing() * 3 + 12);
    chkStartAtTop = makeCheckBox(this, "chkStartAtTop", "Start At Top");
    chkWrapAround = makeCheckBox(this, "chkWrapAround", "Wrap Around");
    chkUseRegEx = makeCheckBox(this, "chkUseRegEx", "Use RegEx");
    chkCaseSensitive = makeCheckBox(this, "chkCaseSensitive", "Case Sensitive");
    btnFind = new QPushButton(QStringLiteral("Find"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnFind->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *options = new QGridLayout;
    options->addWidget(chkStartAtTop, 0, 0);
    options->addWidget(chkWrapAround, 0, 1);
    options->addWidget(chkUseRegEx, 1, 0);
    options->addWidget(chkCaseSensitive, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnFind);
    auto *layout = new QGridLayout(this);
    layout->addWidget(fldFind, 0, 0);
    layout->addLayout(options, 1, 0);
    layout->addLayout(buttons, 2, 0);

    connect(btnFind, &QPushButton::clicked, this, &Wnd_Find::btnFind_Action);
    connect(btnCancel, &QPushButton::clicked, this, &Wnd_Find::btnCancel_Action);
    // Escape and closing the window are Cancel.
    connect(this, &QDialog::rejected, this, [] { M_FindOptions::gFindAccepted = false; });
    connect(chkUseRegEx, &QCheckBox::toggled, fldFind, &EF_Pattern::SetIsPattern);
}

Wnd_Find *Wnd_Find::Shared()
{
    return gShared;
}

void Wnd_Find::ShowModal()
{
    if (!gShared)
        gShared = new Wnd_Find();
    Wnd_Find *dialog = gShared;
    dialog->fldFind->Event_Open();
    dialog->chkStartAtTop->setChecked(M_FindOptions::gStartAtTop);
    dialog->chkWrapAround->setChecked(M_FindOptions::gWrapAround);
    dialog->chkUseRegEx->setChecked(M_FindOptions::gUseRegEx);
    dialog->chkCaseSensitive->setChecked(M_FindOptions::gCaseSensitive);
    dialog->fldFind->SetIsPattern(M_FindOptions::gUseRegEx);
    dialog->fldFind->SetText(M_FindOptions::gFindText);
    dialog->fldFind->selectAll();
    dialog->fldFind->setFocus();
    dialog->exec();
}

void Wnd_Find::btnFind_Action()
{
    M_FindOptions::gFindText = fldFind->Text();
    M_FindOptions::gStartAtTop = chkStartAtTop->isChecked();
    M_FindOptions::gWrapAround = chkWrapAround->isChecked();
    M_FindOptions::gUseRegEx = chkUseRegEx->isChecked();
    M_FindOptions::gCaseSensitive = chkCaseSensitive->isChecked();
    M_FindOptions::gFindAccepted = true;
    done(QDialog::Accepted);
}

void Wnd_Find::btnCancel_Action()
{
    M_FindOptions::gFindAccepted = false;
    done(QDialog::Rejected);
}
