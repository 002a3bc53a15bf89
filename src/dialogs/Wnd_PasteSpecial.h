#pragma once

#include <QDialog>
#include <QString>

class CC_DialogButtons;
class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The modal "Paste Special" dialog: shows the clipboard's text, lets the user switch six
// transformations on and off while the lower field shows the result, and hands the result back
// on "Paste". A fresh dialog serves each use. The texts are kept exactly as read: the fields
// only display them, so no character (no-break spaces, line separators, CR LF pairs) is lost.
class Wnd_PasteSpecial : public QDialog
{
    Q_OBJECT
public:
    // The six switches, in the order in which their transformations run.
    struct Switches {
        bool TrimLines = false;
        bool Squeeze = false;
        bool Unescape = false;
        bool StripLeadingQuotes = false;
        bool EscapeDots = false;
        bool EscapeBrackets = false;
    };
    // The text to be pasted: text passed through each switched-on transformation in the fixed
    // order above. Each step works on characters (code points), never splitting a pair.
    static QString ModifyText(const QString &text, const Switches &switches);

    // Shows a new dialog, modal to parent's window (application-modal without one). On "Paste"
    // text receives the transformed text and the result is true; otherwise text is emptied and
    // the result is false.
    static bool ShowModal(QString &text, QWidget *parent);
    // The dialog ShowModal is showing at the moment; nullptr otherwise.
    static Wnd_PasteSpecial *Current();

    explicit Wnd_PasteSpecial(QWidget *parent = nullptr);
    ~Wnd_PasteSpecial() override;

    // The caption above the clipboard text (0) and above the text to be pasted (1).
    QLabel *Labels(int index) const;
    // The clipboard's text as read when the dialog opened, and the text to be pasted.
    QString OriginalText() const { return mOriginalText; }
    QString ModifiedText() const { return mModifiedText; }
    Switches CurrentSwitches() const;

    QFrame *Placard1 = nullptr;
    CC_DialogButtons *CC_DialogButtons1 = nullptr;
    QPlainTextEdit *fldOriginal = nullptr;
    QPlainTextEdit *fldModified = nullptr;
    QCheckBox *cbTrimLines = nullptr;
    QCheckBox *cbUnescape = nullptr;
    QCheckBox *cbStripLeadingQuotes = nullptr;
    QCheckBox *cbEscapeDots = nullptr;
    QCheckBox *cbSqueeze = nullptr;
    QCheckBox *cbEscapeBrackets = nullptr;

    bool zAccepted = false;
    QString zPasteText;

protected:
    void changeEvent(QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void Event_Open();
    void CC_DialogButtons1_Open();
    void CC_DialogButtons1_ButtonPressed(QPushButton *button);
    void pSetOriginal(const QString &text);
    void pModifyText();
    void pFollowAppearance();

    QLabel *mLabels[2] = {nullptr, nullptr};
    QString mOriginalText;
    QString mModifiedText;
    bool mOpened = false;
};
