#pragma once

#include <QString>
#include <iterator>
#include <type_traits>

// What the exports read of a window's match list: per entry, the number of sub-expressions (0 for
// an entry that holds no match), their texts and the replacement text. Read only.
class MatchListView
{
public:
    virtual ~MatchListView() = default;

    virtual qsizetype Count() const = 0;
    // 0 when the entry holds no match (an absent record or one that matched nothing).
    virtual int SubExpressionCount(qsizetype entry) const = 0;
    // Sub-expression index of the entry, 0 being the whole match; index < SubExpressionCount(entry).
    virtual QString SubExpressionString(qsizetype entry, int index) const = 0;
    // The empty text for an absent record and for a search without replacement.
    virtual QString ReplacementString(qsizetype entry) const = 0;
};

// A view of any list whose entries have SubExpressionCount(), SubExpressionString(int) and
// ReplacementString(): the window's RegExMatchList, a vector of records, or a list of pointers to
// records (a null pointer stands for an absent entry). The list must outlive the view.
template <class List> class MatchListViewOf final : public MatchListView
{
public:
    explicit MatchListViewOf(const List &list) : mList(list) {}

    qsizetype Count() const override { return qsizetype(std::size(mList)); }
    int SubExpressionCount(qsizetype entry) const override
    {
        const auto *record = at(entry);
        return record ? int(record->SubExpressionCount()) : 0;
    }
    QString SubExpressionString(qsizetype entry, int index) const override
    {
        const auto *record = at(entry);
        return record ? QString(record->SubExpressionString(index)) : QString();
    }
    QString ReplacementString(qsizetype entry) const override
    {
        const auto *record = at(entry);
        return record ? QString(record->ReplacementString()) : QString();
    }

private:
    using Entry = std::remove_cvref_t<decltype(std::declval<const List &>()[0])>;
    static constexpr bool kPointers = requires(const Entry &e)
    {
        *e;
        e == nullptr;
    };

    auto at(qsizetype entry) const
    {
        const Entry &e = mList[static_cast<std::make_unsigned_t<qsizetype>>(entry)];
        if constexpr (kPointers)
            return e == nullptr ? nullptr : &*e;
        else
            return &e;
    }

    const List &mList;
};
