#pragma once

#include <QByteArray>
#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <QString>
#include <compare>
#include <iterator>
#include <vector>

class RegExMBS;

// One match kept after the engine has moved on: where it lies in the whole source (0-based
// characters), its length, its replacement text in replace mode, and each substring's start and
// text. The substring texts are made when asked, from the searched text the record shares.
// A group record (parent, index) describes capture group index of its match and shares its data.
class RegExMatch_MBS
{
    struct Span {
        int startB = -1, endB = -1; // bytes in the searched text
        int start = -1, end = -1;   // characters in the whole source
    };
    struct Replacement {
        int at = 0, bytes = 0; // in Subject::replacements
        int length = 0;        // characters
    };

public:
    // The searched text and what only some of its records need, shared by all records of one
    // part of the source: the spans of substrings 1 .. Count - 1 and the replacement texts, kept
    // one record after another so that a record needs no allocation of its own. Records only
    // append to it; they find their entries by index.
    struct Subject : QSharedData {
        explicit Subject(const QByteArray &utf8) : text(utf8) {}
        QByteArray text;
        std::vector<Span> groups;
        std::vector<Replacement> replacementEntries;
        QByteArray replacements; // UTF-8
    };
    using SubjectPtr = QExplicitlySharedDataPointer<Subject>;

    // A record standing for no match.
    RegExMatch_MBS() = default;
    // The record of the engine's current match. The searched text is the engine's subject;
    // offset is its position (in characters) within the whole source. In replace mode the
    // replacement comes from the engine's AppendReplacement (the workbench translation when the
    // engine is a RegExMBS_HVN). An engine without a current match gives a no-match record.
    RegExMatch_MBS(RegExMBS &engine, bool replace, const QString &replacementTemplate, int offset);
    // As above, sharing subject, which must hold the engine's current subject: the matcher makes
    // one per part so that its records share it without an allocation each.
    RegExMatch_MBS(RegExMBS &engine, bool replace, const QString &replacementTemplate, int offset,
                   const SubjectPtr &subject);
    // The record of capture group index of parent's match. Raises OutOfBoundsException for an
    // index outside 0 .. SubExpressionCount() - 1.
    RegExMatch_MBS(const RegExMatch_MBS &parent, int index);

    int StartPos = -1;      // first character in the whole source; -1 for none
    int EndPos = -1;        // just after the match (StartPos + StringLen); -1 for none
    int ReplacementPos = 0; // position of the replacement in the replaced text (set by the window)

    bool NoMatch() const { return zNoMatch; }
    QString ReplacementString() const;
    int ReplacementStringLen() const { return mReplacementAt < 0 ? 0 : replacement().length; }
    // The searched text: the part of the source between split markers that holds the match.
    QString SourceText() const;
    int StringLen() const;
    int SubExpressionCount() const { return zSubExpressionCount; }
    int SubExpressionIndex() const { return zSubExpressionIndex; }
    // Per substring g (0 = whole match): start in the whole source in characters, start as a
    // byte offset into the searched text, and text; -1 / -1 / empty for a group that took no
    // part. Indexes outside 0 .. SubExpressionCount() - 1 raise OutOfBoundsException.
    int SubExpressionStart(int g) const;
    int SubExpressionStartB(int g) const;
    QString SubExpressionString(int g) const;

private:
    Span span(int g) const;
    const Replacement &replacement() const { return mSubject->replacementEntries[mReplacementAt]; }

    // Kept small: a search may make millions of records.
    int mStartB = -1, mEndB = -1; // substring 0 in bytes of the searched text
    int mWholeStart = -1;         // substring 0 in characters of the whole source
    int mWholeEnd = -1;
    int mGroupsAt = -1;      // substring 1 in Subject::groups; -1 without groups
    int mReplacementAt = -1; // in Subject::replacementEntries; -1 without a replacement
    short zSubExpressionCount = 0;
    short zSubExpressionIndex = 0;
    bool zNoMatch = true;
    SubjectPtr mSubject;
};

// The records of a search in the order found. Grows in large chunks: nothing is moved when it
// grows and a search with millions of matches makes few allocations.
class RegExMatchList
{
public:
    RegExMatchList() = default;
    RegExMatchList(const RegExMatchList &other) = default;
    RegExMatchList &operator=(const RegExMatchList &other) = default;
    RegExMatchList(RegExMatchList &&other) noexcept = default;
    RegExMatchList &operator=(RegExMatchList &&other) noexcept = default;

    size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    RegExMatch_MBS &operator[](size_t i) { return mChunks[i / kChunk][i % kChunk]; }
    const RegExMatch_MBS &operator[](size_t i) const { return mChunks[i / kChunk][i % kChunk]; }
    RegExMatch_MBS &back() { return (*this)[mSize - 1]; }
    const RegExMatch_MBS &back() const { return (*this)[mSize - 1]; }

    template <class... Args> RegExMatch_MBS &emplace_back(Args &&...args)
    {
        if (mSize == mChunks.size() * kChunk) {
            mChunks.emplace_back();
            mChunks.back().reserve(kChunk);
            prefault(mChunks.back().data(), kChunk * sizeof(RegExMatch_MBS));
        }
        RegExMatch_MBS &record = mChunks.back().emplace_back(std::forward<Args>(args)...);
        ++mSize;
        return record;
    }
    void push_back(RegExMatch_MBS record) { emplace_back(std::move(record)); }
    void pop_back()
    {
        while (mChunks.back().empty()) // left by a constructor that threw
            mChunks.pop_back();
        mChunks.back().pop_back();
        --mSize;
    }
    void clear()
    {
        mChunks.clear();
        mSize = 0;
    }

    template <class List, class Value> class Iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = RegExMatch_MBS;
        using difference_type = std::ptrdiff_t;
        using pointer = Value *;
        using reference = Value &;
        Iterator() = default;
        Iterator(List *list, size_t i) : mList(list), mIndex(i) {}
        reference operator*() const { return (*mList)[mIndex]; }
        pointer operator->() const { return &(*mList)[mIndex]; }
        reference operator[](difference_type n) const { return (*mList)[mIndex + n]; }
        Iterator &operator++()
        {
            ++mIndex;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator old = *this;
            ++mIndex;
            return old;
        }
        Iterator &operator--()
        {
            --mIndex;
            return *this;
        }
        Iterator operator--(int)
        {
            Iterator old = *this;
            --mIndex;
            return old;
        }
        Iterator &operator+=(difference_type n)
        {
            mIndex += n;
            return *this;
        }
        Iterator &operator-=(difference_type n)
        {
            mIndex -= n;
            return *this;
        }
        Iterator operator+(difference_type n) const { return Iterator(mList, mIndex + n); }
        friend Iterator operator+(difference_type n, const Iterator &it) { return it + n; }
        Iterator operator-(difference_type n) const { return Iterator(mList, mIndex - n); }
        difference_type operator-(const Iterator &other) const
        {
            return static_cast<difference_type>(mIndex) - static_cast<difference_type>(other.mIndex);
        }
        auto operator<=>(const Iterator &other) const { return mIndex <=> other.mIndex; }
        bool operator==(const Iterator &other) const { return mIndex == other.mIndex; }

    private:
        List *mList = nullptr;
        size_t mIndex = 0;
    };
    using iterator = Iterator<RegExMatchList, RegExMatch_MBS>;
    using const_iterator = Iterator<const RegExMatchList, const RegExMatch_MBS>;
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, mSize); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, mSize); }

private:
    // Maps a new chunk's pages in one go: taking a fault per page costs more than the records.
    static void prefault(void *data, size_t bytes);
    static constexpr size_t kChunk = 16384;
    std::vector<std::vector<RegExMatch_MBS>> mChunks;
    size_t mSize = 0;
};
