#pragma once

#include "platform/RegExMBS.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <compare>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

class RegExMatchStore;

// The memory of the stores' chunks: mapped from the system, its pages in place at once, and
// given back to it when freed, so an ended search leaves nothing in the allocator's free lists.
// While some list lives (a window shows results, a search runs), chunks of ended stores are kept,
// at most kKeptBytes, for the next store of any thread: a window's next search then clears no new
// pages for its records. When the last list ends, the kept chunks go back to the system; after
// searches that mapped 16 MiB or more, on a thread of its own, with the allocator's free memory
// (the searches' copies of their sources). Any thread may call.
namespace ChunkPool
{
constexpr size_t kKeptBytes = size_t(128) << 20;
// A chunk of that many bytes, page-aligned, its pages mapped: a kept one or a new mapping. Throws
// std::bad_alloc when the system has no memory for it. Large: for a store that has filled a chunk
// already, cut from a huge page of the system's where bytes divides one (the other parts kept).
void *Take(size_t bytes, bool large = false);
// Keeps the chunk while some list lives and the pool has room; else gives it back.
void Give(void *chunk, size_t bytes);
// Bytes kept now.
size_t KeptBytes();
// A list begins or ends its life: see above.
void ListStarted();
void ListEnded();
// A document window has closed: what is kept goes back now, as at the last list's end, and what
// is given until a chunk is taken again is not kept (the closed window's lists, a search of it
// still running). The lists of the windows still open keep theirs.
void GiveBack();
// True while memory is being given back after the last list's end or GiveBack.
bool GivingBack();
} // namespace ChunkPool

// Elements in chunks of a fixed size (from ChunkPool): nothing moves when it grows, a search with
// millions of entries makes few allocations, and Reset keeps the chunks (already mapped) for the
// next use. Only for trivially destructible types.
template <class T, size_t ChunkSize> class ChunkedStore
{
    static_assert(std::is_trivially_destructible_v<T>);

public:
    ChunkedStore() = default;
    ChunkedStore(const ChunkedStore &other) { *this = other; }
    ChunkedStore &operator=(const ChunkedStore &other)
    {
        if (this != &other) {
            Reset();
            for (size_t i = 0; i < other.mSize; ++i)
                push_back(other[i]);
        }
        return *this;
    }
    ChunkedStore(ChunkedStore &&other) noexcept
        : mChunks(std::move(other.mChunks)), mSize(std::exchange(other.mSize, 0)),
          mAt(std::exchange(other.mAt, nullptr)), mEnd(std::exchange(other.mEnd, nullptr))
    {
        other.mChunks.clear();
    }
    ChunkedStore &operator=(ChunkedStore &&other) noexcept
    {
        mChunks = std::move(other.mChunks);
        other.mChunks.clear();
        mSize = std::exchange(other.mSize, 0);
        mAt = std::exchange(other.mAt, nullptr);
        mEnd = std::exchange(other.mEnd, nullptr);
        return *this;
    }

    size_t size() const { return mSize; }
    T &operator[](size_t i) { return mChunks[i / ChunkSize][i % ChunkSize]; }
    const T &operator[](size_t i) const { return mChunks[i / ChunkSize][i % ChunkSize]; }

    template <class... Args> T &emplace_back(Args &&...args)
    {
        if (mAt == mEnd)
            nextChunk();
        T *slot = mAt++;
        new (slot) T(std::forward<Args>(args)...);
        ++mSize;
        return *slot;
    }
    void push_back(const T &value) { emplace_back(value); }
    void pop_back()
    {
        --mSize;
        place();
    }
    // Empties the store but keeps its memory.
    void Reset()
    {
        mSize = 0;
        place();
    }
    // Empties the store and gives its memory back.
    void clear()
    {
        mChunks.clear();
        mSize = 0;
        mAt = mEnd = nullptr;
    }

private:
    static constexpr size_t kChunkBytes = ChunkSize * sizeof(T);
    static_assert(alignof(T) <= 4096, "chunks are page-aligned");
    struct Free {
        void operator()(T *p) const { ChunkPool::Give(p, kChunkBytes); }
    };
    // The free room at mSize: in the chunk that holds it, or none when that chunk is not there yet.
    void place()
    {
        const size_t chunk = mSize / ChunkSize;
        if (chunk < mChunks.size()) {
            mAt = mChunks[chunk].get() + mSize % ChunkSize;
            mEnd = mChunks[chunk].get() + ChunkSize;
        } else {
            mAt = mEnd = nullptr;
        }
    }
    // The current chunk is full (or there is none): the next one, kept or new.
    void nextChunk()
    {
        if (mSize / ChunkSize == mChunks.size()) {
            mChunks.reserve(mChunks.size() + 1); // nothing to leak when the vector cannot grow
            mChunks.emplace_back(static_cast<T *>(ChunkPool::Take(kChunkBytes, !mChunks.empty())));
        }
        place();
    }

    std::vector<std::unique_ptr<T[], Free>> mChunks;
    size_t mSize = 0;
    // Room for the next element, so that appending needs no arithmetic on the size.
    T *mAt = nullptr;
    T *mEnd = nullptr;
};

// A part of the source between split markers: the text an engine searched. It is a view into
// the source its store keeps, so the records of a part need no copy of it. Records name it by a
// number, which ByNumber maps back while it lives: a slot of the table in the low 24 bits and the
// slot's generation above them. A generation is never given twice (a slot that has had them all
// is not used again), so a record kept past its subject's end never reads another subject.
class RegExMatchSubject
{
public:
    ~RegExMatchSubject();
    RegExMatchSubject(const RegExMatchSubject &) = delete;
    RegExMatchSubject &operator=(const RegExMatchSubject &) = delete;

    QByteArrayView Utf8() const { return QByteArrayView(mData, mSize); }
    // The text decoded once, on first use, and shared by every later call.
    QString Text() const;
    qsizetype SourceByteOffset() const { return mSourceByteOffset; }
    RegExMatchStore &Store() const { return *mStore; }
    // Its number, never 0; a freed slot is given to a later subject with the next generation.
    quint64 Number() const { return mNumber; }
    // The living subject of a number; null for 0 and for a number whose subject has ended (its
    // slot empty, or taken by a later subject).
    static const RegExMatchSubject *ByNumber(quint64 number)
    {
        if (number == 0)
            return nullptr;
        const auto slot = quint32(number & kSlotMask);
        const auto *chunk = sChunks[slot >> kChunkBits].load(std::memory_order_acquire);
        if (!chunk)
            return nullptr;
        const RegExMatchSubject *subject = chunk[slot & kChunkMask].load(std::memory_order_acquire);
        return subject && subject->mNumber == number ? subject : nullptr;
    }

private:
    friend class RegExMatchStore;
    RegExMatchSubject(RegExMatchStore *store, const char *data, qsizetype size, qsizetype sourceByteOffset);

    // The numbers' table: chunks made when first needed and kept for the program's run, so a
    // lookup takes no lock. 2^24 subjects may live at once; a number has 48 bits (a record keeps
    // it in six bytes), so a slot has 2^24 - 1 generations: a slot taken again by every search
    // of a window retires after 16 million of them, and the next slot takes over.
    static constexpr int kChunkBits = 12;
    static constexpr quint32 kChunkMask = (1u << kChunkBits) - 1;
    static constexpr quint32 kChunks = 1u << 12;
    static constexpr int kSlotBits = 24;
    static constexpr quint32 kSlotMask = (1u << kSlotBits) - 1;
    static_assert(kChunks << kChunkBits == 1u << kSlotBits);
    static constexpr int kNumberBits = 48;
    static constexpr quint64 kLastGeneration = (quint64(1) << (kNumberBits - kSlotBits)) - 1;
    static std::atomic<std::atomic<const RegExMatchSubject *> *> sChunks[kChunks];

    RegExMatchStore *mStore;
    const char *mData;
    qsizetype mSize;
    qsizetype mSourceByteOffset;
    quint64 mNumber;
    mutable std::once_flag mDecoded;
    mutable QString mText;
};

// Characters before byte offsets of a subject (valid UTF-8), for offsets asked mostly in order, as
// a search makes them: a match's start, its groups, its end, the next match's start. Bytes known
// to hold no continuation byte count one each without being read, so a text of ASCII words costs a
// comparison an offset; the text ahead is looked at a few words at a time to know that. Counts
// as RegExMBS::OffsetCharacters does, -1 for an offset outside the text.
class SubjectCharacters
{
public:
    explicit SubjectCharacters(QByteArrayView utf8) : mData(utf8.data()), mSize(utf8.size())
    {
        mClearUntil = clearUntil(0);
    }

    int Before(qsizetype byte)
    {
        if (byte >= mByte && byte <= mClearUntil) {
            mCharacters += byte - mByte;
            mByte = byte;
            return int(mCharacters);
        }
        return beforeFar(byte);
    }
    // The offsets of a match's count substrings (start and end of each, as RegExMBS::KeepOutcome
    // keeps them) in characters of the whole source, where the subject begins at offset: -1 stays
    // -1. Counted in the order substrings usually lie in (match start, groups, match end).
    void Count(const int *offsets, int count, int offset, int *characters)
    {
        characters[0] = Before(offsets[0]) + offset;
        for (int i = 2; i < 2 * count; ++i)
            characters[i] = offsets[i] < 0 ? -1 : Before(offsets[i]) + offset;
        characters[1] = Before(offsets[1]) + offset;
    }

private:
    int beforeFar(qsizetype byte);
    // How far from from on the text holds no continuation byte, looked for a few hundred bytes
    // ahead at the most: what a step back makes unknown is never read far again.
    qsizetype clearUntil(qsizetype from) const;

    const char *mData;
    qsizetype mSize;
    qsizetype mByte = 0;
    qsizetype mCharacters = 0; // before mByte
    qsizetype mClearUntil = 0; // no continuation byte from mByte up to here
};

// A template's pieces of literal text and groups, ready to make a match's replacement from the
// offsets a search kept, without the engine (RegExMatch_MBS::SetReplacement). Not Valid() for
// pieces of the text around the match, or a pattern not matching UTF-8. Points into the pieces,
// which must stay unchanged while it is used.
class ReplacementRecipe
{
public:
    ReplacementRecipe() = default;
    ReplacementRecipe(const ReplacementTemplate &pieces, bool utf8);
    bool Valid() const { return mValid; }

private:
    friend class RegExMatch_MBS;
    struct Piece {
        int group; // ReplacementPiece::Literal for literal text
        QByteArrayView literal;
        qsizetype literalCharacters;
    };
    std::vector<Piece> mPieces;
    bool mValid = false;
};

// One match kept after the engine has moved on: where it lies in the whole source (0-based
// characters), its length, its replacement text in replace mode, and each substring's start and
// text. Strings are made only when asked, from the subject the record points at. A record is
// valid while the store of its list lives (a list and its copies share the store); a group
// record (parent, index) describes capture group index of its match and shares its data.
class RegExMatch_MBS
{
public:
    // A span of a substring: bytes in the subject, characters in the whole source.
    struct Span {
        int startB = -1, endB = -1;
        int start = -1, end = -1;
    };

    // A record standing for no match.
    RegExMatch_MBS() = default;
    // The record of the engine's current match, found in subject (which must hold the engine's
    // subject). offset is the subject's position (in characters) within the whole source. Spans
    // of groups go to the subject's store. An engine without a current match gives a no-match
    // record.
    RegExMatch_MBS(const RegExMBS &engine, int offset, const RegExMatchSubject &subject);
    // The same for a match kept as the engine's offsets of its count substrings (start and end in
    // bytes of each, -1 for a group that took no part: what RegExMBS::KeepOutcome keeps after the
    // count and the error), and those offsets in characters of the whole source
    // (SubjectCharacters::Count), as a search makes it. Needs nothing of the engine.
    RegExMatch_MBS(const int *offsets, const int *characters, int count, const RegExMatchSubject &subject);
    // The record of a match without groups found in subject: bytes startB to endB of it, characters
    // start to end of the whole source, as the engine's offsets of substring 0 give them. \K in a
    // lookahead can end a match before its start: such a match is empty where it starts.
    RegExMatch_MBS(int startB, int endB, int start, int end, const RegExMatchSubject &subject)
        : StartPos(start), EndPos(end > start ? end : start), mStartB(startB), mEndB(endB),
          mSubjectLow(quint32(subject.Number())), mSubjectHigh(quint16(subject.Number() >> 32)), mCount(1)
    {
    }
    // The record of capture group index of parent's match. Raises OutOfBoundsException for an
    // index outside 0 .. SubExpressionCount() - 1.
    RegExMatch_MBS(const RegExMatch_MBS &parent, int index);

    int StartPos = -1;      // first character in the whole source; -1 for none
    int EndPos = -1;        // StartPos + StringLen(); -1 for none
    int ReplacementPos = 0; // position of the replacement in the replaced text

    bool NoMatch() const { return StartPos < 0; }
    QString ReplacementString() const;
    int ReplacementStringLen() const;
    // The searched text: the part of the source between split markers that holds the match,
    // decoded once per part. SourceTextUtf8 gives its bytes without decoding.
    QString SourceText() const;
    QByteArrayView SourceTextUtf8() const;
    int StringLen() const { return StartPos < 0 ? 0 : EndPos - StartPos; }
    int SubExpressionCount() const { return mCount & kCountMask; }
    int SubExpressionIndex() const { return zSubExpressionIndex; }
    // Per substring g (0 = whole match): start in the whole source in characters, start as a
    // byte offset into the searched text, and text; -1 / -1 / empty for a group that took no
    // part. Indexes outside 0 .. SubExpressionCount() - 1 raise OutOfBoundsException.
    int SubExpressionStart(int g) const;
    int SubExpressionStartB(int g) const;
    QString SubExpressionString(int g) const;

    // The replacement of the engine's current match (the record's own) for the template's pieces,
    // written to the store; answers its length in characters. -1, and nothing kept, when its end
    // would lie past maxEnd characters of the replaced text, where replacedStart is its start
    // there: measured before the text is made, so an oversized replacement is never allocated.
    int SetReplacement(const RegExMBS &engine, const ReplacementTemplate &pieces, qint64 replacedStart,
                       qint64 maxEnd);
    // The same for a match of count substrings kept as offsets and characters (as the constructor
    // from them takes them, the record made from them) found in subject, made by a valid recipe of
    // the template's pieces. kNeedsEngine, and nothing kept, for a group that begins or ends
    // inside a character (after \C): SetReplacement with the engine counts that one.
    static constexpr int kNeedsEngine = -2;
    int SetReplacement(const ReplacementRecipe &recipe, const int *offsets, const int *characters, int count,
                       const RegExMatchSubject &subject, qint64 replacedStart, qint64 maxEnd);
    // The replacement of other, a record of the same store that SetReplacement gave length
    // characters, shared: a template of literal text only gives every match the same. -1, and
    // nothing shared, as SetReplacement answers.
    int ShareReplacement(const RegExMatch_MBS &other, int length, qint64 replacedStart, qint64 maxEnd)
    {
        if (length > maxEnd - replacedStart)
            return -1;
        if ((mCount | other.mCount) & kSpans) { // a match with groups keeps it with its spans
            RegExMatchStore &store = subject()->Store();
            pSetReplacementAt(store, other.replacementAt(store));
        } else {
            mExtraAt = other.mExtraAt;
        }
        return length;
    }

private:
    friend class RegExMatchList;
    Span span(int g) const;
    // The constructors' part for matches with groups and for no match.
    void pConstruct(const RegExMBS &engine, int offset, const RegExMatchSubject &subject);
    void pConstruct(const int *offsets, const int *characters, int count, const RegExMatchSubject &subject);

    // The record's subject; null for none. Raises NilObjectException when the subject has ended:
    // the record was kept past its store.
    const RegExMatchSubject *subject() const;

    // The replacement in the store's replacements; -1 for none.
    int replacementAt(const RegExMatchStore &store) const;
    // Makes replacement at (in the record's store) the record's.
    void pSetReplacementAt(RegExMatchStore &store, int at);
    // Writes the pieces' bytes to the store as the record's replacement, of characters characters
    // (-1: counted from the bytes, valid UTF-8; -2: decoded); -1, and nothing kept, past the room.
    int pKeepReplacement(RegExMatchStore &store, const QByteArrayView *views, size_t count, qsizetype bytes,
                         qsizetype characters, qint64 room);

    // Kept small (32 bytes): a search may make millions of records, and the pages the system
    // clears for them cost a search more than writing them. No match is StartPos -1.
    int mStartB = -1, mEndB = -1; // substring 0 in bytes of the subject
    // Without kSpans: the replacement in the store's replacements, -1 for none. With kSpans (a
    // match with groups): substring 0 in the store's spans, the groups after it. Substring 0's
    // bytes are the record's own (a group record keeps its match's): its span's startB holds the
    // replacement instead, -1 for none.
    int mExtraAt = -1;
    // The subject's number (48 bits), 0 for none; in parts, so the record needs no 8-byte
    // alignment.
    quint32 mSubjectLow = 0;
    quint16 mSubjectHigh = 0;
    quint64 subjectNumber() const { return (quint64(mSubjectHigh) << 32) | mSubjectLow; }
    // The engine's vector of 300 reports at most 100 substrings: seven bits hold the count, the
    // eighth whether the record has spans.
    static constexpr quint8 kCountMask = 0x7f;
    static constexpr quint8 kSpans = 0x80;
    quint8 mCount = 0; // zSubExpressionCount, and kSpans
    quint8 zSubExpressionIndex = 0;
};

// Inline for the common match without groups: the matcher makes millions of them.
inline RegExMatch_MBS::RegExMatch_MBS(const RegExMBS &engine, int offset, const RegExMatchSubject &subject)
    : mSubjectLow(quint32(subject.Number())), mSubjectHigh(quint16(subject.Number() >> 32))
{
    if (engine.Count() != 1) {
        pConstruct(engine, offset, subject);
        return;
    }
    const int start = engine.OffsetCharacters(0) + offset;
    *this = RegExMatch_MBS(engine.Offset(0), engine.Offset(1), start, engine.OffsetCharacters(1) + offset,
                           subject);
}

inline RegExMatch_MBS::RegExMatch_MBS(const int *offsets, const int *characters, int count,
                                      const RegExMatchSubject &subject)
    : mSubjectLow(quint32(subject.Number())), mSubjectHigh(quint16(subject.Number() >> 32))
{
    if (count != 1) {
        pConstruct(offsets, characters, count, subject);
        return;
    }
    mStartB = offsets[0];
    mEndB = offsets[1];
    mCount = 1;
    StartPos = characters[0];
    EndPos = characters[1] > characters[0] ? characters[1] : characters[0]; // as from bytes and characters
}

// What the records of a list point at: the searched source, its parts, the spans of matches
// with groups, and the replacement texts, each in chunks. Owned by the lists that share it.
class RegExMatchStore
{
public:
    struct Replacement {
        const char *text;
        int bytes;
        int length; // characters
    };

    // The whole source as UTF-8; subjects are views into it.
    void SetSource(const QByteArray &utf8);
    // The same for a text: its UTF-8 form, made once for a search after another of the same string
    // while some list lives (see ChunkPool).
    void SetSourceText(const QString &text);
    const QByteArray &Source() const { return mSource; }
    // A subject for bytes [from, to) of the source.
    const RegExMatchSubject &AddSubject(qsizetype from, qsizetype to);

    int SpanCount() const { return static_cast<int>(mSpans.size()); }
    RegExMatch_MBS::Span &AddSpan(const RegExMatch_MBS::Span &span) { return mSpans.emplace_back(span); }
    const RegExMatch_MBS::Span &SpanAt(int i) const { return mSpans[static_cast<size_t>(i)]; }
    RegExMatch_MBS::Span &SpanAt(int i) { return mSpans[static_cast<size_t>(i)]; }

    // Room for a replacement of bytes bytes, which never crosses a chunk.
    char *AllocateText(qsizetype bytes)
    {
        if (mTextEnd - mTextAt < bytes)
            nextTextChunk(bytes);
        char *at = mTextAt;
        mTextAt += bytes;
        return at;
    }
    int AddReplacement(const char *text, int bytes, int length)
    {
        mReplacements.push_back({text, bytes, length});
        return static_cast<int>(mReplacements.size()) - 1;
    }
    void DropLastText(qsizetype bytes) { mTextAt -= bytes; }
    const Replacement &ReplacementAt(int i) const { return mReplacements[static_cast<size_t>(i)]; }

    // Empties the store and keeps its memory for the next search.
    void Reset();

private:
    static constexpr qsizetype kTextChunk = 1 << 20;
    static constexpr qsizetype kTextSlack = 8; // readable bytes after each chunk's end, never written
    QByteArray mSource;
    std::vector<std::unique_ptr<RegExMatchSubject>> mSubjects;
    ChunkedStore<RegExMatch_MBS::Span, 16384> mSpans;
    ChunkedStore<Replacement, 16384> mReplacements;
    // Makes the next chunk (a kept one, or a new one) current, with room for bytes.
    void nextTextChunk(qsizetype bytes);
    struct TextChunk {
        explicit TextChunk(qsizetype size);
        TextChunk(TextChunk &&other) noexcept
            : memory(std::exchange(other.memory, nullptr)), size(std::exchange(other.size, 0))
        {
        }
        TextChunk &operator=(TextChunk &&other) noexcept
        {
            std::swap(memory, other.memory);
            std::swap(size, other.size);
            return *this;
        }
        ~TextChunk();
        char *memory;
        qsizetype size; // without the slack
    };
    std::vector<TextChunk> mTextChunks;
    size_t mTextChunk = 0;   // the next to use
    char *mTextAt = nullptr; // free room in the current one
    char *mTextEnd = nullptr;
};

// The records of a search in the order found. Copies share the store the records point at.
class RegExMatchList
{
public:
    RegExMatchList() { ChunkPool::ListStarted(); }
    RegExMatchList(const RegExMatchList &other) : mRecords(other.mRecords), mStore(other.mStore)
    {
        ChunkPool::ListStarted();
    }
    RegExMatchList(RegExMatchList &&other) noexcept
        : mRecords(std::move(other.mRecords)), mStore(std::move(other.mStore))
    {
        ChunkPool::ListStarted();
    }
    RegExMatchList &operator=(const RegExMatchList &) = default;
    RegExMatchList &operator=(RegExMatchList &&) noexcept = default;
    ~RegExMatchList();

    size_t size() const { return mRecords.size(); }
    bool empty() const { return mRecords.size() == 0; }
    RegExMatch_MBS &operator[](size_t i) { return mRecords[i]; }
    const RegExMatch_MBS &operator[](size_t i) const { return mRecords[i]; }
    RegExMatch_MBS &back() { return mRecords[mRecords.size() - 1]; }
    const RegExMatch_MBS &back() const { return mRecords[mRecords.size() - 1]; }

    template <class... Args> RegExMatch_MBS &emplace_back(Args &&...args)
    {
        return mRecords.emplace_back(std::forward<Args>(args)...);
    }
    void push_back(const RegExMatch_MBS &record) { mRecords.push_back(record); }
    void pop_back() { mRecords.pop_back(); }
    // Drops the records and the store's contents.
    void clear()
    {
        mRecords.clear();
        mStore.reset();
    }
    // Drops the records but keeps their memory and the store's for the next search; a store that
    // another list still shares is left to it.
    void Reset();

    // What the records point at: the source and subjects of a search, group spans, replacements.
    RegExMatchStore &Store();
    const RegExMatchStore &Store() const;

    // The replaced text: the store's source with every record's match replaced by its replacement
    // text, built in one pass (records in source order, as a search makes them). Sets each record's
    // ReplacementPos. Raises RuntimeException "Replacement is too large" when a replacement would
    // end past RegExMBS::kMaxReplacedLength characters; the records before it keep their positions.
    QString ReplacedText();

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
    iterator end() { return iterator(this, size()); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    ChunkedStore<RegExMatch_MBS, 16384> mRecords;
    std::shared_ptr<RegExMatchStore> mStore; // made when first needed
};
