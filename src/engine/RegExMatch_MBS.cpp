#include "engine/RegExMatch_MBS.h"

#include "platform/RuntimeException.h"
#include "platform/Utf8.h"

#include <atomic>
#include <bit>
#include <climits>
#include <cstring>
#include <iterator>
#include <malloc.h>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <vector>

static_assert(sizeof(RegExMatch_MBS) <= 32, "a search may make millions of records");

// --- Chunks --------------------------------------------------------------------------------------

namespace
{

// Characters of valid UTF-8 in the store's text chunks, whose slack lets the last word be read
// whole and masked: no loop of varying length for the short replacements most searches make.
qsizetype charactersOfText(QByteArrayView text)
{
    const char *data = text.data();
    const qsizetype size = text.size();
    qsizetype continuations = 0;
    qsizetype i = 0;
    auto count = [](quint64 word, quint64 mask) {
        const quint64 marks = ((word & ~(word << 1) & 0x8080808080808080ull) & mask) >> 7;
        return static_cast<qsizetype>((marks * 0x0101010101010101ull) >> 56);
    };
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        memcpy(&word, data + i, 8);
        continuations += count(word, ~0ull);
    }
    if (i < size) {
        quint64 word;
        memcpy(&word, data + i, 8);
        continuations += count(word, (1ull << (8 * (size - i))) - 1);
    }
    return size - continuations;
}

// A call to memcpy, or a loop of varying length, costs more than the few bytes of most pieces:
// up to 16 bytes are two overlapping copies of a fixed size, which never read or write outside.
inline void copyShort(char *to, const char *from, qsizetype size)
{
    if (size >= 8 && size <= 16) {
        memcpy(to, from, 8);
        memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4 && size < 8) {
        memcpy(to, from, 4);
        memcpy(to + size - 4, from + size - 4, 4);
    } else if (size > 0 && size < 4) {
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
    } else if (size > 16) {
        memcpy(to, from, static_cast<size_t>(size));
    }
}

} // namespace

namespace
{

// Never destroyed: a search still running at exit may end its stores after static destruction.
struct KeptChunks {
    std::mutex mutex;
    std::vector<std::pair<void *, size_t>> chunks; // chunk, bytes; last given last
    size_t bytes = 0;
    std::atomic<qint64> lists{0};
    std::atomic<int> givingBack{0}; // memory being given back to the system
    std::atomic<size_t> mapped{0};  // bytes mapped since memory was last given back
    // The last source given as text and its UTF-8 form, kept while chunks are: a window's next
    // search of the same text (the same shared string) needs no conversion.
    QString keptText;
    QByteArray keptUtf8;
    // False from GiveBack until a chunk is taken again: what a closed window frees is not kept.
    bool keeping = true;

    struct Held {
        std::vector<std::pair<void *, size_t>> chunks;
        QString text;
        QByteArray utf8;
    };
};

KeptChunks &keptChunks()
{
    static KeptChunks *kept = new KeptChunks;
    return *kept;
}

// Below this much mapped since memory was last given back, the last list's end unmaps what was
// kept where it happens and trims nothing: small searches come and go without a thread each.
constexpr size_t kGiveBackOnThread = size_t(16) << 20;

// A huge page of the system's (transparent huge pages, where it has them), in which a large
// store's chunks are cut.
constexpr size_t kHugePage = size_t(2) << 20;

// A huge page cut into chunks of bytes: the first is answered, the others kept (the caller holds
// no lock). One fault clears and maps a huge page where MAP_POPULATE takes one a 4 KiB page: on
// the virtual machines measured here a fifth of the time for the tens of megabytes a large search
// fills. Null where the system maps no such room; without huge pages it is mapped as any chunk.
void *takeFromHugePage(KeptChunks &kept, size_t bytes)
{
    // Aligned to its size: mapped with room for that, the rest unmapped.
    void *area = mmap(nullptr, 2 * kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return nullptr;
    const auto at = reinterpret_cast<uintptr_t>(area);
    const uintptr_t aligned = (at + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > at)
        munmap(area, aligned - at);
    if (const uintptr_t tail = at + 2 * kHugePage - (aligned + kHugePage); tail > 0)
        munmap(reinterpret_cast<void *>(aligned + kHugePage), tail);
    char *const page = reinterpret_cast<char *>(aligned);
    madvise(page, kHugePage, MADV_HUGEPAGE);
    if (madvise(page, kHugePage, MADV_POPULATE_WRITE) != 0) {
        munmap(page, kHugePage);
        return nullptr;
    }
    kept.mapped.fetch_add(kHugePage, std::memory_order_relaxed);
    std::lock_guard lock(kept.mutex);
    const bool keep = kept.keeping && kept.lists.load(std::memory_order_relaxed) > 0;
    for (size_t from = kHugePage - bytes; from > 0; from -= bytes) {
        if (!keep) {
            munmap(page + from, bytes); // no list to keep them for
            continue;
        }
        kept.chunks.emplace_back(page + from, bytes);
        kept.bytes += bytes;
    }
    return page;
}

} // namespace

void *ChunkPool::Take(size_t bytes, bool large)
{
    KeptChunks &kept = keptChunks();
    {
        std::lock_guard lock(kept.mutex);
        kept.keeping = true;
        for (auto it = kept.chunks.rbegin(); it != kept.chunks.rend(); ++it) {
            if (it->second == bytes) {
                void *chunk = it->first;
                kept.chunks.erase(std::next(it).base());
                kept.bytes -= bytes;
                return chunk;
            }
        }
    }
    if (large && bytes < kHugePage && kHugePage % bytes == 0)
        if (void *chunk = takeFromHugePage(kept, bytes))
            return chunk;
    // Mapped with its pages: a fault per page costs more than the entries written to it.
    void *chunk =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (chunk == MAP_FAILED)
        throw std::bad_alloc();
    kept.mapped.fetch_add(bytes, std::memory_order_relaxed);
    return chunk;
}

void ChunkPool::Give(void *chunk, size_t bytes)
{
    if (!chunk)
        return;
    {
        KeptChunks &kept = keptChunks();
        std::lock_guard lock(kept.mutex);
        if (kept.keeping && kept.lists.load(std::memory_order_relaxed) > 0 &&
            kept.bytes + bytes <= kKeptBytes) {
            kept.chunks.emplace_back(chunk, bytes);
            kept.bytes += bytes;
            return;
        }
    }
    munmap(chunk, bytes);
}

size_t ChunkPool::KeptBytes()
{
    KeptChunks &kept = keptChunks();
    std::lock_guard lock(kept.mutex);
    return kept.bytes;
}

void ChunkPool::ListStarted()
{
    keptChunks().lists.fetch_add(1, std::memory_order_relaxed);
}

bool ChunkPool::GivingBack()
{
    return keptChunks().givingBack.load(std::memory_order_acquire) > 0;
}

namespace
{

// Takes what the pool keeps out of it; the caller holds the lock. Much: 16 MiB or more were kept,
// or mapped since memory was last given back.
KeptChunks::Held takeKept(KeptChunks &kept, bool &much)
{
    KeptChunks::Held held;
    held.chunks.swap(kept.chunks);
    held.text.swap(kept.keptText);
    held.utf8.swap(kept.keptUtf8);
    much = kept.mapped.exchange(0, std::memory_order_relaxed) >= kGiveBackOnThread ||
           kept.bytes >= kGiveBackOnThread;
    kept.bytes = 0;
    return held;
}

// Gives it back to the system. Unmapping and trimming take tens of milliseconds after many
// searches: then (large) on a thread of its own, not on the thread of the window that closed,
// followed by malloc_trim(0), which gives back the allocator's free memory (the searches' copies
// of their sources). Small searches come and go without a thread each.
void giveBack(KeptChunks &kept, KeptChunks::Held held, bool large)
{
    if (!large) {
        for (const auto &[chunk, bytes] : held.chunks)
            munmap(chunk, bytes);
        return;
    }
    const auto onThread = [&kept](KeptChunks::Held given) {
        for (const auto &[chunk, bytes] : given.chunks)
            munmap(chunk, bytes);
        given = {};
#ifdef __GLIBC__
        malloc_trim(0);
#endif
        kept.givingBack.fetch_sub(1, std::memory_order_release);
    };
    kept.givingBack.fetch_add(1, std::memory_order_relaxed);
    try {
        std::thread(onThread, std::move(held)).detach();
    } catch (const std::system_error &) {
        onThread(std::move(held)); // a thread the system cannot start: here, then
    }
}

} // namespace

void ChunkPool::ListEnded()
{
    KeptChunks &kept = keptChunks();
    bool large = false;
    KeptChunks::Held held;
    {
        std::lock_guard lock(kept.mutex);
        if (kept.lists.fetch_sub(1, std::memory_order_relaxed) != 1)
            return;
        // No search needs memory now.
        held = takeKept(kept, large);
    }
    giveBack(kept, std::move(held), large);
}

void ChunkPool::GiveBack()
{
    KeptChunks &kept = keptChunks();
    bool large = false;
    KeptChunks::Held held;
    {
        std::lock_guard lock(kept.mutex);
        held = takeKept(kept, large);
        kept.keeping = false;
    }
#ifdef __GLIBC__
    // What the closed window held (its texts, its searches' copies of them) lies in the allocator.
    large = large || mallinfo2().fordblks >= kGiveBackOnThread;
#endif
    giveBack(kept, std::move(held), large);
}

template class ChunkedStore<RegExMatch_MBS, 16384>;
template class ChunkedStore<RegExMatch_MBS::Span, 16384>;
template class ChunkedStore<RegExMatchStore::Replacement, 16384>;

// --- Subject and store ---------------------------------------------------------------------------

namespace
{

// Never destroyed: a search still running at exit may free its subjects after static destruction.
struct SubjectNumbers {
    std::mutex mutex;
    std::vector<quint64> free; // numbers of ended subjects: their slots are free
    quint32 next = 1;          // the next slot never used; slot 0 is never used, so no number is 0
};

SubjectNumbers &subjectNumbers()
{
    static SubjectNumbers *numbers = new SubjectNumbers;
    return *numbers;
}

} // namespace

std::atomic<std::atomic<const RegExMatchSubject *> *> RegExMatchSubject::sChunks[RegExMatchSubject::kChunks];

RegExMatchSubject::RegExMatchSubject(RegExMatchStore *store, const char *data, qsizetype size,
                                     qsizetype sourceByteOffset)
    : mStore(store), mData(data), mSize(size), mSourceByteOffset(sourceByteOffset)
{
    SubjectNumbers &numbers = subjectNumbers();
    std::lock_guard lock(numbers.mutex);
    if (!numbers.free.empty()) {
        // The slot again, with the next generation.
        const quint64 ended = numbers.free.back();
        numbers.free.pop_back();
        mNumber = (((ended >> kSlotBits) + 1) << kSlotBits) | (ended & kSlotMask);
    } else {
        if (numbers.next > kSlotMask)
            throw RuntimeException(QStringLiteral("Too many searched texts at once."));
        mNumber = (quint64(1) << kSlotBits) | numbers.next++;
    }
    const auto slot = quint32(mNumber & kSlotMask);
    auto &chunk = sChunks[slot >> kChunkBits];
    if (!chunk.load(std::memory_order_relaxed))
        chunk.store(new std::atomic<const RegExMatchSubject *>[kChunkMask + 1](), std::memory_order_release);
    chunk.load(std::memory_order_relaxed)[slot & kChunkMask].store(this, std::memory_order_release);
}

RegExMatchSubject::~RegExMatchSubject()
{
    SubjectNumbers &numbers = subjectNumbers();
    std::lock_guard lock(numbers.mutex);
    const auto slot = quint32(mNumber & kSlotMask);
    sChunks[slot >> kChunkBits].load(std::memory_order_relaxed)[slot & kChunkMask].store(
        nullptr, std::memory_order_relaxed);
    // A slot whose generations are used up is never given again: its next number would be one
    // that a kept record may still hold.
    if ((mNumber >> kSlotBits) < kLastGeneration)
        numbers.free.push_back(mNumber);
}

QString RegExMatchSubject::Text() const
{
    std::call_once(mDecoded, [this] { mText = Utf8::decode(Utf8()); });
    return mText;
}

void RegExMatchStore::SetSource(const QByteArray &utf8)
{
    mSource = utf8;
}

void RegExMatchStore::SetSourceText(const QString &text)
{
    KeptChunks &kept = keptChunks();
    // The kept text shares its buffer with text only when it is the same string: a shared buffer
    // never changes (a spliced text writes its own only before anything reads that far). A string
    // over its caller's memory (fromRawData) owns no buffer, and that memory may change.
    const bool owned = text.data_ptr().isMutable();
    {
        std::lock_guard lock(kept.mutex);
        if (owned && kept.lists.load(std::memory_order_relaxed) > 0 && kept.keptText.isSharedWith(text) &&
            kept.keptText.constData() == text.constData() && kept.keptText.size() == text.size()) {
            mSource = kept.keptUtf8;
            return;
        }
    }
    mSource = Utf8::encode(text);
    if (!owned)
        return;
    QString oldText;
    QByteArray oldUtf8;
    std::lock_guard lock(kept.mutex);
    if (!kept.keeping || kept.lists.load(std::memory_order_relaxed) == 0)
        return;
    oldText = std::exchange(kept.keptText, text);
    oldUtf8 = std::exchange(kept.keptUtf8, mSource);
}

const RegExMatchSubject &RegExMatchStore::AddSubject(qsizetype from, qsizetype to)
{
    from = qBound<qsizetype>(0, from, mSource.size());
    to = qBound(from, to, mSource.size());
    std::unique_ptr<RegExMatchSubject> subject(
        new RegExMatchSubject(this, mSource.constData() + from, to - from, from));
    mSubjects.push_back(std::move(subject));
    return *mSubjects.back();
}

RegExMatchStore::TextChunk::TextChunk(qsizetype bytes)
    : memory(static_cast<char *>(ChunkPool::Take(size_t(bytes + kTextSlack)))), size(bytes)
{
}

RegExMatchStore::TextChunk::~TextChunk()
{
    ChunkPool::Give(memory, size_t(size + kTextSlack));
}

void RegExMatchStore::nextTextChunk(qsizetype bytes)
{
    if (mTextChunk < mTextChunks.size()) {
        TextChunk &kept = mTextChunks[mTextChunk];
        if (kept.size < bytes) // a kept chunk too small for this text: replaced by one that fits
            kept = TextChunk(bytes);
    } else {
        mTextChunks.reserve(mTextChunks.size() + 1);
        mTextChunks.emplace_back(qMax(kTextChunk, bytes));
    }
    const TextChunk &chunk = mTextChunks[mTextChunk++];
    mTextAt = chunk.memory;
    mTextEnd = mTextAt + chunk.size;
}

void RegExMatchStore::Reset()
{
    mSource.clear();
    mSubjects.clear();
    mSpans.Reset();
    mReplacements.Reset();
    mTextChunk = 0;
    mTextAt = mTextEnd = nullptr;
}

// --- Record --------------------------------------------------------------------------------------

int SubjectCharacters::beforeFar(qsizetype byte)
{
    if (byte < 0 || byte > mSize)
        return -1;
    if (byte < mByte) {
        // Back, for a match that ends before its start (\K in a lookahead): what lies ahead of
        // the bytes counted is known as before when they hold no continuation byte.
        const qsizetype back = mByte - byte;
        const qsizetype characters = RegExMBS::CountCharacters(QByteArrayView(mData + byte, back));
        mCharacters -= characters;
        mByte = byte;
        if (characters != back)
            mClearUntil = byte;
        return int(mCharacters);
    }
    mCharacters += (mClearUntil - mByte) +
                   RegExMBS::CountCharacters(QByteArrayView(mData + mClearUntil, byte - mClearUntil));
    mByte = byte;
    mClearUntil = clearUntil(byte);
    return int(mCharacters);
}

qsizetype SubjectCharacters::clearUntil(qsizetype from) const
{
    constexpr qsizetype kAhead = 256;
    const qsizetype end = qMin(mSize, from + kAhead);
    qsizetype i = from;
    for (; i + 8 <= end; i += 8) {
        quint64 word;
        memcpy(&word, mData + i, 8);
        const quint64 continuations = word & ~(word << 1) & 0x8080808080808080ull;
        if (continuations)
            return i + std::countr_zero(continuations) / 8;
    }
    for (; i < end; ++i)
        if ((mData[i] & 0xC0) == 0x80)
            return i;
    return end;
}

void RegExMatch_MBS::pConstruct(const int *offsets, const int *characters, int count,
                                const RegExMatchSubject &subject)
{
    const int n = qBound(0, count, int(kCountMask));
    mCount = quint8(n);
    if (n == 0 || offsets[0] < 0)
        return;
    mStartB = offsets[0];
    mEndB = offsets[1];
    const int start = characters[0];
    RegExMatchStore &store = subject.Store();
    mExtraAt = store.SpanCount();
    mCount |= kSpans;
    store.AddSpan({-1, mEndB, start, characters[1]}); // no replacement yet
    for (int g = 1; g < n; ++g) {
        if (offsets[2 * g] < 0)
            store.AddSpan({});
        else
            store.AddSpan({offsets[2 * g], offsets[2 * g + 1], characters[2 * g], characters[2 * g + 1]});
    }
    StartPos = start;
    // \K in a lookahead can end a match before its start: such a match is empty where it starts.
    EndPos = qMax(start, characters[1]);
}

void RegExMatch_MBS::pConstruct(const RegExMBS &engine, int offset, const RegExMatchSubject &subject)
{
    const int count = qMax(0, engine.Count());
    std::vector<int> kept(size_t(engine.KeptSize()));
    engine.KeepOutcome(kept.data());
    // Counted by the engine, which converts from its last conversion on, in the order of
    // SubjectCharacters::Count.
    std::vector<int> characters(size_t(2 * count + 2), -1);
    if (count > 0) {
        characters[0] = engine.OffsetCharacters(0) + offset;
        for (int i = 2; i < 2 * count; ++i)
            characters[size_t(i)] = engine.Offset(i) < 0 ? -1 : engine.OffsetCharacters(i) + offset;
        characters[1] = engine.OffsetCharacters(1) + offset;
    }
    pConstruct(kept.data() + 2, characters.data(), engine.Count(), subject);
}

RegExMatch_MBS::RegExMatch_MBS(const RegExMatch_MBS &parent, int index)
    : mStartB(parent.mStartB), mEndB(parent.mEndB), mExtraAt(parent.mExtraAt),
      mSubjectLow(parent.mSubjectLow), mSubjectHigh(parent.mSubjectHigh), mCount(parent.mCount),
      zSubExpressionIndex(quint8(index))
{
    const Span s = parent.span(index);
    if (s.startB < 0)
        return;
    StartPos = s.start;
    EndPos = qMax(s.start, s.end);
}

const RegExMatchSubject *RegExMatch_MBS::subject() const
{
    const quint64 number = subjectNumber();
    if (number == 0)
        return nullptr;
    const RegExMatchSubject *subject = RegExMatchSubject::ByNumber(number);
    if (!subject)
        throw NilObjectException(QStringLiteral("The searched text of a match record has been released."));
    return subject;
}

int RegExMatch_MBS::replacementAt(const RegExMatchStore &store) const
{
    return (mCount & kSpans) ? store.SpanAt(mExtraAt).startB : mExtraAt;
}

void RegExMatch_MBS::pSetReplacementAt(RegExMatchStore &store, int at)
{
    if (mCount & kSpans)
        store.SpanAt(mExtraAt).startB = at;
    else
        mExtraAt = at;
}

RegExMatch_MBS::Span RegExMatch_MBS::span(int g) const
{
    if (g < 0 || g >= SubExpressionCount())
        throw OutOfBoundsException(QStringLiteral("Substring index %1 is out of bounds.").arg(g));
    if (mCount & kSpans) {
        const Span &s = subject()->Store().SpanAt(mExtraAt + g);
        return g == 0 ? Span{mStartB, mEndB, s.start, s.end} : s;
    }
    return Span{mStartB, mEndB, StartPos, EndPos}; // substring 0 of a match without groups
}

int RegExMatch_MBS::SetReplacement(const RegExMBS &engine, const ReplacementTemplate &pieces,
                                   qint64 replacedStart, qint64 maxEnd)
{
    // The bytes of each piece, taken once: most templates have a few pieces. The room for them is
    // left uninitialised (filling it costs more than the rest of a short replacement).
    constexpr size_t kFew = 8;
    alignas(QByteArrayView) unsigned char few[kFew * sizeof(QByteArrayView)];
    std::vector<QByteArrayView> many;
    QByteArrayView *views = reinterpret_cast<QByteArrayView *>(few);
    if (pieces.size() > kFew) {
        many.resize(pieces.size());
        views = many.data();
    }
    const bool whole = engine.TemplateViews(pieces, views);
    const size_t count = pieces.size();
    qsizetype bytes = 0;
    for (size_t i = 0; i < count; ++i)
        bytes += views[i].size();
    return pKeepReplacement(subject()->Store(), views, count, bytes, whole ? -1 : -2, maxEnd - replacedStart);
}

ReplacementRecipe::ReplacementRecipe(const ReplacementTemplate &pieces, bool utf8)
{
    mValid = utf8;
    for (const ReplacementPiece &piece : pieces) {
        if (piece.group < 0 && piece.group != ReplacementPiece::Literal)
            mValid = false; // the text around the match
        mPieces.push_back(
            {piece.group, QByteArrayView(piece.literal),
             piece.group == ReplacementPiece::Literal ? RegExMBS::CountCharacters(piece.literal) : 0});
    }
}

int RegExMatch_MBS::SetReplacement(const ReplacementRecipe &recipe, const int *offsets, const int *characters,
                                   int count, const RegExMatchSubject &subject, qint64 replacedStart,
                                   qint64 maxEnd)
{
    const size_t n = recipe.mPieces.size();
    constexpr size_t kFew = 8;
    alignas(QByteArrayView) unsigned char few[kFew * sizeof(QByteArrayView)];
    std::vector<QByteArrayView> many;
    QByteArrayView *views = reinterpret_cast<QByteArrayView *>(few);
    if (n > kFew) {
        many.resize(n);
        views = many.data();
    }
    // A group's text as the engine's TemplateViews gives it; its characters as the record counts
    // them, when it begins and ends on a character.
    const char *text = subject.Utf8().data();
    const qsizetype size = subject.Utf8().size();
    const auto startsCharacter = [text, size](int at) { return at >= size || (text[at] & 0xC0) != 0x80; };
    qsizetype bytes = 0;
    qsizetype length = 0;
    for (size_t i = 0; i < n; ++i) {
        const ReplacementRecipe::Piece &piece = recipe.mPieces[i];
        QByteArrayView bytesOf;
        if (piece.group < 0) {
            bytesOf = piece.literal;
            length += piece.literalCharacters;
        } else if (piece.group < count) {
            const int start = offsets[2 * piece.group];
            const int end = offsets[2 * piece.group + 1];
            if (start >= 0 && end > start) {
                if (!startsCharacter(start) || !startsCharacter(end))
                    return kNeedsEngine;
                bytesOf = QByteArrayView(text + start, end - start);
                length += characters[2 * piece.group + 1] - characters[2 * piece.group];
            }
        }
        new (views + i) QByteArrayView(bytesOf);
        bytes += bytesOf.size();
    }
    return pKeepReplacement(subject.Store(), views, n, bytes, length, maxEnd - replacedStart);
}

int RegExMatch_MBS::pKeepReplacement(RegExMatchStore &store, const QByteArrayView *views, size_t count,
                                     qsizetype bytes, qsizetype characters, qint64 room)
{
    // A character takes at most four bytes: more than four bytes a character of room cannot fit.
    if (bytes > 4 * room || bytes > INT_MAX)
        return -1;
    char *const text = store.AllocateText(bytes);
    char *at = text;
    for (size_t i = 0; i < count; ++i) {
        const qsizetype size = views[i].size();
        const char *from = views[i].data();
        copyShort(at, from, size);
        at += size;
    }
    if (characters < 0) {
        const QByteArrayView written(text, bytes);
        characters = characters == -1 ? charactersOfText(written) : RegExMBS::DecodedLength(written);
    }
    if (characters > room) {
        store.DropLastText(bytes);
        return -1;
    }
    pSetReplacementAt(store,
                      store.AddReplacement(text, static_cast<int>(bytes), static_cast<int>(characters)));
    return static_cast<int>(characters);
}

QString RegExMatch_MBS::ReplacementString() const
{
    const RegExMatchSubject *in = subject();
    const int at = in ? replacementAt(in->Store()) : -1;
    if (at < 0)
        return QString();
    const RegExMatchStore::Replacement &r = in->Store().ReplacementAt(at);
    return Utf8::decode(r.text, r.bytes);
}

int RegExMatch_MBS::ReplacementStringLen() const
{
    const RegExMatchSubject *in = subject();
    const int at = in ? replacementAt(in->Store()) : -1;
    return at < 0 ? 0 : in->Store().ReplacementAt(at).length;
}

QString RegExMatch_MBS::SourceText() const
{
    const RegExMatchSubject *s = subject();
    return s ? s->Text() : QString();
}

QByteArrayView RegExMatch_MBS::SourceTextUtf8() const
{
    const RegExMatchSubject *s = subject();
    return s ? s->Utf8() : QByteArrayView();
}

int RegExMatch_MBS::SubExpressionStart(int g) const
{
    return span(g).start;
}

int RegExMatch_MBS::SubExpressionStartB(int g) const
{
    return span(g).startB;
}

QString RegExMatch_MBS::SubExpressionString(int g) const
{
    const Span s = span(g);
    const RegExMatchSubject *in = subject();
    if (s.startB < 0 || s.endB < s.startB || !in)
        return QString();
    return Utf8::decode(in->Utf8().sliced(s.startB, s.endB - s.startB));
}

// --- List ----------------------------------------------------------------------------------------

RegExMatchList::~RegExMatchList()
{
    // Its memory first, so that the last list's end gives everything back.
    mRecords.clear();
    mStore.reset();
    ChunkPool::ListEnded();
}

RegExMatchStore &RegExMatchList::Store()
{
    if (!mStore)
        mStore = std::make_shared<RegExMatchStore>();
    return *mStore;
}

const RegExMatchStore &RegExMatchList::Store() const
{
    static const RegExMatchStore empty;
    return mStore ? *mStore : empty;
}

void RegExMatchList::Reset()
{
    mRecords.Reset();
    if (mStore && mStore.use_count() == 1)
        mStore->Reset();
    else
        mStore.reset();
}

QString RegExMatchList::ReplacedText()
{
    const QByteArray &source = Store().Source();
    QByteArray out;
    out.reserve(source.size());
    qint64 shift = 0;     // growth of the replaced text so far, in characters
    qsizetype copied = 0; // bytes of the source already in out
    for (RegExMatch_MBS &r : *this) {
        const RegExMatchSubject *subject = r.subject();
        if (r.NoMatch() || !subject)
            continue;
        const qsizetype base = subject->SourceByteOffset();
        const qsizetype startB = base + r.mStartB;
        r.ReplacementPos = static_cast<int>(qMin<qint64>(shift + r.StartPos, INT_MAX));
        if (startB > copied)
            out.append(source.constData() + copied, startB - copied);
        const int length = r.ReplacementStringLen();
        if (shift + r.StartPos + length > RegExMBS::kMaxReplacedLength)
            throw RuntimeException(RegExMBS::ReplacementTooLargeMessage());
        if (const int at = r.replacementAt(subject->Store()); at >= 0) {
            const RegExMatchStore::Replacement &text = subject->Store().ReplacementAt(at);
            out.append(text.text, text.bytes);
        }
        shift += length - r.StringLen();
        copied = qMax(copied, qMax(startB, base + r.mEndB));
    }
    if (copied < source.size())
        out.append(source.constData() + copied, source.size() - copied);
    return Utf8::decode(out);
}
