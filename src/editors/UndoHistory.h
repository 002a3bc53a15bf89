#pragma once

#include "editors/Obj_Undo_Rec.h"

#include <QString>
#include <memory>
#include <vector>

// An editor's snapshot undo without the editor: the undo and redo stacks, the snapshot of the
// last selection, and the typing run (the key typed last, where the run started) with the rule
// that decides when a key starts a new step. The editor reads its state in through Subject and
// writes back the snapshots the history hands out; everything here is plain data and tested
// from tables.
class UndoHistory
{
public:
    using Record = std::shared_ptr<Obj_Undo_Rec>;
    // Steps kept; the oldest go first.
    static constexpr int kMaxRecords = 51;

    // What the history reads of its editor.
    class Subject
    {
    public:
        virtual ~Subject() = default;
        // Changes whenever the text changes, never for styling.
        virtual quint64 UndoTextRevision() const = 0;
        virtual QString UndoText() const = 0;
        // A new snapshot of the editor as it is now.
        virtual Record UndoSnapshot() const = 0;
    };

    explicit UndoHistory(const Subject &subject) : mSubject(subject) {}

    // --- The stacks -------------------------------------------------------------------------
    // Records the editor's state as a step. Without force, nothing happens while the newest step
    // holds the current text, and the snapshot of the last selection is reused when it does.
    // With force, a newest step of the current text is replaced by a fresh snapshot.
    void Save(bool force);

    // An undo: the state to come back to by Redo (the newest step when it holds the current text,
    // else a fresh snapshot) and the newest step of another text, null when there is none.
    struct UndoStep {
        Record before;
        Record target;
    };
    // Takes the steps of the current text and the target off the undo stack.
    UndoStep TakeUndo();
    // After the undo: step.before goes on the redo stack unless its top holds the same text.
    void FinishUndo(const UndoStep &step);
    // Takes the newest redo step off its stack; null when there is none.
    Record TakeRedo();
    // The editor has restored this step: it is the snapshot of the selection now.
    void Restored(const Record &record) { mSelected = record; }

    // A selection change outside Undo and Redo: a snapshot of the selection that no longer holds
    // the text is made anew.
    void NoteSelectionChange();
    void ResetRedo() { mRedo.clear(); }
    void Reset();

    // Whether Undo or Redo would change the text (a single step of the current text would not).
    bool CanUndo() const;
    bool CanRedo() const;
    int UndoCount() const { return int(mUndo.size()); }
    int RedoCount() const { return int(mRedo.size()); }
    // Whether the record's text is the editor's text now.
    bool HoldsCurrentText(const Record &record) const;

    // --- Typing -------------------------------------------------------------------------------
    // What is known when a key is typed: the key's character code and the previous key's (0 for
    // none; see M_Keyboard::KeyChar), the selection, where the typing run started, whether the
    // Command key is held, whether the editor forces a step here, and whether Undo is possible.
    struct KeyFacts {
        int key = 0;
        int previousKey = 0;
        int selStart = 0;
        int selLength = 0;
        int runStart = 0;
        bool command = false;
        bool forced = false;
        bool canUndo = false;
    };
    // What the key does to the history: save a step (forced or not), start a new run at the next
    // selection change, and skip the step that selection change would save.
    struct KeyStep {
        bool save = false;
        bool forceSave = false;
        bool markRunStart = false;
        bool skipSelectionSave = false;
        bool operator==(const KeyStep &) const = default;
    };
    // The rule: a step starts at a new kind of key when there is nothing to undo (or the editor
    // forces it); deletions, tabs, line breaks and spaces, and a character after them, end a
    // run; navigation keys and Command keys never do; typing over a selection or at a moved
    // caret does. Keys that insert a character skip the selection change's step.
    static KeyStep StepForKey(const KeyFacts &facts);

    // Runs the rule for a typed key and remembers it; returns what to save (the editor saves,
    // since it knows when it cannot).
    KeyStep KeyDown(const QString &key, int selStart, int selLength, bool command, bool forced, bool canUndo);
    // The key typed last ("" before the first).
    QString LastKey() const { return mLastKey; }
    // Whether the selection change under way saves no step (a key's own change, or a read-only
    // editor's).
    bool SkipsSelectionSave() const { return mSkipSelectionSave; }
    void SkipNextSelectionSave() { mSkipSelectionSave = true; }
    // The end of a selection change: the next one saves again, and a marked run starts here.
    void EndSelectionChange(int selStart);

private:
    Record pFresh() const { return mSubject.UndoSnapshot(); }

    const Subject &mSubject;
    std::vector<Record> mUndo;
    std::vector<Record> mRedo;
    Record mSelected;
    QString mLastKey;
    int mRunStart = 0;
    bool mMarkRunStart = false;
    bool mSkipSelectionSave = false;
};
