/*
 * Passes notifications and questions from the list's core to its owner through virtual calls. The
 * bodies are empty rather than pure virtual, so an owner overrides just the hooks it needs. The
 * class keeps no state, so calls share nothing unless an override stores it. Answers come back as
 * a bool result or, for the sort key, through a reference. An override must match the qint64
 * parameters exactly, or it hides the hook and the default body still runs.
 */
#pragma once

#include <QString>
#include <QtGlobal>

// The owner's events of the list that its core raises. Rows are data rows (-1: none). A hook
// that the owner leaves alone does nothing, and a Boolean hook then answers False.
class VindralEvents
{
public:
    // Virtual so that deleting an owner through a VindralEvents pointer also runs the derived
    // destructor.
    virtual ~VindralEvents() = default;

    // Data traffic.
    virtual void RequestRowData(qint64 row) { Q_UNUSED(row) }
    virtual void BeforeRefresh() {}
    virtual void Change() {}

    // Sorting.
    virtual bool SortColumn(qint64 column)
    {
        Q_UNUSED(column)
        return false;
    }
    // The override answers by writing to key. The default leaves key as the caller set it, so the
    // caller's starting value acts as the fallback.
    virtual void RequestSortData(qint64 row, qint64 column, QString &key)
    {
        Q_UNUSED(row)
        Q_UNUSED(column)
        Q_UNUSED(key)
    }
    virtual void AfterSortColumn(qint64 column) { Q_UNUSED(column) }
    virtual bool HeaderPressed(qint64 column)
    {
        Q_UNUSED(column)
        return false;
    }

    // A native row was expanded or collapsed.
    virtual void ExpandRow(qint64 row) { Q_UNUSED(row) }
    virtual void CollapseRow(qint64 row) { Q_UNUSED(row) }

    // Mouse and keyboard.
    virtual bool MouseDown(qint64 x, qint64 y)
    {
        Q_UNUSED(x)
        Q_UNUSED(y)
        return false;
    }
    virtual void MouseUp(qint64 x, qint64 y)
    {
        Q_UNUSED(x)
        Q_UNUSED(y)
    }
    virtual void MouseDrag(qint64 x, qint64 y)
    {
        Q_UNUSED(x)
        Q_UNUSED(y)
    }
    virtual void DoubleClick(qint64 x, qint64 y)
    {
        Q_UNUSED(x)
        Q_UNUSED(y)
    }
    // As -1 stands for no row, an override should test row before indexing with it.
    virtual bool CellClick(qint64 row, qint64 column, qint64 x, qint64 y)
    {
        Q_UNUSED(row)
        Q_UNUSED(column)
        Q_UNUSED(x)
        Q_UNUSED(y)
        return false;
    }
    virtual bool MouseWheel(qint64 x, qint64 y, qint64 deltaX, qint64 deltaY)
    {
        Q_UNUSED(x)
        Q_UNUSED(y)
        Q_UNUSED(deltaX)
        Q_UNUSED(deltaY)
        return false;
    }
    virtual bool KeyDown(const QString &key)
    {
        Q_UNUSED(key)
        return false;
    }

    // Focus and cell editing.
    virtual void GotFocus() {}
    virtual void LostFocus() {}
    virtual void CellGotFocus(qint64 row, qint64 column)
    {
        Q_UNUSED(row)
        Q_UNUSED(column)
    }
    virtual void CellLostFocus(qint64 row, qint64 column)
    {
        Q_UNUSED(row)
        Q_UNUSED(column)
    }
    virtual void CellTextChange(qint64 row, qint64 column)
    {
        Q_UNUSED(row)
        Q_UNUSED(column)
    }
    virtual bool CellKeyDown(qint64 row, qint64 column, const QString &key)
    {
        Q_UNUSED(row)
        Q_UNUSED(column)
        Q_UNUSED(key)
        return false;
    }
    virtual void CellAction(qint64 row, qint64 column)
    {
        Q_UNUSED(row)
        Q_UNUSED(column)
    }
};
