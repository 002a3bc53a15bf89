/*
 * Drives the undo history with a small fake editor and checks which steps it saves, drops and
 * hands back. The history reads the editor through the Subject interface whenever it saves. The
 * undo and redo helpers take a record from the history, write it into the editor and then report
 * it as restored, and the tests rely on that order. Key handling is checked twice: as a table of
 * single decisions, and as a sequence of keys whose last key and run start the history remembers.
 */
#include "core/M_Keyboard.h"
#include "editors/UndoHistory.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace
{

namespace Key = M_Keyboard::KeyChar;
// A code point above 0xFFFF: two UTF-16 units in a QString but one character, so counting units
// where characters are meant gives a different number.
constexpr int kEmoji = 0x1F600;

// An editor as the history sees it: a text with its revision and a selection.
struct FakeEditor : UndoHistory::Subject {
    QString text;
    // Grows with each change of text, restoring included, so one number never stands for two
    // texts. Moving the selection leaves it alone.
    quint64 revision = 1;
    // Counted in code points, not in UTF-16 units.
    int selStart = 0;

    quint64 UndoTextRevision() const override { return revision; }
    QString UndoText() const override { return text; }
    // Builds a new record on each call, so later edits of the fake leave earlier snapshots as they
    // were.
    UndoHistory::Record UndoSnapshot() const override
    {
        auto record = std::make_shared<Obj_Undo_Rec>();
        record->Text = text;
        record->Revision = revision;
        record->SelStart = selStart;
        return record;
    }
    void type(const QString &newText)
    {
        text = newText;
        // Puts the caret behind the text. For "a" and an emoji this is 2, where QString::size()
        // would give 3.
        selStart = int(newText.toUcs4().size());
        ++revision;
    }
    // Goes through type(), so a restored text gets a new revision like any other edit.
    void restore(const Obj_Undo_Rec &record)
    {
        type(record.Text);
        // Must come after type(), which has just put the caret at the end.
        selStart = record.SelStart;
        // Stamps the record with the new revision, so that it counts as a snapshot of the text now
        // shown. With the old number the same text would look like a later edit.
        record.Revision = revision;
    }
};

// Undo and Redo as the editor runs them.
void undo(UndoHistory &history, FakeEditor &editor)
{
    const UndoHistory::UndoStep step = history.TakeUndo();
    // Without an older step there is nothing to restore, and the history is not told of any
    // restoring. Surplus undos therefore change nothing.
    if (!step.target)
        return;
    editor.restore(*step.target);
    // Runs after restore(), when the record already carries its new revision.
    history.Restored(step.target);
    history.FinishUndo(step);
}

void redo(UndoHistory &history, FakeEditor &editor)
{
    const UndoHistory::Record record = history.TakeRedo();
    // Returns before Save, so a redo with nothing left adds no undo step.
    if (!record)
        return;
    // Puts the text about to be replaced on the undo stack, so it has to run while the editor
    // still shows that text.
    history.Save(false);
    editor.restore(*record);
    history.Restored(record);
}

QString stepText(const UndoHistory::KeyStep &s)
{
    return QStringLiteral("save=%1 force=%2 mark=%3 skip=%4")
        .arg(s.save)
        .arg(s.forceSave)
        .arg(s.markRunStart)
        .arg(s.skipSelectionSave);
}

} // namespace

// The rows fix how a key is judged against the previous one. The caret is compared with the run's
// start only for a repeated key: "a" after "a" at 5 with a run start of 3 saves, while "b" after
// "a" at 3 with a run start of 0 does not. A selection forces the save even where the caret fits.
TEST(UndoHistory, StepForKey)
{
    using F = UndoHistory::KeyFacts;
    using S = UndoHistory::KeyStep;
    // Rows fill the structs by position, and neighbouring fields share a type, so reordering
    // KeyFacts or KeyStep would change what the rows mean and still compile.
    struct Case {
        const char *label;
        F facts;
        S expected;
    };
    // facts: key, previous key, selStart, selLength, runStart, command, forced, canUndo
    // step: save, forceSave, markRunStart, skipSelectionSave
    const Case cases[] = {
        {"first key, nothing to undo", {'a', 0, 0, 0, 0, false, false, false}, {true, false, false, true}},
        {"first key over a selection", {'a', 0, 0, 2, 0, false, false, false}, {true, true, false, true}},
        {"new kind forced by the editor", {'b', 'a', 1, 0, 0, false, true, true}, {true, false, false, true}},
        {"same letter in a run", {'a', 'a', 3, 0, 3, false, false, true}, {false, false, false, true}},
        {"another letter in a run", {'b', 'a', 3, 0, 0, false, false, true}, {false, false, false, true}},
        {"same letter, caret moved", {'a', 'a', 5, 0, 3, false, false, true}, {true, true, true, true}},
        {"space ends a run", {Key::Space, 'a', 3, 0, 0, false, false, true}, {true, false, false, true}},
        {"second space", {Key::Space, Key::Space, 4, 0, 4, false, false, true}, {false, false, true, true}},
        {"letter after a backspace",
         {'b', Key::Backspace, 2, 0, 0, false, false, true},
         {true, false, false, true}},
        {"backspaces in a row",
         {Key::Backspace, Key::Backspace, 2, 0, 2, false, false, true},
         {false, false, true, true}},
        {"backspace at a moved caret",
         {Key::Backspace, Key::Backspace, 7, 0, 2, false, false, true},
         {true, true, true, true}},
        {"return after a letter",
         {Key::Return, 'a', 1, 0, 0, false, false, true},
         {true, false, false, true}},
        {"left arrow", {Key::Left, 'a', 1, 0, 0, false, false, true}, {false, false, false, false}},
        {"escape", {Key::Escape, 'a', 1, 0, 0, false, false, true}, {false, false, false, false}},
        // Down counts with the typed characters for the selection change's step.
        {"down arrow", {Key::Down, 'a', 1, 0, 0, false, false, true}, {false, false, false, true}},
        {"command key", {'c', 'a', 1, 2, 0, true, false, true}, {false, false, false, false}},
        {"same letter over a selection", {'x', 'x', 1, 2, 1, false, false, true}, {true, true, true, true}},
        {"character outside the BMP, caret moved",
         {kEmoji, kEmoji, 9, 0, 4, false, false, true},
         {true, true, true, true}},
        {"control letter", {Key::Home, 'a', 0, 0, 0, false, false, true}, {false, false, false, true}},
    };
    for (const Case &c : cases) {
        const UndoHistory::KeyStep step = UndoHistory::StepForKey(c.facts);
        EXPECT_EQ(step, c.expected) << c.label << ": " << stepText(step).toStdString();
    }
}

TEST(UndoHistory, UndoAndRedoWalkTheSteps)
{
    const QString e = QStringLiteral("\U0001F600");
    struct Case {
        const char *label;
        QStringList typed; // each text typed, with a step saved after it
        // May exceed the steps there are: from three saved texts two undos reach the first, and
        // the other three of five do nothing.
        int undos;
        int redos;
        QString expectedText;
        // The text shown is on neither stack. After three saves and one undo, the first text is
        // left to undo and the third to redo, hence 1 and 1.
        int expectedUndoCount;
        int expectedRedoCount;
    };
    const Case cases[] = {
        {"one undo", {"", "a" + e, "a" + e + "b"}, 1, 0, "a" + e, 1, 1},
        {"undo to the start", {"", "a" + e, "a" + e + "b"}, 5, 0, "", 0, 2},
        {"undo and redo", {"", "a" + e, "a" + e + "b"}, 2, 1, "a" + e, 1, 1},
        // The text a redo brings back enters the undo stack with the next step.
        {"redo to the end", {"", "a" + e, "a" + e + "b"}, 2, 5, "a" + e + "b", 2, 0},
        {"same text saved twice is one step", {"", "x", "x", "x"}, 1, 0, "", 0, 1},
        {"nothing saved", {}, 1, 1, "", 0, 0},
    };
    for (const Case &c : cases) {
        FakeEditor editor;
        UndoHistory history(editor);
        for (const QString &text : c.typed) {
            // Typing an equal text would raise the revision. Skipping it lets the row with "x"
            // three times save one unchanged text repeatedly.
            if (text != editor.text)
                editor.type(text);
            history.Save(false);
        }
        for (int i = 0; i < c.undos; ++i)
            undo(history, editor);
        for (int i = 0; i < c.redos; ++i)
            redo(history, editor);
        EXPECT_EQ(editor.text, c.expectedText) << c.label;
        EXPECT_EQ(history.UndoCount(), c.expectedUndoCount) << c.label;
        EXPECT_EQ(history.RedoCount(), c.expectedRedoCount) << c.label;
    }
}

TEST(UndoHistory, CanUndoAndRedoOnlyWhenTheTextWouldChange)
{
    FakeEditor editor;
    UndoHistory history(editor);
    EXPECT_FALSE(history.CanUndo());
    history.Save(false);
    EXPECT_FALSE(history.CanUndo()) << "one step of the current text";
    // Not saved yet: the differing text alone makes undo possible.
    editor.type(QStringLiteral("\U0001F600"));
    EXPECT_TRUE(history.CanUndo()) << "the text has moved on from the step";
    history.Save(false);
    undo(history, editor);
    EXPECT_EQ(editor.text, QString());
    EXPECT_TRUE(history.CanRedo());
    history.ResetRedo();
    EXPECT_FALSE(history.CanRedo());
}

TEST(UndoHistory, ForcedSaveReplacesTheStepOfTheSameTextAndTheOldestGoFirst)
{
    FakeEditor editor;
    UndoHistory history(editor);
    editor.type(QStringLiteral("a\U0001F600"));
    history.Save(false);
    // Moves only the caret, so the revision stays and the next save meets a text it already has.
    editor.selStart = 1;
    history.Save(true);
    EXPECT_EQ(history.UndoCount(), 1);
    // Taken directly, without restoring. The only step is the current text itself, so it comes
    // back as before and there is no target.
    const UndoHistory::UndoStep step = history.TakeUndo();
    EXPECT_EQ(step.before->SelStart, 1) << "the forced snapshot replaced the first";
    EXPECT_FALSE(step.target);

    // Types "0", "1" and so on. Nine more than fit means "0" to "8" fall out and "9" is the oldest
    // left.
    for (int i = 0; i < UndoHistory::kMaxRecords + 9; ++i) {
        editor.type(QString::number(i));
        history.Save(false);
    }
    EXPECT_EQ(history.UndoCount(), UndoHistory::kMaxRecords);
    // One undo more than there are moves between the kept records; the last finds no target.
    for (int i = 0; i < UndoHistory::kMaxRecords; ++i)
        undo(history, editor);
    EXPECT_EQ(editor.text, QStringLiteral("9")) << "the first nine steps were dropped";
}

TEST(UndoHistory, TypingRunRemembersTheKeyAndWhereTheRunStarted)
{
    FakeEditor editor;
    UndoHistory history(editor);
    // A key of the same kind at a moved caret marks the run's start; the selection change after
    // the key records it.
    history.KeyDown(QStringLiteral("a"), 0, 0, false, false, true);
    EXPECT_EQ(history.LastKey(), QStringLiteral("a"));
    EXPECT_TRUE(history.SkipsSelectionSave());
    // The caret is at 4, away from where the run began, so the repeated key starts a new run.
    const UndoHistory::KeyStep moved = history.KeyDown(QStringLiteral("a"), 4, 0, false, false, true);
    EXPECT_TRUE(moved.markRunStart && moved.save && moved.forceSave);
    // Typing at 4 leaves the caret at 5, which becomes the run's start. The call also ends the
    // skipping of selection saves.
    history.EndSelectionChange(5);
    EXPECT_FALSE(history.SkipsSelectionSave());
    // The run now starts at 5: the next "a" there continues it.
    EXPECT_FALSE(history.KeyDown(QStringLiteral("a"), 5, 0, false, false, true).save);
    // Character codes count code points: a key outside the BMP is one key.
    history.KeyDown(QStringLiteral("\U0001F600"), 5, 0, false, false, true);
    // The key's text holds two surrogates; the code must be the whole code point, not the first
    // surrogate.
    EXPECT_EQ(M_Keyboard::CharCode(history.LastKey()), kEmoji);
}
