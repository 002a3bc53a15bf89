/*
 * Decides which editor snapshots become undo and redo steps, and when typing begins a new one. The
 * stack methods compare records with the editor's present text through HoldsCurrentText, so that
 * steps which would change nothing can be passed over. TakeUndo hands out a target and the state
 * before it, and FinishUndo then puts that earlier state on the redo stack. On the typing side,
 * KeyDown applies StepForKey and leaves two flags standing, which EndSelectionChange clears once
 * the selection change is over.
 */
#include "editors/UndoHistory.h"

#include "core/M_Keyboard.h"

#include <algorithm>
#include <initializer_list>

namespace
{

bool among(int code, std::initializer_list<int> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

} // namespace

// ---- The stacks -----------------------------------------------------------------------------------

bool UndoHistory::HoldsCurrentText(const Record &record) const
{
    if (!record)
        return false;
    const quint64 revision = mSubject.UndoTextRevision();
    // Equal revisions mean equal text, so the text need not be fetched or compared.
    if (record->Revision == revision)
        return true;
    if (!record->TextSameAs(mSubject.UndoText()))
        return false;
    // The text can return to an old state under a new revision, as when a letter is typed and
    // deleted. Stamping the record makes the next check quick, for every holder of the shared
    // record.
    record->Revision = revision;
    return true;
}

void UndoHistory::Save(bool force)
{
    if (!mUndo.empty() && HoldsCurrentText(mUndo.back())) {
        if (!force)
            return;
        // One step goes and one comes, so the stack keeps its size while its top reflects the
        // editor as it is now.
        mUndo.pop_back();
        mSelected = pFresh();
        mUndo.push_back(mSelected);
    } else if (!force && HoldsCurrentText(mSelected)) {
        mUndo.push_back(mSelected);
    } else {
        mSelected = pFresh();
        mUndo.push_back(mSelected);
    }
    while (mUndo.size() > size_t(kMaxRecords))
        mUndo.erase(mUndo.begin());
}

UndoHistory::UndoStep UndoHistory::TakeUndo()
{
    UndoStep step;
    if (!mUndo.empty() && HoldsCurrentText(mUndo.back())) {
        step.before = mUndo.back();
        mUndo.pop_back();
    } else {
        step.before = pFresh();
    }
    // Steps equal to the present text are thrown away on the way down. With A and B stacked and B
    // in the editor, before is B and target is A; if the stack runs out, target stays null.
    while (!mUndo.empty()) {
        Record record = mUndo.back();
        mUndo.pop_back();
        if (!HoldsCurrentText(record)) {
            step.target = record;
            break;
        }
    }
    return step;
}

void UndoHistory::FinishUndo(const UndoStep &step)
{
    if (mRedo.empty() || !mRedo.back()->TextSameAs(step.before->Text))
        mRedo.push_back(step.before);
}

UndoHistory::Record UndoHistory::TakeRedo()
{
    if (mRedo.empty())
        return nullptr;
    Record record = mRedo.back();
    mRedo.pop_back();
    return record;
}

void UndoHistory::NoteSelectionChange()
{
    // While the text is unchanged the older snapshot stays, and an unforced Save can push that
    // one.
    if (!HoldsCurrentText(mSelected))
        mSelected = pFresh();
}

void UndoHistory::Reset()
{
    mUndo.clear();
    ResetRedo();
}

bool UndoHistory::CanUndo() const
{
    if (mUndo.size() == 1 && HoldsCurrentText(mUndo.back()))
        return false;
    return !mUndo.empty();
}

bool UndoHistory::CanRedo() const
{
    if (mRedo.size() == 1 && HoldsCurrentText(mRedo.back()))
        return false;
    return !mRedo.empty();
}

// ---- Typing ---------------------------------------------------------------------------------------

UndoHistory::KeyStep UndoHistory::StepForKey(const KeyFacts &f)
{
    using namespace M_Keyboard;
    KeyStep step;
    // Any other character counts as a new kind: "b" after "a" does, a second "a" does not.
    const bool newKind = f.key != f.previousKey;
    const bool hasSelection = f.selLength != 0;
    const bool caretMoved = f.selStart != f.runStart;
    if (newKind && (f.forced || !f.canUndo)) {
        step.save = true;
        step.forceSave = hasSelection;
    } else {
        // The order of the tests matters: Backspace, Tab, line breaks, Space and Delete are tried
        // first, so they break a run even with the Command key held. Space is missing from the
        // previous keys, so the letter after a space continues the step that the space began.
        bool breaksRun;
        if (among(f.key, {KeyChar::Backspace, KeyChar::Tab, KeyChar::LineFeed, KeyChar::Return,
                          KeyChar::Space, KeyChar::Delete}) ||
            (among(f.previousKey,
                   {KeyChar::Backspace, KeyChar::Tab, KeyChar::LineFeed, KeyChar::Return, KeyChar::Delete}) &&
             f.key > KeyChar::Space))
            breaksRun = true;
        else if (f.key >= KeyChar::Escape && f.key <= KeyChar::Down)
            breaksRun = false;
        else if (f.command)
            breaksRun = false;
        else if (hasSelection)
            breaksRun = true;
        else
            breaksRun = !newKind && caretMoved;
        if (breaksRun) {
            if (newKind) {
                step.save = true;
                step.forceSave = hasSelection;
            } else {
                // For a repeated key, such as Backspace held down with the run start at 5 and the
                // caret at 5, nothing is saved. The mark then moves the run start along with the
                // caret, so the next repeat matches again.
                step.markRunStart = true;
                if (hasSelection || caretMoved) {
                    step.save = true;
                    step.forceSave = true;
                }
            }
        }
    }
    // Control characters, and Down with everything after it: the selection change such a key
    // brings is part of the key's step.
    if (((f.key >= KeyChar::Home && f.key <= KeyChar::LastControlLetter) || f.key >= KeyChar::Down) &&
        !f.command)
        step.skipSelectionSave = true;
    return step;
}

UndoHistory::KeyStep UndoHistory::KeyDown(const QString &key, int selStart, int selLength, bool command,
                                          bool forced, bool canUndo)
{
    KeyFacts facts;
    facts.key = M_Keyboard::CharCode(key);
    facts.previousKey = M_Keyboard::CharCode(mLastKey);
    facts.selStart = selStart;
    facts.selLength = selLength;
    facts.runStart = mRunStart;
    facts.command = command;
    facts.forced = forced;
    facts.canUndo = canUndo;
    const KeyStep step = StepForKey(facts);
    // Stored only after the rule has run, which still needs the key before this one.
    mLastKey = key;
    if (step.markRunStart)
        mMarkRunStart = true;
    if (step.skipSelectionSave)
        mSkipSelectionSave = true;
    return step;
}

void UndoHistory::EndSelectionChange(int selStart)
{
    mSkipSelectionSave = false;
    if (mMarkRunStart) {
        mRunStart = selStart;
        mMarkRunStart = false;
    }
}
