#include "lua/lua_value.h"

#include "lua/lua_errors.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace vyn::lua {

namespace {

// Nesting of tables inside tables that text, hash and equality follow before giving up.
constexpr std::size_t kMaxTableNesting = 200;

std::size_t mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return static_cast<std::size_t>(x);
}

struct Registry {
    GcObject *head = nullptr;
    std::size_t count = 0;
};

Registry &registry() {
    thread_local Registry r;
    return r;
}

[[noreturn]] void tooDeep() {
    throw EvaluationException(QStringLiteral("stack overflow"));
}

// The integer a real stands for exactly, if any.
bool exactInteger(double d, std::int64_t &out) {
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) {
        return false;
    }
    const auto i = static_cast<std::int64_t>(d);
    if (static_cast<double>(i) != d) {
        return false;
    }
    out = i;
    return true;
}

bool integerEqualsReal(std::int64_t i, double d) {
    std::int64_t exact = 0;
    return exactInteger(d, exact) && exact == i;
}

QString hexOf(std::size_t h) {
    return QString::number(static_cast<quint32>(h ^ (h >> 32)), 16);
}

} // namespace

// ---- Heap values

void Object::destroy(const Object *object) noexcept {
    // Releasing one object may release a long chain of others (a table nested ten thousand deep); they are
    // deleted one after another from this queue instead of recursively.
    struct Queue {
        std::vector<const Object *> pending;
        bool draining = false;
    };
    thread_local Queue queue;
    if (queue.draining) {
        queue.pending.push_back(object);
        return;
    }
    queue.draining = true;
    delete object;
    while (!queue.pending.empty()) {
        const Object *next = queue.pending.back();
        queue.pending.pop_back();
        delete next;
    }
    queue.draining = false;
}

GcObject::GcObject() {
    collectable_ = true;
    track();
}

void GcObject::track() {
    if (tracked_) {
        return;
    }
    tracked_ = true;
    auto &r = registry();
    next_ = r.head;
    if (r.head) {
        r.head->prev_ = this;
    }
    r.head = this;
    ++r.count;
}

GcObject::~GcObject() {
    if (!tracked_) {
        return;
    }
    auto &r = registry();
    if (prev_) {
        prev_->next_ = next_;
    } else {
        r.head = next_;
    }
    if (next_) {
        next_->prev_ = prev_;
    }
    --r.count;
}

class Collector {
public:
    static void collect() {
        auto &r = registry();
        std::vector<GcObject *> all;
        all.reserve(r.count);
        for (GcObject *o = r.head; o; o = o->next_) {
            o->gcRefs_ = o->refs_;
            o->marked_ = false;
            all.push_back(o);
        }
        // What is left after subtracting the references between tracked objects comes from outside.
        for (GcObject *o : all) {
            o->traverse([](const Object *child) {
                if (auto *g = tracked(child)) {
                    --g->gcRefs_;
                }
            });
        }
        std::vector<GcObject *> stack;
        for (GcObject *o : all) {
            if (o->gcRefs_ > 0 && !o->marked_) {
                o->marked_ = true;
                stack.push_back(o);
            }
        }
        while (!stack.empty()) {
            GcObject *o = stack.back();
            stack.pop_back();
            o->traverse([&stack](const Object *child) {
                if (auto *g = tracked(child); g && !g->marked_) {
                    g->marked_ = true;
                    stack.push_back(g);
                }
            });
        }
        std::vector<GcObject *> garbage;
        for (GcObject *o : all) {
            if (!o->marked_) {
                o->retain();
                garbage.push_back(o);
            }
        }
        for (GcObject *o : garbage) {
            o->clearReferences();
        }
        for (GcObject *o : garbage) {
            o->release();
        }
    }

private:
    static GcObject *tracked(const Object *o) {
        // An object left untracked is held from outside the tracked ones: it counts as such a reference.
        if (!o || !o->collectable_) {
            return nullptr;
        }
        auto *g = const_cast<GcObject *>(static_cast<const GcObject *>(o));
        return g->tracked_ ? g : nullptr;
    }
};

void collectCycles() {
    Collector::collect();
}

std::size_t trackedObjectCount() {
    return registry().count;
}

// ---- Value

Value::Value(ValueKind kind, Object *o) noexcept
    : kind_(kind)
    , o_(o) {
    if (o_) {
        o_->retain();
    } else {
        kind_ = ValueKind::Nil;
    }
}

Value::Value(const Ref<TableInstance> &t)
    : Value(ValueKind::Table, t.get()) {}
Value::Value(const Ref<ValueList> &l)
    : Value(ValueKind::List, l.get()) {}
Value::Value(const Ref<LuaIterator> &it)
    : Value(ValueKind::Iterator, it.get()) {}
Value::Value(const Ref<HostFunction> &f)
    : Value(ValueKind::HostFunction, f.get()) {}

void Value::resetHeld() noexcept {
    if (kind_ == ValueKind::String) {
        if (str_->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete str_;
        }
    } else {
        o_->release();
    }
}

Value Value::hostFunction(const QString &name, std::function<Value(Args)> fn) {
    return Value(makeRef<HostFunction>(name, std::move(fn)));
}

Value Value::list(std::vector<Value> values) {
    return Value(makeRef<ValueList>(std::move(values)));
}

bool Value::operator==(const Value &o) const {
    if (kind_ == o.kind_) {
        switch (kind_) {
        case ValueKind::Nil:
            return true;
        case ValueKind::Boolean:
            return b_ == o.b_;
        case ValueKind::Integer:
            return i_ == o.i_;
        case ValueKind::Real:
            return d_ == o.d_;
        case ValueKind::String: {
            if (str_ == o.str_) {
                return true;
            }
            // Code unit by code unit, as QString's equality, without its call into the library.
            const QString &a = str_->text;
            const QString &b = o.str_->text;
            return a.size() == b.size() &&
                   std::memcmp(a.constData(), b.constData(), static_cast<std::size_t>(a.size()) * sizeof(QChar)) == 0;
        }
        case ValueKind::Table:
            return o_ == o.o_ || asTable()->contentEquals(*o.asTable());
        default:
            return o_ == o.o_;
        }
    }
    if (kind_ == ValueKind::Integer && o.kind_ == ValueKind::Real) {
        return integerEqualsReal(i_, o.d_);
    }
    if (kind_ == ValueKind::Real && o.kind_ == ValueKind::Integer) {
        return integerEqualsReal(o.i_, d_);
    }
    return false;
}

std::size_t valueHash(const Value &v) {
    switch (v.kind()) {
    case ValueKind::Nil:
        return 0;
    case ValueKind::Boolean:
        return v.asBoolean() ? 1231 : 1237;
    case ValueKind::Integer:
        return mix(static_cast<std::uint64_t>(v.asInteger()));
    case ValueKind::Real: {
        std::int64_t i = 0;
        if (exactInteger(v.asReal(), i)) {
            return mix(static_cast<std::uint64_t>(i));
        }
        if (std::isnan(v.asReal())) {
            return 0x7ff8;
        }
        std::uint64_t bits = 0;
        const double d = v.asReal();
        std::memcpy(&bits, &d, sizeof bits);
        return mix(bits);
    }
    case ValueKind::String:
        return v.stringHash();
    case ValueKind::Table:
        return v.asTable()->contentHash();
    default:
        return mix(reinterpret_cast<std::uintptr_t>(v.object()));
    }
}

QString typeName(const Value &v) {
    switch (v.kind()) {
    case ValueKind::Nil:
        return QStringLiteral("nil");
    case ValueKind::Boolean:
        return QStringLiteral("boolean");
    case ValueKind::Integer:
    case ValueKind::Real:
        return QStringLiteral("number");
    case ValueKind::String:
        return QStringLiteral("string");
    case ValueKind::Table:
        return QStringLiteral("table");
    case ValueKind::Function:
    case ValueKind::HostFunction:
        return QStringLiteral("function");
    default:
        return QStringLiteral("userdata");
    }
}

QString realText(double d) {
    if (std::isnan(d)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(d)) {
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    }
    if (d == 0) {
        return std::signbit(d) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    const std::string text(buf, res.ptr);
    const auto e = text.find('e');
    std::string mantissa = text.substr(0, e);
    const int exponent = std::stoi(text.substr(e + 1));
    const bool negative = mantissa[0] == '-';
    std::string digits;
    for (char c : mantissa) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    std::string out = negative ? "-" : "";
    if (exponent >= -6 && exponent <= 20) {
        if (exponent >= 0) {
            const auto whole = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= whole) {
                out += digits + std::string(whole - digits.size(), '0') + ".0";
            } else {
                out += digits.substr(0, whole) + "." + digits.substr(whole);
            }
        } else {
            out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1) {
            out += "." + digits.substr(1);
        }
        out += exponent < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(exponent));
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

namespace {

// Whether a text that readReal takes names a real of 1 or more in magnitude: whether the power of ten of its
// first nonzero digit ("120" 2, "0.05" -2, "5e-3" -3) is 0 or more. The exponent is held to 10^15, far beyond
// any double, so that a long exponent adds up without overflow.
bool namesOneOrMore(std::string_view text) {
    constexpr std::int64_t kExponentLimit = 1'000'000'000'000'000;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = text.starts_with('-') ? 1 : 0;
    std::int64_t lead = 0;
    bool found = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        if (found) {
            ++lead;
        } else {
            found = text[i] != '0';
        }
    }
    if (i < text.size() && text[i] == '.') {
        for (std::int64_t place = -1; ++i < text.size() && isDigit(text[i]); --place) {
            if (!found && text[i] != '0') {
                found = true;
                lead = place;
            }
        }
    }
    if (!found) {
        return false;
    }
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        const bool negative = ++i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            ++i;
        }
        for (; i < text.size() && isDigit(text[i]); ++i) {
            exponent = std::min(exponent * 10 + (text[i] - '0'), kExponentLimit);
        }
        exponent = negative ? -exponent : exponent;
    }
    return lead + exponent >= 0;
}

} // namespace

double readReal(std::string_view text) {
    double value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc::result_out_of_range) {
        return value;
    }
    // Out of range libstdc++ leaves the value as it was and libc++ stores the infinity or the zero: the text
    // decides. A text of 1 or more is beyond the largest double, a smaller one below the smallest subnormal.
    const double magnitude = namesOneOrMore(text) ? std::numeric_limits<double>::infinity() : 0.0;
    return text.starts_with('-') ? -magnitude : magnitude;
}

namespace {

QString tableText(const TableInstance &t) {
    thread_local std::vector<const TableInstance *> open;
    if (std::find(open.begin(), open.end(), &t) != open.end()) {
        return QStringLiteral("{...}");
    }
    if (open.size() >= kMaxTableNesting) {
        tooDeep();
    }
    open.push_back(&t);
    struct Pop {
        ~Pop() { open.pop_back(); }
    } pop;
    QString out = QStringLiteral("{");
    bool first = true;
    for (int i = 0; i < t.size(); ++i) {
        if (!first) {
            out += QStringLiteral(", ");
        }
        first = false;
        out += plainText(t.keyAt(i)) + QStringLiteral(": ") + plainText(t.valueAt(i));
    }
    out += QLatin1Char('}');
    return out;
}

} // namespace

QString plainText(const Value &v) {
    switch (v.kind()) {
    case ValueKind::Nil:
        return QStringLiteral("null");
    case ValueKind::Boolean:
        return v.asBoolean() ? QStringLiteral("true") : QStringLiteral("false");
    case ValueKind::Integer:
        return QString::number(v.asInteger());
    case ValueKind::Real:
        return realText(v.asReal());
    case ValueKind::String:
        return v.asString();
    case ValueKind::Table:
        return tableText(*v.asTable());
    case ValueKind::List: {
        QString out = QStringLiteral("[");
        bool first = true;
        for (const auto &e : v.asList()->values) {
            if (!first) {
                out += QStringLiteral(", ");
            }
            first = false;
            out += plainText(e);
        }
        return out + QLatin1Char(']');
    }
    case ValueKind::Iterator:
        return QStringLiteral("iterator");
    case ValueKind::Function:
    case ValueKind::HostFunction:
        return QStringLiteral("function");
    }
    return QString();
}

QString scriptText(const Value &v) {
    switch (v.kind()) {
    case ValueKind::Nil:
        return QStringLiteral("nil");
    case ValueKind::Real: {
        std::int64_t i = 0;
        if (exactInteger(v.asReal(), i)) {
            return QString::number(i);
        }
        return realText(v.asReal());
    }
    case ValueKind::Table:
        return QStringLiteral("table: ") + hexOf(v.asTable()->contentHash());
    case ValueKind::Function:
    case ValueKind::HostFunction:
        return QStringLiteral("function: ") + hexOf(mix(reinterpret_cast<std::uintptr_t>(v.object())));
    default:
        return plainText(v);
    }
}

// ---- TableInstance

namespace {
constexpr std::size_t kLinearLimit = 8;
}

std::int64_t TableInstance::arrayPosition(const Value &key) const noexcept {
    std::int64_t k = 0;
    if (key.isInteger()) {
        k = key.asInteger();
    } else if (!key.isReal() || !exactInteger(key.asReal(), k)) {
        return -1;
    }
    return k >= 1 && k <= static_cast<std::int64_t>(array_.size()) ? k - 1 : -1;
}

int TableInstance::hashIndexOf(const Value &key) const {
    if (slots_.empty()) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].key == key) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = valueHash(key) & mask;; s = (s + 1) & mask) {
        const std::int32_t at = slots_[s];
        if (at < 0) {
            return -1;
        }
        if (entries_[static_cast<std::size_t>(at)].key == key) {
            return at;
        }
    }
}

int TableInstance::indexOf(const Value &key) const {
    if (key.isNil()) {
        return -1;
    }
    if (const std::int64_t p = arrayPosition(key); p >= 0) {
        return static_cast<int>(p);
    }
    if (entries_.empty()) {
        return -1;
    }
    const int at = hashIndexOf(key);
    return at < 0 ? -1 : static_cast<int>(array_.size()) + at;
}

const Value *TableInstance::findValue(const Value &key) const {
    if (key.isNil()) {
        return nullptr;
    }
    if (const std::int64_t p = arrayPosition(key); p >= 0) {
        return &array_[static_cast<std::size_t>(p)];
    }
    if (entries_.empty()) {
        return nullptr;
    }
    const int at = hashIndexOf(key);
    return at < 0 ? nullptr : &entries_[static_cast<std::size_t>(at)].value;
}

Value TableInstance::get(const Value &key) const {
    const Value *v = findValue(key);
    return v ? *v : Value();
}

Value TableInstance::keyAt(int position) const {
    const auto p = static_cast<std::size_t>(position);
    return p < array_.size() ? Value(static_cast<std::int64_t>(p) + 1) : entries_[p - array_.size()].key;
}

const Value &TableInstance::valueAt(int position) const {
    const auto p = static_cast<std::size_t>(position);
    return p < array_.size() ? array_[p] : entries_[p - array_.size()].value;
}

template <class F> void TableInstance::forEachEntry(F &&f) const {
    for (std::size_t i = 0; i < array_.size(); ++i) {
        f(Value(static_cast<std::int64_t>(i) + 1), array_[i]);
    }
    for (const auto &e : entries_) {
        f(e.key, e.value);
    }
}

Ref<TableInstance> TableInstance::fromContents(const Contents &contents) {
    auto t = make();
    t->array_ = contents.array;
    t->entries_ = contents.entries;
    t->slots_ = contents.hashSlots;
    return t;
}

void TableInstance::rehash(std::size_t capacity) {
    slots_.assign(capacity, -1);
    const std::size_t mask = capacity - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::size_t s = valueHash(entries_[i].key) & mask;
        while (slots_[s] >= 0) {
            s = (s + 1) & mask;
        }
        slots_[s] = static_cast<std::int32_t>(i);
    }
}

void TableInstance::set(const Value &key, Value value) {
    if (key.isNil()) {
        return;
    }
    if (const std::int64_t p = arrayPosition(key); p >= 0) {
        array_[static_cast<std::size_t>(p)] = std::move(value);
        return;
    }
    // Only an integer key (not a whole real, whose first store is kept as written) extends the array part.
    if (entries_.empty() && key.isInteger() && key.asInteger() == static_cast<std::int64_t>(array_.size()) + 1) {
        array_.push_back(std::move(value));
        return;
    }
    const int at = entries_.empty() ? -1 : hashIndexOf(key);
    if (at >= 0) {
        entries_[static_cast<std::size_t>(at)].value = std::move(value);
        return;
    }
    entries_.push_back(Entry{key, std::move(value)});
    if (entries_.size() > kLinearLimit) {
        if (slots_.size() < entries_.size() * 2) {
            rehash(std::max<std::size_t>(32, slots_.size() * 4));
        } else {
            const std::size_t mask = slots_.size() - 1;
            std::size_t s = valueHash(key) & mask;
            while (slots_[s] >= 0) {
                s = (s + 1) & mask;
            }
            slots_[s] = static_cast<std::int32_t>(entries_.size() - 1);
        }
    }
}

bool TableInstance::contentEquals(const TableInstance &o) const {
    if (this == &o) {
        return true;
    }
    // A pair already being compared further up is taken as equal, so tables holding themselves compare in
    // finite time.
    thread_local std::vector<std::pair<const TableInstance *, const TableInstance *>> open;
    for (const auto &p : open) {
        if (p.first == this && p.second == &o) {
            return true;
        }
    }
    if (open.size() >= kMaxTableNesting) {
        tooDeep();
    }
    auto count = [](const TableInstance &t) {
        std::size_t n = 0;
        t.forEachEntry([&n](const Value &, const Value &v) { n += v.isNil() ? 0 : 1; });
        return n;
    };
    if (count(*this) != count(o)) {
        return false;
    }
    open.emplace_back(this, &o);
    struct Pop {
        ~Pop() { open.pop_back(); }
    } pop;
    bool equal = true;
    forEachEntry([&](const Value &k, const Value &v) {
        if (!equal || v.isNil()) {
            return;
        }
        const Value *other = o.findValue(k);
        equal = other && !other->isNil() && v == *other;
    });
    return equal;
}

std::size_t TableInstance::contentHash() const {
    thread_local std::vector<const TableInstance *> open;
    if (std::find(open.begin(), open.end(), this) != open.end()) {
        return 0x5eed;
    }
    if (open.size() >= kMaxTableNesting) {
        tooDeep();
    }
    open.push_back(this);
    struct Pop {
        ~Pop() { open.pop_back(); }
    } pop;
    std::size_t h = 0x7ab1e;
    forEachEntry([&h](const Value &k, const Value &v) {
        if (!v.isNil()) {
            h += mix(valueHash(k)) + mix(valueHash(v));
        }
    });
    return h;
}

void TableInstance::traverse(const std::function<void(const Object *)> &visit) const {
    for (const auto &v : array_) {
        if (const Object *o = v.object()) {
            visit(o);
        }
    }
    for (const auto &e : entries_) {
        if (const Object *k = e.key.object()) {
            visit(k);
        }
        if (const Object *v = e.value.object()) {
            visit(v);
        }
    }
    if (metatable_) {
        visit(metatable_.get());
    }
}

void TableInstance::clearReferences() {
    std::vector<Value> goneArray;
    goneArray.swap(array_);
    std::vector<Entry> gone;
    gone.swap(entries_);
    slots_.clear();
    metatable_ = Ref<TableInstance>();
}

void ValueList::traverse(const std::function<void(const Object *)> &visit) const {
    for (const auto &v : values) {
        if (const Object *o = v.object()) {
            visit(o);
        }
    }
}

// ---- Iterators

bool LuaIterator::step(Value &key, Value &value) {
    if (!table) {
        return false;
    }
    if (mode == Mode::Pairs) {
        if (position < table->size()) {
            const int at = static_cast<int>(position);
            key = table->keyAt(at);
            value = table->valueAt(at);
            ++position;
            return true;
        }
        return false;
    }
    const Value *v = table->findValue(Value(nextIndex));
    if (!v || v->isNil()) {
        return false;
    }
    key = Value(nextIndex);
    value = *v;
    ++nextIndex;
    return true;
}

Value LuaIterator::next() {
    Value k;
    Value v;
    if (step(k, v)) {
        return Value::list({std::move(k), std::move(v)});
    }
    return endMarker();
}

void LuaIterator::traverse(const std::function<void(const Object *)> &visit) const {
    if (table) {
        visit(table.get());
    }
}

bool isScriptWhitespace(char16_t c) {
    return (c >= 9 && c <= 13) || c == 32 || c == 133 || c == 160 || c == 5760 || (c >= 8192 && c <= 8202) ||
           c == 8232 || c == 8233 || c == 8239 || c == 8287 || c == 12288 || c == 65279;
}

QString trimScriptWhitespace(const QString &s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isScriptWhitespace(s[b].unicode())) {
        ++b;
    }
    while (e > b && isScriptWhitespace(s[e - 1].unicode())) {
        --e;
    }
    return s.mid(b, e - b);
}

Value endMarker() {
    return Value::list({Value()});
}

} // namespace vyn::lua
