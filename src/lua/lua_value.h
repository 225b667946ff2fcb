#pragma once

// Run-time values of the script language: nil, booleans, 64-bit integers, reals, UTF-16 strings, tables,
// script and host functions, iterators and value lists.
//
// Heap values (tables, functions, iterators, value lists and scopes) are reference counted. Reference cycles
// (a table holding itself, a function stored in the scope it closes over) are broken by collectCycles(),
// which the evaluator runs at the end of every evaluation and LuaEnv runs when it is destroyed. Heap values
// belong to the thread that made them.

#include <QHash>
#include <QString>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace vyn::lua {

class Value;
class TableInstance;
class ValueList;
class LuaIterator;
class LuaFunction;
class HostFunction;

// Base of every reference-counted heap value.
class Object {
public:
    Object() = default;
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;
    virtual ~Object() = default;

    void retain() const noexcept { ++refs_; }
    void release() const noexcept {
        if (--refs_ == 0) {
            destroy(this);
        }
    }
    std::uint32_t refCount() const noexcept { return refs_; }

private:
    static void destroy(const Object *object) noexcept;
    friend class Collector;
    friend class GcObject;
    mutable std::uint32_t refs_ = 0;
    bool collectable_ = false; // a GcObject: the collector tells them apart without a dynamic_cast
};

// A heap value that can take part in a reference cycle; tracked by the cycle collector of its thread.
class GcObject : public Object {
public:
    GcObject();
    ~GcObject() override;
    // Starts tracking an object made untracked; does nothing when it is tracked already.
    void track();
    bool isTracked() const noexcept { return tracked_; }
    // Calls visit for every heap value this object holds a reference to.
    virtual void traverse(const std::function<void(const Object *)> &visit) const = 0;
    // Drops every reference this object holds (used only on unreachable cycles).
    virtual void clearReferences() = 0;

protected:
    // An object that cannot be part of a cycle until something refers to it in a way the collector must
    // see may start untracked and be tracked later, before such a reference is made.
    struct Untracked {};
    explicit GcObject(Untracked) noexcept { collectable_ = true; }

private:
    friend class Collector;
    GcObject *prev_ = nullptr;
    GcObject *next_ = nullptr;
    std::int64_t gcRefs_ = 0;
    bool marked_ = false;
    bool tracked_ = false;
};

// Intrusive shared pointer to a heap value.
template <class T> class Ref {
public:
    Ref() noexcept = default;
    Ref(T *p) noexcept
        : p_(p) // NOLINT: implicit from a fresh object
    {
        if (p_) {
            p_->retain();
        }
    }
    Ref(const Ref &o) noexcept
        : Ref(o.p_) {}
    Ref(Ref &&o) noexcept
        : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    Ref(const Ref<U> &o) noexcept
        : Ref(static_cast<T *>(o.get())) {}
    ~Ref() {
        if (p_) {
            p_->release();
        }
    }
    Ref &operator=(Ref o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    T *get() const noexcept { return p_; }
    T *operator->() const noexcept { return p_; }
    T &operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    bool operator==(const Ref &o) const noexcept { return p_ == o.p_; }

private:
    T *p_ = nullptr;
};

template <class T, class... A> Ref<T> makeRef(A &&...args) {
    return Ref<T>(new T(std::forward<A>(args)...));
}

enum class ValueKind : std::uint8_t {
    Nil,
    Boolean,
    Integer,
    Real,
    String,
    Table,
    Function,     // a script function (LuaFunction)
    HostFunction, // a function written in C++
    Iterator,     // made by pairs and ipairs
    List,         // several results standing as one value
};

using Args = std::span<const Value>;

// The text of a string value, shared by every copy of the value. Its count is atomic: strings travel with a
// run's facts and results between the caller's thread and the script thread.
class StringData {
public:
    explicit StringData(QString text)
        : text(std::move(text)) {}
    StringData(const StringData &) = delete;
    StringData &operator=(const StringData &) = delete;
    const QString text;
    // qHash of the text, computed on first use (table keys look the same text up again and again).
    std::size_t hash() const noexcept {
        if (hashed_.load(std::memory_order_acquire)) {
            return hash_.load(std::memory_order_relaxed);
        }
        const std::size_t h = qHash(text);
        hash_.store(h, std::memory_order_relaxed);
        hashed_.store(true, std::memory_order_release);
        return h;
    }

private:
    friend class Value;
    std::atomic<std::uint32_t> refs_{1};
    mutable std::atomic<bool> hashed_{false};
    mutable std::atomic<std::size_t> hash_{0};
};

// Longest text a script builds with string.rep or "..", in UTF-16 units.
inline constexpr qsizetype kMaxStringLength = qsizetype(1) << 26;

class Value {
public:
    Value() noexcept
        : kind_(ValueKind::Nil)
        , i_(0) {}
    Value(bool b) noexcept
        : kind_(ValueKind::Boolean)
        , b_(b) {}
    Value(int i) noexcept
        : kind_(ValueKind::Integer)
        , i_(i) {}
    Value(long i) noexcept
        : kind_(ValueKind::Integer)
        , i_(static_cast<std::int64_t>(i)) {}
    Value(long long i) noexcept
        : kind_(ValueKind::Integer)
        , i_(static_cast<std::int64_t>(i)) {}
    Value(double d) noexcept
        : kind_(ValueKind::Real)
        , d_(d) {}
    Value(const QString &s)
        : kind_(ValueKind::String)
        , str_(new StringData(s)) {}
    Value(QString &&s)
        : kind_(ValueKind::String)
        , str_(new StringData(std::move(s))) {}
    Value(const char16_t *s)
        : Value(QString::fromUtf16(s)) {}
    Value(const Ref<TableInstance> &t);
    Value(const Ref<ValueList> &l);
    Value(const Ref<LuaIterator> &it);
    Value(const Ref<LuaFunction> &f);
    Value(const Ref<HostFunction> &f);

    Value(const Value &o) noexcept
        : kind_(o.kind_) {
        copyFrom(o);
    }
    Value(Value &&o) noexcept
        : kind_(o.kind_) {
        moveFrom(std::move(o));
    }
    Value &operator=(const Value &o) {
        if (this != &o) {
            if (kind_ < ValueKind::String && o.kind_ < ValueKind::String) {
                kind_ = o.kind_;
                std::memcpy(static_cast<void *>(&i_), &o.i_, sizeof i_);
            } else {
                Value copy(o);
                *this = std::move(copy);
            }
        }
        return *this;
    }
    // Stores an integer in place.
    void setInteger(std::int64_t i) noexcept {
        reset();
        kind_ = ValueKind::Integer;
        i_ = i;
    }
    Value &operator=(Value &&o) noexcept {
        if (this != &o) {
            reset();
            kind_ = o.kind_;
            moveFrom(std::move(o));
        }
        return *this;
    }
    ~Value() { reset(); }

    // A host function of the given name (used in its messages) and behaviour.
    static Value hostFunction(const QString &name, std::function<Value(Args)> fn);
    // A value list of the given values.
    static Value list(std::vector<Value> values);

    ValueKind kind() const noexcept { return kind_; }
    bool isNil() const noexcept { return kind_ == ValueKind::Nil; }
    bool isBoolean() const noexcept { return kind_ == ValueKind::Boolean; }
    bool isInteger() const noexcept { return kind_ == ValueKind::Integer; }
    bool isReal() const noexcept { return kind_ == ValueKind::Real; }
    bool isNumber() const noexcept { return kind_ == ValueKind::Integer || kind_ == ValueKind::Real; }
    bool isString() const noexcept { return kind_ == ValueKind::String; }
    bool isTable() const noexcept { return kind_ == ValueKind::Table; }
    bool isList() const noexcept { return kind_ == ValueKind::List; }
    bool isFunction() const noexcept {
        return kind_ == ValueKind::Function || kind_ == ValueKind::HostFunction;
    }
    // Only nil and false are false.
    bool isFalse() const noexcept { return kind_ == ValueKind::Nil || (kind_ == ValueKind::Boolean && !b_); }

    bool asBoolean() const noexcept { return b_; }
    std::int64_t asInteger() const noexcept { return i_; }
    double asReal() const noexcept { return d_; }
    // The number as a real (integers converted).
    double toReal() const noexcept { return kind_ == ValueKind::Integer ? static_cast<double>(i_) : d_; }
    const QString &asString() const noexcept { return str_->text; }
    // qHash of a string's text.
    std::size_t stringHash() const noexcept { return str_->hash(); }
    TableInstance *asTable() const noexcept { return reinterpret_cast<TableInstance *>(o_); }
    ValueList *asList() const noexcept { return reinterpret_cast<ValueList *>(o_); }
    LuaIterator *asIterator() const noexcept { return reinterpret_cast<LuaIterator *>(o_); }
    LuaFunction *asFunction() const noexcept { return reinterpret_cast<LuaFunction *>(o_); }
    HostFunction *asHostFunction() const noexcept { return reinterpret_cast<HostFunction *>(o_); }
    // The heap object held, or null for nil, booleans, numbers and strings.
    const Object *object() const noexcept { return holdsObject() ? o_ : nullptr; }

    // Value equality of the language: numbers by value across integers and reals, texts by content, tables
    // by content, booleans by value, nil only to nil, everything else by identity.
    bool operator==(const Value &o) const;
    bool operator!=(const Value &o) const { return !(*this == o); }

private:
    bool holdsObject() const noexcept { return kind_ >= ValueKind::Table; }
    // kind_ is already o's kind.
    void copyFrom(const Value &o) noexcept {
        std::memcpy(static_cast<void *>(&i_), &o.i_, sizeof i_);
        if (kind_ == ValueKind::String) {
            str_->refs_.fetch_add(1, std::memory_order_relaxed);
        } else if (holdsObject()) {
            o_->retain();
        }
    }
    void moveFrom(Value &&o) noexcept {
        std::memcpy(static_cast<void *>(&i_), &o.i_, sizeof i_);
        o.kind_ = ValueKind::Nil;
    }
    void reset() noexcept {
        if (kind_ >= ValueKind::String) {
            resetHeld();
        }
        kind_ = ValueKind::Nil;
    }
    void resetHeld() noexcept;
    Value(ValueKind kind, Object *o) noexcept;

    ValueKind kind_;
    union {
        bool b_;
        std::int64_t i_;
        double d_;
        Object *o_;
        StringData *str_;
    };
};

static_assert(sizeof(Value) == 16, "a value is a kind and one word");

// Hash consistent with value equality (1 and 1.0 hash alike; tables by content).
std::size_t valueHash(const Value &v);

// The type name returned by type(): "nil", "boolean", "number", "string", "table", "function", "userdata".
QString typeName(const Value &v);
// Plain text of a value (concatenation, failure messages, table contents): nil is "null", 5.0 is "5.0".
QString plainText(const Value &v);
// Script text of a value (tostring, print): whole reals as integers, "table: " and a hash for tables.
QString scriptText(const Value &v);
// Plain text of a real: the shortest text that reads back as the same real, decimal for exponents -6..20.
QString realText(double d);
// The real a decimal text names, rounded to the nearest double alike with every standard library: Infinity or
// -Infinity beyond the largest double, zero with the text's sign where zero is nearer than the smallest
// subnormal. The text is an optional "-", digits with an optional point (the digits on one side of it may be
// missing) and an optional exponent of "e" or "E", an optional sign and digits; tonumber and the number
// literals read their reals with it.
double readReal(std::string_view text);

// A table: insertion-ordered entries, entries holding nil kept, compared and hashed by content.
//
// The entries are kept in two parts that together give the order of first store: the array part holds the
// integer keys 1..n when they were stored first and in that order (the values alone, the key being the
// place), the hash part every later entry in order of first store. Key n + 1 joins the array part only while
// the hash part is empty, so the array part is always a prefix of the order.
class TableInstance final : public GcObject {
public:
    TableInstance() = default;
    static Ref<TableInstance> make() { return makeRef<TableInstance>(); }

    // The value stored under the key; nil when there is none (also for a nil key).
    Value get(const Value &key) const;
    // The value stored under the key, or null when the key has no entry.
    const Value *findValue(const Value &key) const;
    // Position of the key among the entries, or -1.
    int indexOf(const Value &key) const;
    // Stores a value under a key (nil is stored as an entry; a nil key stores nothing). A key already
    // stored keeps its first place.
    void set(const Value &key, Value value);
    // Number of entries, entries holding nil included.
    int size() const noexcept { return static_cast<int>(array_.size() + entries_.size()); }
    // The key and the value of the entry at a position, 0 <= position < size().
    Value keyAt(int position) const;
    const Value &valueAt(int position) const;

    const Ref<TableInstance> &metatable() const noexcept { return metatable_; }
    void setMetatable(Ref<TableInstance> m) { metatable_ = std::move(m); }

    // Content equality: ignoring entries holding nil, same keys with equal values.
    bool contentEquals(const TableInstance &o) const;
    // Order-independent hash over the keys and values of the entries that do not hold nil.
    std::size_t contentHash() const;

    void traverse(const std::function<void(const Object *)> &visit) const override;
    void clearReferences() override;

private:
    struct Entry {
        Value key;
        Value value;
    };

public:
    // The entries of a table, held outside any table (so not by the cycle collector): a table made from them
    // has the same entries in the same order, without storing them one by one. The metatable is not kept.
    struct Contents {
        std::vector<Value> array;
        std::vector<Entry> entries;
        std::vector<std::int32_t> hashSlots;
    };
    Contents contents() const { return Contents{array_, entries_, slots_}; }
    static Ref<TableInstance> fromContents(const Contents &contents);

private:
    // Position in the array part of an integer key (an integer or a whole real), or -1.
    std::int64_t arrayPosition(const Value &key) const noexcept;
    // Position of the key in the hash part, or -1.
    int hashIndexOf(const Value &key) const;
    void rehash(std::size_t capacity);
    template <class F> void forEachEntry(F &&f) const;

    std::vector<Value> array_;        // values of the keys 1..array_.size()
    std::vector<Entry> entries_;      // the hash part, in order of first store
    std::vector<std::int32_t> slots_; // open addressing over entries_, -1 when empty
    Ref<TableInstance> metatable_;
};

// Several results standing as one value: equal only to itself.
class ValueList final : public GcObject {
public:
    explicit ValueList(std::vector<Value> values)
        : values(std::move(values)) {}
    std::vector<Value> values;
    void traverse(const std::function<void(const Object *)> &visit) const override;
    void clearReferences() override { values.clear(); }
};

// The iterator made by pairs (over every entry in order) or ipairs (over the keys 1, 2, ...).
class LuaIterator final : public GcObject {
public:
    enum class Mode { Pairs, Ipairs };
    LuaIterator(Mode mode, Ref<TableInstance> table)
        : mode(mode)
        , table(std::move(table)) {}
    // The next key and value; false at the end.
    bool step(Value &key, Value &value);
    // One step as the language sees it: the value list of key and value, or the end marker.
    Value next();

    Mode mode;
    Ref<TableInstance> table;
    std::int64_t position = 0;  // pairs: entries already yielded
    std::int64_t nextIndex = 1; // ipairs: next integer key
    void traverse(const std::function<void(const Object *)> &visit) const override;
    void clearReferences() override { table = Ref<TableInstance>(); }
};

// A function written in C++: takes the argument values of one call and returns one value.
class HostFunction final : public Object {
public:
    HostFunction(QString name, std::function<Value(Args)> fn)
        : name(std::move(name))
        , fn(std::move(fn)) {}
    QString name;
    std::function<Value(Args)> fn;
};

// Whitespace of the language: code units 9 to 13, 32, 133, 160, 5760, 8192 to 8202, 8232, 8233, 8239, 8287,
// 12288 and 65279.
bool isScriptWhitespace(char16_t c);
// The text without whitespace at both ends.
QString trimScriptWhitespace(const QString &s);

// The end marker of an iteration: a value list holding one nil.
Value endMarker();

// Breaks every unreachable reference cycle among the heap values of this thread.
void collectCycles();
// Number of heap values of this thread that can take part in cycles (for tests).
std::size_t trackedObjectCount();

} // namespace vyn::lua
