/*
 * Shows the clipboard text together with the form it will be pasted in, and returns that form when
 * the user accepts. ShowModal runs a dialog on the stack; its first showing reads the clipboard
 * into mOriginalText, and pModifyText derives mModifiedText from it with the six switches, again
 * at each toggle. Paste stores that result in zPasteText and ends exec(), after which ShowModal
 * hands it out. The text work is done by ModifyText and small helper functions, which use no
 * dialog state.
 */
#include "dialogs/Wnd_PasteSpecial.h"

#include "core/M_TextFieldUtils.h"
#include "dialogs/CC_DialogButtons.h"
#include "dialogs/M_DialogControls.h"
#include "platform/Appearance.h"
#include "platform/Utf8.h"
#include "widgets/Btn_Platform_Pushbutton.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>

namespace
{
// The innermost open dialog; ShowModal sets it and puts the previous value back.
QPointer<Wnd_PasteSpecial> gCurrent;

bool isBlankOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

// Every line loses the blanks and tabs at its start and end; CR LF, CR and LF each end a line.
// Then the whole text is trimmed.
QString trimLines(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype start = 0;
    // One round per line, the last one included even when it is empty. A line of blanks alone
    // shrinks to nothing, but its line end stays.
    for (;;) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        qsizetype from = start;
        qsizetype to = end;
        while (from < to && isBlankOrTab(text[from]))
            ++from;
        while (to > from && isBlankOrTab(text[to - 1]))
            --to;
        out += QStringView(text).mid(from, to - from);
        if (end == n)
            break;
        // The line end is copied as it stands, with CR LF counted as one end of two characters.
        const qsizetype lineEnd = text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n' ? 2 : 1;
        out += QStringView(text).mid(end, lineEnd);
        start = end + lineEnd;
    }
    // This also takes off line ends at the start and end of the text, which the loop keeps.
    return out.trimmed();
}

// Runs of two or more blanks become one blank; tabs and other white space stay.
QString squeezeSpaces(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Looks back in the input, not in the output: of three blanks in a row the second and
        // third each see a blank before them and are skipped.
        if (text[i] == u' ' && i > 0 && text[i - 1] == u' ')
            continue;
        out += text[i];
    }
    return out;
}

// A backslash is dropped and the character after it kept as it is; one at the end goes.
QString unescape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (text[i] != u'\\') {
            out += text[i++];
            continue;
        }
        // Stepping over the backslash first keeps the next character from being read as an escape
        // itself: two backslashes give one, and a backslash with n gives a plain n.
        ++i;
        if (i >= n)
            break;
        // The escaped character is taken whole, also when it is a surrogate pair.
        const qsizetype length = Utf8::charLengthAt(text, i);
        out += QStringView(text).mid(i, length);
        i += length;
    }
    return out;
}

// One quote (double or single) off the start, then one off the end; they need not match.
QString stripQuotes(QString text)
{
    if (!text.isEmpty() && isQuote(text.front()))
        text.remove(0, 1);
    // Emptiness is tested again, since a text of one quote is empty by now.
    if (!text.isEmpty() && isQuote(text.back()))
        text.chop(1);
    return text;
}

QString escapeBrackets(const QString &text)
{
    static const QString brackets = QStringLiteral("[]{}()");
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        if (brackets.contains(c))
            out += u'\\';
        out += c;
    }
    return out;
}

QPlainTextEdit *makeField(QWidget *parent, const char *name, const QRect &frame)
{
    auto *field = new QPlainTextEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(frame);
    field->setReadOnly(true);
    field->setTabChangesFocus(true);
    field->setFont(M_TextFieldUtils::namedFont(QStringLiteral("SmallSystem")));
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    M_TextFieldUtils::SetHideSelection(field, true);
    return field;
}

} // namespace

// Applies the chosen steps in a fixed order, each to the result of the one before; with all
// switches off the text comes back unchanged. With Unescape and both escape switches on, \(a.b\)
// becomes (a.b), then (a\.b), then \(a\.b\).
QString Wnd_PasteSpecial::ModifyText(const QString &text, const Switches &switches)
{
    QString result = text;
    if (switches.TrimLines)
        result = trimLines(result);
    if (switches.Squeeze)
        result = squeezeSpaces(result);
    // Comes before the quotes are stripped, so that \"a\" loses both: unescaped it is "a", and
    // stripped it is a.
    if (switches.Unescape)
        result = unescape(result);
    if (switches.StripLeadingQuotes)
        result = stripQuotes(result);
    // Comes after Unescape, which would take the new backslashes out again.
    if (switches.EscapeDots)
        result.replace(u'.', QStringLiteral("\\."));
    if (switches.EscapeBrackets)
        result = escapeBrackets(result);
    return result;
}

Wnd_PasteSpecial::Wnd_PasteSpecial(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Wnd_PasteSpecial"));
    setWindowTitle(QStringLiteral("Paste Special"));
    // Set before the check boxes are made, as their room depends on it: at 442 a box may grow from
    // 94 to 600 - 20 - 442 = 138.
    setFixedSize(600, 400);

    // Made first, so it lies beneath the check boxes; they belong to the window, not to it.
    Placard1 = new QFrame(this);
    Placard1->setObjectName(QStringLiteral("Placard1"));
    Placard1->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    Placard1->setGeometry(44, 141, 512, 64);

    CC_DialogButtons1 = new CC_DialogButtons(this);
    CC_DialogButtons1->setObjectName(QStringLiteral("CC_DialogButtons1"));
    CC_DialogButtons1->setGeometry(344, 337, 236, 43);
    connect(CC_DialogButtons1, &CC_DialogButtons::Open, this, &Wnd_PasteSpecial::CC_DialogButtons1_Open);
    connect(CC_DialogButtons1, &CC_DialogButtons::ButtonPressed, this,
            &Wnd_PasteSpecial::CC_DialogButtons1_ButtonPressed);

    fldOriginal = makeField(this, "fldOriginal", QRect(20, 47, 560, 84));
    fldModified = makeField(this, "fldModified", QRect(20, 242, 560, 83));
    // The two captions form one set: one name, told apart by their index.
    mLabels[0] =
        M_DialogControls::MakeLabel(this, QStringLiteral("Labels"), QStringLiteral("Text in clipboard:"),
                                    QRect(20, 14, 175, 25), QStringLiteral("System"));
    mLabels[1] = M_DialogControls::MakeLabel(this, QStringLiteral("Labels"), QStringLiteral("To be pasted::"),
                                             QRect(20, 210, 175, 25), QStringLiteral("System"));
    // The index is the label's place in mLabels, as Labels() takes it.
    mLabels[0]->setProperty("Index", 0);
    mLabels[1]->setProperty("Index", 1);

    cbTrimLines = M_DialogControls::MakeCheckBox(this, QStringLiteral("cbTrimLines"),
                                                 QStringLiteral("Trim Lines"), QRect(82, 147, 127, 25));
    cbUnescape = M_DialogControls::MakeCheckBox(this, QStringLiteral("cbUnescape"),
                                                QStringLiteral("Unescape \"\\\""), QRect(221, 174, 140, 25));
    cbStripLeadingQuotes = M_DialogControls::MakeCheckBox(this, QStringLiteral("cbStripLeadingQuotes"),
                                                          QStringLiteral("Strip Leading/Trailing Quotes"),
                                                          QRect(221, 147, 194, 25));
    cbEscapeDots = M_DialogControls::MakeCheckBox(this, QStringLiteral("cbEscapeDots"),
                                                  QStringLiteral("Escape \".\""), QRect(442, 147, 94, 25));
    cbSqueeze = M_DialogControls::MakeCheckBox(this, QStringLiteral("cbSqueeze"),
                                               QStringLiteral("Squeeze Spaces"), QRect(82, 174, 118, 25));
    cbEscapeBrackets =
        M_DialogControls::MakeCheckBox(this, QStringLiteral("cbEscapeBrackets"),
                                       QStringLiteral("Escape \"[{()}]\""), QRect(442, 174, 94, 25));
    // Each toggle rebuilds the preview. The boxes start unchecked, so the first result equals the
    // clipboard text.
    for (QCheckBox *box :
         {cbTrimLines, cbUnescape, cbStripLeadingQuotes, cbEscapeDots, cbSqueeze, cbEscapeBrackets})
        connect(box, &QCheckBox::toggled, this, &Wnd_PasteSpecial::pModifyText);
}

Wnd_PasteSpecial::~Wnd_PasteSpecial() = default;

QLabel *Wnd_PasteSpecial::Labels(int index) const
{
    return index == 0 || index == 1 ? mLabels[index] : nullptr;
}

Wnd_PasteSpecial *Wnd_PasteSpecial::Current()
{
    return gCurrent;
}

// Runs one dialog and tells whether it was accepted. The text parameter is output alone: it gets
// the modified text, or an empty string without acceptance. With a parent the dialog is modal to
// that parent's window; without one exec() makes it modal to the application.
bool Wnd_PasteSpecial::ShowModal(QString &text, QWidget *parent)
{
    QWidget *window = parent ? parent->window() : nullptr;
    Wnd_PasteSpecial dialog(window);
    if (window)
        dialog.setWindowModality(Qt::WindowModal);
    // Kept for a dialog opened while another one runs. As a QPointer it turns null if the outer
    // dialog is deleted meanwhile.
    const QPointer<Wnd_PasteSpecial> outer = gCurrent;
    gCurrent = &dialog;
    // The outer dialog has to become current again on an exception too.
    try {
        dialog.exec();
    } catch (...) {
        gCurrent = outer;
        throw;
    }
    gCurrent = outer;
    text = dialog.zAccepted ? dialog.zPasteText : QString();
    return dialog.zAccepted;
}

void Wnd_PasteSpecial::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A show event can come more than once, for instance after the window was minimized; the
    // clipboard is read at the first.
    if (!mOpened) {
        mOpened = true;
        Event_Open();
    }
    pFollowAppearance();
}

// The clipboard is read once: what is copied while the dialog is open changes nothing.
void Wnd_PasteSpecial::Event_Open()
{
    pSetOriginal(QGuiApplication::clipboard()->text());
}

void Wnd_PasteSpecial::pSetOriginal(const QString &text)
{
    // Kept apart from the field, so that each recalculation starts from the exact text: a
    // QPlainTextEdit gives CR LF back as LF.
    mOriginalText = text;
    fldOriginal->setPlainText(text);
    pModifyText();
}

Wnd_PasteSpecial::Switches Wnd_PasteSpecial::CurrentSwitches() const
{
    Switches s;
    s.TrimLines = cbTrimLines->isChecked();
    s.Squeeze = cbSqueeze->isChecked();
    s.Unescape = cbUnescape->isChecked();
    s.StripLeadingQuotes = cbStripLeadingQuotes->isChecked();
    s.EscapeDots = cbEscapeDots->isChecked();
    s.EscapeBrackets = cbEscapeBrackets->isChecked();
    return s;
}

// Always from the original text, so the result depends only on which switches are on.
void Wnd_PasteSpecial::pModifyText()
{
    mModifiedText = ModifyText(mOriginalText, CurrentSwitches());
    fldModified->setPlainText(mModifiedText);
}

void Wnd_PasteSpecial::CC_DialogButtons1_Open()
{
    CC_DialogButtons1->btnAccept()->setText(QStringLiteral("Paste"));
    CC_DialogButtons1->btnCancel()->setText(QStringLiteral("Cancel"));
}

void Wnd_PasteSpecial::CC_DialogButtons1_ButtonPressed(QPushButton *button)
{
    if (button == CC_DialogButtons1->btnAccept()) {
        zAccepted = true;
        // Taken from the computed string, not from the field, so that its line ends survive.
        zPasteText = mModifiedText;
        done(QDialog::Accepted);
    } else {
        zAccepted = false;
        done(QDialog::Rejected);
    }
}

// The placard shows only in the light appearance.
void Wnd_PasteSpecial::pFollowAppearance()
{
    const bool dark = Appearance::isDarkMode();
    // isHidden() tells the placard's own state, so a repeated call changes nothing. The check
    // boxes are children of the window and stay when the placard goes.
    if (Placard1->isHidden() != dark)
        Placard1->setHidden(dark);
}

void Wnd_PasteSpecial::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    // The appearance may change while the dialog is open.
    if (e->type() == QEvent::PaletteChange)
        pFollowAppearance();
}
