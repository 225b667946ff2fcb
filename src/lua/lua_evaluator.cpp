#include "lua/lua_evaluator.h"

#include "lua/lua_env.h"
#include "lua/lua_errors.h"
#include "lua/lua_slots.h"
#include "lua/lua_thread.h"

#include <cmath>
#include <new>

namespace vyn::lua {

// ---- Scope

namespace {

struct ScopePool {
    std::vector<void *> free;
    ~ScopePool() {
        for (void *p : free) {
            ::operator delete(p);
        }
    }
};

ScopePool &scopePool() {
    thread_local ScopePool pool;
    return pool;
}

} // namespace

void *Scope::operator new(std::size_t size) {
    auto &pool = scopePool();
    if (size == sizeof(Scope) && !pool.free.empty()) {
        void *p = pool.free.back();
        pool.free.pop_back();
        return p;
    }
    return ::operator new(size);
}

void Scope::operator delete(void *p) noexcept {
    auto &pool = scopePool();
    if (pool.free.size() < 256) {
        pool.free.push_back(p);
    } else {
        ::operator delete(p);
    }
}

Ref<Scope> Scope::makeRoot() {
    return Ref<Scope>(new Scope());
}

Scope::Scope()
    : chainRoot_(this)
    , root_(std::make_unique<RootStore>()) {}

Value *Scope::findMore(NameId id) {
    for (auto &b : *more_) {
        if (b.id == id) {
            return &b.value;
        }
    }
    return nullptr;
}

void Scope::bind(NameId id, Value value) {
    if (Value *slot = find(id)) {
        *slot = std::move(value);
        return;
    }
    if (root_) {
        const auto at = static_cast<std::size_t>(id);
        if (at >= root_->bound.size()) {
            const std::size_t size = std::max<std::size_t>(at + 1, static_cast<std::size_t>(Names::count()));
            root_->bound.resize(size, 0);
            root_->values.resize(size);
        }
        root_->bound[at] = 1;
        root_->values[at] = std::move(value);
        return;
    }
    if (count_ < kInline) {
        inline_[count_].id = id;
        inline_[count_].value = std::move(value);
    } else {
        if (!more_) {
            more_ = std::make_unique<std::vector<Binding>>();
        }
        more_->push_back(Binding{id, std::move(value)});
    }
    ++count_;
}

bool Scope::emptySlots() {
    if (root_ || count_ != slots_) {
        return false;
    }
    for (int i = 0; i < kInline && i < count_; ++i) {
        inline_[i] = Binding{};
    }
    if (more_) {
        for (auto &b : *more_) {
            b = Binding{};
        }
    }
    return true;
}

void Scope::traverse(const std::function<void(const Object *)> &visit) const {
    if (parent_) {
        visit(parent_.get());
    }
    auto see = [&visit](const Value &v) {
        if (const Object *o = v.object()) {
            visit(o);
        }
    };
    for (int i = 0; i < kInline && i < count_; ++i) {
        see(inline_[i].value);
    }
    if (more_) {
        for (const auto &b : *more_) {
            see(b.value);
        }
    }
    if (root_) {
        for (const auto &v : root_->values) {
            see(v);
        }
    }
}

void Scope::clearReferences() {
    parent_ = Ref<Scope>();
    for (auto &b : inline_) {
        b.value = Value();
    }
    std::unique_ptr<std::vector<Binding>> more = std::move(more_);
    if (root_) {
        std::vector<Value> values;
        values.swap(root_->values);
        root_->bound.clear();
    }
    count_ = 0;
}

void LuaFunction::traverse(const std::function<void(const Object *)> &visit) const {
    if (scope) {
        visit(scope.get());
    }
}

Value::Value(const Ref<LuaFunction> &f)
    : Value(ValueKind::Function, f.get()) {}

// ---- Number rules

std::int64_t realToInteger(double d) {
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) {
        throw ArithmeticError(QStringLiteral("number has no integer representation"));
    }
    return static_cast<std::int64_t>(d);
}

Value luaModulo(const Value &a, const Value &b) {
    if (a.isInteger() && b.isInteger()) {
        const std::int64_t x = a.asInteger();
        const std::int64_t y = b.asInteger();
        if (y == 0) {
            throw ArithmeticError(QStringLiteral("integer division by zero"));
        }
        if (y == -1) {
            return Value(std::int64_t(0)); // INT64_MIN % -1 would overflow
        }
        std::int64_t r = x % y;
        if (r < 0) {
            r = y > 0 ? r + y : r - y;
        }
        return Value(r);
    }
    const double x = a.toReal();
    const double y = b.toReal();
    double r = std::fmod(x, y);
    if (r < 0) {
        r = y < 0 ? r - y : r + y;
    }
    return Value(r);
}

Value luaPower(const Value &a, const Value &b) {
    if (a.isInteger() && b.isInteger() && b.asInteger() >= 0) {
        std::uint64_t base = static_cast<std::uint64_t>(a.asInteger());
        std::uint64_t e = static_cast<std::uint64_t>(b.asInteger());
        std::uint64_t result = 1;
        while (e) {
            if (e & 1) {
                result *= base;
            }
            base *= base;
            e >>= 1;
        }
        return Value(static_cast<std::int64_t>(result));
    }
    return Value(std::pow(a.toReal(), b.toReal()));
}

namespace {

int compareReals(double x, double y) {
    if (std::isnan(x)) {
        return std::isnan(y) ? 0 : 1;
    }
    if (std::isnan(y)) {
        return -1;
    }
    if (x < y) {
        return -1;
    }
    if (x > y) {
        return 1;
    }
    if (x == 0) {
        const bool sx = std::signbit(x);
        const bool sy = std::signbit(y);
        return sx == sy ? 0 : (sx ? -1 : 1);
    }
    return 0;
}

int compareIntegerReal(std::int64_t i, double d) {
    if (std::isnan(d) || d >= 9223372036854775808.0) {
        return -1;
    }
    if (d < -9223372036854775808.0) {
        return 1;
    }
    const double t = std::trunc(d);
    const auto ti = static_cast<std::int64_t>(t);
    if (i < ti) {
        return -1;
    }
    if (i > ti) {
        return 1;
    }
    const double frac = d - t;
    if (frac > 0) {
        return -1;
    }
    if (frac < 0) {
        return 1;
    }
    if (d == 0 && std::signbit(d)) {
        return 1;
    }
    return 0;
}

} // namespace

int compareNumbers(const Value &a, const Value &b) {
    if (a.isInteger() && b.isInteger()) {
        return a.asInteger() < b.asInteger() ? -1 : (a.asInteger() > b.asInteger() ? 1 : 0);
    }
    if (a.isReal() && b.isReal()) {
        return compareReals(a.asReal(), b.asReal());
    }
    if (a.isInteger()) {
        return compareIntegerReal(a.asInteger(), b.asReal());
    }
    return -compareIntegerReal(b.asInteger(), a.asReal());
}

// ---- The evaluator

namespace {

// Keeps the visit operations out of the dispatch switch, so that dispatch stays a thin jump.
#if defined(_MSC_VER)
#define VYN_LUA_NOINLINE __declspec(noinline)
#else
#define VYN_LUA_NOINLINE __attribute__((noinline))
#endif


enum class Flow : std::uint8_t { Normal, Return, Break };

// Where a name not resolved to slots is looked for: by its number, through every scope.
constexpr NameSlots kByName{};

// a + b, or true when the sum leaves the 64-bit range.
bool addOverflows(std::int64_t a, std::int64_t b, std::int64_t &out) {
#if defined(__GNUC__) || defined(__clang__)
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return true;
    }
    out = sum;
    return false;
#else
    if ((b > 0 && a > INT64_MAX - b) || (b < 0 && a < INT64_MIN - b)) {
        return true;
    }
    out = a + b;
    return false;
#endif
}

// A break that left the function it was raised in, on its way to the caller's innermost loop.
struct BreakEscape {};

// The argument values of one call: a few on the C++ stack, more on the heap.
class ValueBuffer {
public:
    explicit ValueBuffer(std::size_t n)
        : size_(n) {
        if (n > kInline) {
            heap_.resize(n);
            data_ = heap_.data();
        } else {
            data_ = reinterpret_cast<Value *>(inline_);
            for (std::size_t i = 0; i < n; ++i) {
                new (data_ + i) Value();
            }
        }
    }
    ~ValueBuffer() {
        if (size_ <= kInline) {
            for (std::size_t i = 0; i < size_; ++i) {
                data_[i].~Value();
            }
        }
    }
    ValueBuffer(const ValueBuffer &) = delete;
    ValueBuffer &operator=(const ValueBuffer &) = delete;
    Value &operator[](std::size_t i) { return data_[i]; }
    Args args() const { return Args(data_, size_); }

private:
    static constexpr std::size_t kInline = 6;
    alignas(Value) unsigned char inline_[kInline * sizeof(Value)];
    std::vector<Value> heap_;
    Value *data_;
    std::size_t size_;
};

QString quoted(const QString &name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

[[noreturn]] void arithmeticOperand(const Value &v) {
    throw LuaTypeError(QStringLiteral("attempt to perform arithmetic on a ") + typeName(v) +
                       QStringLiteral(" value"));
}

inline void needNumber(const Value &v) {
    if (!v.isNumber()) {
        arithmeticOperand(v);
    }
}

Value unwrapSingle(Value v) {
    if (v.isList() && v.asList()->values.size() == 1) {
        Value inner = v.asList()->values.front();
        return inner;
    }
    return v;
}

class Context final : public Visitor {
public:
    explicit Context(LuaEnv &env)
        : root_(Scope::makeRoot())
        , scope_(root_)
        , output_(env.output)
        , onStep_(env.onStep) {
        for (auto it = env.globals.cbegin(); it != env.globals.cend(); ++it) {
            root_->bind(Names::intern(it.key()), it.value());
        }
        for (auto it = env.builtins.cbegin(); it != env.builtins.cend(); ++it) {
            const auto at = static_cast<std::size_t>(Names::intern(it.key()));
            if (at >= builtins_.size()) {
                builtins_.resize(at + 1);
            }
            builtins_[at] = it.value();
        }
        stackBase_ = stackPosition();
    }

    ~Context() override {
        scope_ = Ref<Scope>();
        root_ = Ref<Scope>();
    }

    Value runChunk(const Block &block) {
        Value v;
        try {
            v = runBlock(block);
        } catch (const BreakEscape &) {
            strayBreak();
        }
        if (flow_ == Flow::Return) {
            flow_ = Flow::Normal;
            return std::exchange(returnValue_, Value());
        }
        if (flow_ == Flow::Break) {
            strayBreak();
        }
        return v;
    }

    // ---- Scopes and names

    class ScopeSwitch {
    public:
        ScopeSwitch(Context &c, Ref<Scope> next)
            : c_(c)
            , saved_(std::move(c.scope_)) {
            c_.scope_ = std::move(next);
        }
        ~ScopeSwitch() { c_.scope_ = std::move(saved_); }

    private:
        Context &c_;
        Ref<Scope> saved_;
    };

    // The binding of a name where the scopes hold it, or null when none does (not even the root scope at
    // the end of the chain, which holds the globals).
    VYN_LUA_INLINE Value *findBinding(const NameSlots &at, NameId id) {
        if (!at.byName && at.count != 0) [[likely]] {
            Scope *s = scope_.get();
            for (std::uint32_t h = at.refs[0].hops; h != 0; --h) {
                s = s->parent();
            }
            if (Value *v = s->slot(at.refs[0].slot)) [[likely]] {
                return v;
            }
        } else if (!at.byName) {
            return scope_->chainRoot()->find(id); // a name no enclosing scope declares: a global
        }
        return findBindingPast(at, id);
    }

    // findBinding past the innermost slot: the other slots, the globals, or, for a name not resolved to
    // slots, every scope by name.
    VYN_LUA_NOINLINE Value *findBindingPast(const NameSlots &at, NameId id) {
        if (at.byName) {
            for (Scope *s = scope_.get(); s; s = s->parent()) {
                if (Value *v = s->find(id)) {
                    return v;
                }
            }
            return nullptr;
        }
        Scope *s = scope_.get();
        std::uint32_t walked = 0;
        for (int i = 0; i < at.count; ++i) {
            for (; walked < at.refs[i].hops; ++walked) {
                s = s->parent();
            }
            if (Value *v = s->slot(at.refs[i].slot)) {
                return v;
            }
        }
        return s->chainRoot()->find(id);
    }

    // The value bound to a name, in place; valid until the next binding is made.
    const Value &lookupRef(const NameSlots &at, NameId id) {
        if (Value *v = findBinding(at, id)) [[likely]] {
            return *v;
        }
        return builtin(id);
    }

    VYN_LUA_NOINLINE const Value &builtin(NameId id) {
        const auto b = static_cast<std::size_t>(id);
        if (b < builtins_.size() && !builtins_[b].isNil()) {
            return builtins_[b];
        }
        throw EvaluationException(QStringLiteral("reference to unknown key: ") + Names::text(id));
    }

    const Value &plainValue(const Ast &e) {
        if (e.kind() == NodeKind::VarRef) {
            const auto &ref = static_cast<const VarRef &>(e);
            return lookupRef(ref.nameSlots(), ref.nameId());
        }
        return static_cast<const Literal &>(e).value();
    }

    // Reads the operands a and b of the operator node, left then right, checks the left one right after
    // reading it, and hands both to then(); variables and literals are read in place when both operands are
    // such.
    template <class Check, class Then>
    auto withOperands(const Ast &node, const Ast &a, const Ast &b, Check check, Then then) {
        if (node.plainOperands()) {
            const Value &l = plainValue(a);
            check(l);
            return then(l, plainValue(b));
        }
        Value l = evalQuick(a);
        check(l);
        Value r = evalQuick(b);
        return then(l, r);
    }

    // The integer a variable or literal holds, read in place; false when it holds anything else or the name
    // is bound in no scope (the general path then reads it again and reports what is wrong).
    VYN_LUA_INLINE bool plainInteger(const Ast &e, std::int64_t &out) {
        const Value *v;
        if (e.kind() == NodeKind::VarRef) {
            const auto &ref = static_cast<const VarRef &>(e);
            v = findBinding(ref.nameSlots(), ref.nameId());
            if (!v) [[unlikely]] {
                return false;
            }
        } else {
            v = &static_cast<const Literal &>(e).value();
        }
        if (!v->isInteger()) {
            return false;
        }
        out = v->asInteger();
        return true;
    }

    // The two integers of an operator whose operands are both variables or literals, read in place; false
    // as soon as one is not an integer, and then the general path reads them again and reports what is
    // wrong (reading them has no effect).
    VYN_LUA_INLINE bool plainIntegers(const Ast &node, std::int64_t &x, std::int64_t &y) {
        const Ast *a = node.plainLeft();
        return a && plainInteger(*a, x) && plainInteger(*node.plainRight(), y);
    }

    // "+", "-" and "*" on two integers read in place, with wrapping; false when the node is no such sum,
    // difference or product.
    VYN_LUA_INLINE bool quickArithmetic(const Ast &e, std::int64_t &out) {
        switch (e.kind()) {
        case NodeKind::Add:
            return quickArithmetic<NodeKind::Add>(e, out);
        case NodeKind::Subtract:
            return quickArithmetic<NodeKind::Subtract>(e, out);
        case NodeKind::Multiply:
            return quickArithmetic<NodeKind::Multiply>(e, out);
        default:
            return false;
        }
    }

    // The same for a node known to be of kind K.
    template <NodeKind K> VYN_LUA_INLINE bool quickArithmetic(const Ast &e, std::int64_t &out) {
        constexpr NodeKind k = K;
        std::int64_t x = 0;
        std::int64_t y = 0;
        if (!plainIntegers(e, x, y)) {
            return false;
        }
        const auto ux = static_cast<std::uint64_t>(x);
        const auto uy = static_cast<std::uint64_t>(y);
        out = static_cast<std::int64_t>(k == NodeKind::Add ? ux + uy
                                                           : (k == NodeKind::Subtract ? ux - uy : ux * uy));
        return true;
    }

    // order(), two integers read in place taking a short way.
    VYN_LUA_INLINE int quickOrder(const BinaryExpression &node) {
        std::int64_t x = 0;
        std::int64_t y = 0;
        if (plainIntegers(node, x, y)) {
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        return order(node);
    }

    // Binds a local in the running scope; a name already bound there is an error.
    void declare(const NameSlots &at, NameId id, const Value &v) {
        const bool inSlot = !at.byName && at.count == 1;
        if (inSlot ? scope_->slot(at.refs[0].slot) != nullptr : scope_->find(id) != nullptr) {
            throw ArgumentError(QStringLiteral("Cannot override local scope ") + quoted(Names::text(id)) +
                                QLatin1Char('.'));
        }
        bindHere(at, id, v);
    }

    // Binds a name in the running scope, replacing a binding of it there.
    void bindHere(const NameSlots &at, NameId id, const Value &v) {
        if (!at.byName && at.count == 1) {
            scope_->bindSlot(at.refs[0].slot, id, v);
        } else {
            scope_->bind(id, v);
        }
    }

    // Stores into the binding of a name where the scopes hold it, else makes it a global of this run.
    void assign(const NameSlots &at, NameId id, const Value &v) {
        if (Value *slot = findBinding(at, id)) {
            *slot = v;
            return;
        }
        root_->bind(id, v);
    }

    // ---- Blocks

    // The value of a block is the one of the statement it ran last.
    VYN_LUA_INLINE Value runBlock(const Block &b) {
        const auto &statements = b.statements();
        if (statements.empty()) {
            return Value();
        }
        const std::size_t last = statements.size() - 1;
        for (std::size_t i = 0; i < last; ++i) {
            Value v = dispatch(*statements[i]);
            if (flow_ != Flow::Normal) {
                return v;
            }
        }
        return dispatch(*statements[last]);
    }

    // Runs a block in a new child scope (a block that declares nothing shares its parent's).
    VYN_LUA_INLINE Value runChild(const Block &b) {
        if (!b.declaresLocals()) {
            return runBlock(b);
        }
        ScopeSwitch sw(*this, makeRef<Scope>(scope_, false, b.frameSize()));
        return runBlock(b);
    }

    [[noreturn]] static void strayBreak() {
        throw EvaluationException(QStringLiteral("break outside of a loop"));
    }

    // The visitor's double dispatch without the virtual calls: this class is final, so each visit below is
    // a direct call.
    Value dispatch(const Ast &n) {
        switch (n.kind()) {
        case NodeKind::Block:
            return visitBlock(static_cast<const Block &>(n));
        case NodeKind::Assign:
            return visitAssign(static_cast<const Assign &>(n));
        case NodeKind::If:
            return visitIf(static_cast<const If &>(n));
        case NodeKind::While:
            return visitWhile(static_cast<const While &>(n));
        case NodeKind::Repeat:
            return visitRepeat(static_cast<const Repeat &>(n));
        case NodeKind::For:
            return visitFor(static_cast<const For &>(n));
        case NodeKind::ForEach:
            return visitForEach(static_cast<const ForEach &>(n));
        case NodeKind::FunctionDef:
            return visitFunctionDef(static_cast<const FunctionDef &>(n));
        case NodeKind::Return:
            return visitReturn(static_cast<const Return &>(n));
        case NodeKind::Break:
            return visitBreak(static_cast<const Break &>(n));
        case NodeKind::Call:
            return visitCall(static_cast<const Call &>(n));
        case NodeKind::CallFieldAccess:
            return visitCallFieldAccess(static_cast<const CallFieldAccess &>(n));
        case NodeKind::CallExpression:
            return visitCallExpression(static_cast<const CallExpression &>(n));
        case NodeKind::VarRef:
            return visitVarRef(static_cast<const VarRef &>(n));
        case NodeKind::VariadicArgs:
            return visitVariadicArgs(static_cast<const VariadicArgs &>(n));
        case NodeKind::FieldAccess:
            return visitFieldAccess(static_cast<const FieldAccess &>(n));
        case NodeKind::Index:
            return visitIndex(static_cast<const Index &>(n));
        case NodeKind::Table:
            return visitTable(static_cast<const Table &>(n));
        case NodeKind::InlineFunction:
            return visitInlineFunction(static_cast<const InlineFunction &>(n));
        case NodeKind::Add:
            return visitAdd(static_cast<const Add &>(n));
        case NodeKind::Multiply:
            return visitMultiply(static_cast<const Multiply &>(n));
        case NodeKind::Concatenate:
            return visitConcatenate(static_cast<const Concatenate &>(n));
        case NodeKind::And:
            return visitAnd(static_cast<const And &>(n));
        case NodeKind::Or:
            return visitOr(static_cast<const Or &>(n));
        case NodeKind::Subtract:
            return visitSubtract(static_cast<const Subtract &>(n));
        case NodeKind::Divide:
            return visitDivide(static_cast<const Divide &>(n));
        case NodeKind::Modulo:
            return visitModulo(static_cast<const Modulo &>(n));
        case NodeKind::Exponent:
            return visitExponent(static_cast<const Exponent &>(n));
        case NodeKind::Equals:
            return visitEquals(static_cast<const Equals &>(n));
        case NodeKind::NotEquals:
            return visitNotEquals(static_cast<const NotEquals &>(n));
        case NodeKind::Less:
            return visitLess(static_cast<const Less &>(n));
        case NodeKind::LessEq:
            return visitLessEq(static_cast<const LessEq &>(n));
        case NodeKind::Greater:
            return visitGreater(static_cast<const Greater &>(n));
        case NodeKind::GreaterEq:
            return visitGreaterEq(static_cast<const GreaterEq &>(n));
        case NodeKind::Not:
            return visitNot(static_cast<const Not &>(n));
        case NodeKind::Negative:
            return visitNegative(static_cast<const Negative &>(n));
        case NodeKind::Length:
            return visitLength(static_cast<const Length &>(n));
        case NodeKind::LuaString:
        case NodeKind::Number:
        case NodeKind::Bool:
        case NodeKind::Nil:
            return static_cast<const Literal &>(n).value();
        case NodeKind::SingleLineComment:
        case NodeKind::MultiLineComment:
            return Value();
        }
        return n.accept(*this);
    }

    Value eval(const ExpressionPtr &e) { return dispatch(*e); }

    // The value of an expression: variables, literals and integer arithmetic on them without a dispatch.
    VYN_LUA_INLINE Value evalQuick(const Ast &e) {
        switch (e.kind()) {
        case NodeKind::VarRef: {
            const auto &ref = static_cast<const VarRef &>(e);
            return lookupRef(ref.nameSlots(), ref.nameId());
        }
        case NodeKind::Add:
        case NodeKind::Subtract:
        case NodeKind::Multiply:
            if (std::int64_t r = 0; quickArithmetic(e, r)) {
                return Value(r);
            }
            break;
        default:
            break;
        }
        return dispatch(e);
    }

    // Whether a condition holds; comparisons and "not" give their answer without making a value.
    VYN_LUA_INLINE bool holds(const Ast &n) {
        switch (n.kind()) {
        case NodeKind::Less:
            return quickOrder(static_cast<const BinaryExpression &>(n)) < 0;
        case NodeKind::LessEq:
            return quickOrder(static_cast<const BinaryExpression &>(n)) <= 0;
        case NodeKind::Greater:
            return quickOrder(static_cast<const BinaryExpression &>(n)) > 0;
        case NodeKind::GreaterEq:
            return quickOrder(static_cast<const BinaryExpression &>(n)) >= 0;
        default:
            return holdsOther(n);
        }
    }

    VYN_LUA_NOINLINE bool holdsOther(const Ast &n) {
        switch (n.kind()) {
        case NodeKind::Equals:
            return equalOperands(static_cast<const BinaryExpression &>(n));
        case NodeKind::NotEquals:
            return !equalOperands(static_cast<const BinaryExpression &>(n));
        case NodeKind::Not:
            return !holds(*static_cast<const Not &>(n).operand());
        default:
            return !dispatch(n).isFalse();
        }
    }

    // ---- Visitor

    VYN_LUA_NOINLINE Value visitBlock(const Block &node) override { return runBlock(node); }

    VYN_LUA_NOINLINE Value visitAssign(const Assign &node) override {
        std::int64_t sum = 0;
        if (quickUpdate(node, sum)) {
            return Value(sum);
        }
        return assignValues(node);
    }

    // Integer arithmetic on variables and literals stored into a name in place, no value made on the way;
    // false, with nothing done, for any other assignment.
    VYN_LUA_INLINE bool quickUpdate(const Assign &node, std::int64_t &sum) {
        if (!node.arithmeticUpdate() || !quickArithmetic(*node.values()[0], sum)) {
            return false;
        }
        const NameId id = node.targetIds()[0];
        if (Value *slot = findBinding(node.targetSlots()[0], id)) [[likely]] {
            slot->setInteger(sum);
        } else {
            root_->bind(id, Value(sum));
        }
        return true;
    }

    // A loop body's statements, as runBlock runs them; integer updates of variables take their short way
    // here without a dispatch.
    VYN_LUA_INLINE Value runLoopBody(const Block &b) {
        const auto &statements = b.statements();
        const std::size_t n = statements.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Ast &statement = *statements[i];
            std::int64_t sum = 0;
            if (statement.kind() == NodeKind::Assign &&
                quickUpdate(static_cast<const Assign &>(statement), sum)) {
                if (i + 1 == n) {
                    return Value(sum);
                }
                continue;
            }
            if (i + 1 == n) {
                return dispatch(statement);
            }
            Value v = dispatch(statement);
            if (flow_ != Flow::Normal) {
                return v;
            }
        }
        return Value();
    }

    VYN_LUA_NOINLINE Value assignValues(const Assign &node) {
        const auto &ids = node.targetIds();
        const auto &slots = node.targetSlots();
        const auto &values = node.values();
        const std::size_t n = ids.size();
        auto at = [&](std::size_t i) -> const NameSlots & { return i < slots.size() ? slots[i] : kByName; };
        if (n == 1) {
            Value v = values.empty() ? Value() : eval(values[0]);
            if (node.isLocal()) {
                declare(at(0), ids[0], v);
            } else {
                assign(at(0), ids[0], v);
            }
            return v;
        }
        std::vector<Value> computed(n);
        for (std::size_t i = 0; i < n && i < values.size(); ++i) {
            computed[i] = eval(values[i]);
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (node.isLocal()) {
                declare(at(i), ids[i], computed[i]);
            } else {
                assign(at(i), ids[i], computed[i]);
            }
        }
        return Value::list(std::move(computed));
    }

    VYN_LUA_NOINLINE Value visitIf(const If &node) override {
        const Block *branch = nullptr;
        if (holds(*node.condition())) {
            branch = node.thenBlock().get();
        } else {
            branch = otherBranch(node);
            if (!branch) {
                return Value();
            }
        }
        Value v = runChild(*branch);
        if (v.isList()) [[unlikely]] {
            return unwrapSingle(std::move(v));
        }
        return v;
    }

    // The block an if statement runs when its condition is false: the first elseif whose condition holds,
    // else the else block; null when there is none.
    VYN_LUA_NOINLINE const Block *otherBranch(const If &node) {
        if (node.elseIfs()) {
            for (const auto &e : *node.elseIfs()) {
                if (holds(*e.condition)) {
                    return e.block.get();
                }
            }
        }
        return node.elseBlock().get();
    }

    // The scopes that hold the variables of a numeric or generic for. Each pass has a scope of its own, so
    // that a function made in one pass keeps that pass's variables; a body that makes no function cannot
    // tell one scope from many, and its passes share one.
    class LoopScopes {
    public:
        LoopScopes(Context &c, const Block &body, std::uint32_t slots)
            : c_(c)
            , outer_(c.scope_)
            , fresh_(body.makesFunctions())
            , slots_(slots)
            , sw_(c, makeRef<Scope>(c.scope_, false, slots)) {}
        // Makes the current scope the one of the next pass; true when it is a new scope.
        bool nextPass() {
            if (!fresh_ || first_) {
                const bool made = first_;
                first_ = false;
                return made;
            }
            c_.scope_ = makeRef<Scope>(outer_, false, slots_);
            return true;
        }

    private:
        Context &c_;
        Ref<Scope> outer_;
        bool fresh_;
        std::uint32_t slots_;
        bool first_ = true;
        ScopeSwitch sw_;
    };

    void step() {
        if (onStep_) {
            onStep_();
        }
    }

    // Runs one pass of a loop body; false when the loop must end (break or return). A body that declares
    // locals but makes no function cannot tell one scope from another: its passes reuse one, emptied after
    // each pass, while nothing else holds it.
    VYN_LUA_INLINE bool runPass(const Block &body, Value &last, Ref<Scope> &bodyScope) {
        step();
        try {
            Value pass = body.declaresLocals() && !body.makesFunctions() ? runInPassScope(body, bodyScope)
                                                                          : runChild(body);
            return keepsLooping(pass, last);
        } catch (const BreakEscape &) {
            return false;
        }
    }

    // What follows a pass: false when the loop must end (a break, which ends here, or a return), else the
    // pass's value becomes the loop's last.
    VYN_LUA_INLINE bool keepsLooping(Value &pass, Value &last) {
        if (flow_ != Flow::Normal) [[unlikely]] {
            if (flow_ == Flow::Break) {
                flow_ = Flow::Normal;
            }
            return false;
        }
        last = std::move(pass);
        return true;
    }

    VYN_LUA_NOINLINE Value runInPassScope(const Block &body, Ref<Scope> &bodyScope) {
        if (!bodyScope || bodyScope->parent() != scope_.get() || bodyScope->refCount() != 1) {
            bodyScope = makeRef<Scope>(scope_, false, body.frameSize());
        }
        struct Empty {
            Ref<Scope> &scope;
            ~Empty() {
                if (!scope->emptySlots()) {
                    scope = Ref<Scope>();
                }
            }
        } empty{bodyScope};
        ScopeSwitch sw(*this, bodyScope);
        return runLoopBody(body);
    }

    // One pass of a loop whose passes share a scope (a body that makes no function): in the pass scope
    // when the body declares locals, else in the loop's own. False when the loop must end (break or
    // return); a break that escaped a called function is left to the caller to catch.
    VYN_LUA_INLINE bool runSharedPass(const Block &body, bool passScope, Ref<Scope> &bodyScope, Value &last) {
        step();
        Value pass = passScope ? runInPassScope(body, bodyScope) : runLoopBody(body);
        return keepsLooping(pass, last);
    }

    VYN_LUA_NOINLINE Value visitWhile(const While &node) override {
        Value last;
        Ref<Scope> bodyScope;
        const Block &body = *node.body();
        if (!body.makesFunctions()) {
            // The passes share one scope (or none when the body declares nothing).
            const bool passScope = body.declaresLocals();
            try {
                while (holds(*node.condition())) {
                    if (!runSharedPass(body, passScope, bodyScope, last)) {
                        break;
                    }
                }
            } catch (const BreakEscape &) {
            }
            return last;
        }
        while (holds(*node.condition())) {
            if (!runPass(*node.body(), last, bodyScope)) {
                break;
            }
        }
        return last;
    }

    VYN_LUA_NOINLINE Value visitRepeat(const Repeat &node) override {
        Value last;
        Ref<Scope> bodyScope;
        while (true) {
            if (!runPass(*node.body(), last, bodyScope)) {
                break;
            }
            if (holds(*node.condition())) {
                break;
            }
        }
        return last;
    }

    // The passes of a numeric for over integers whose body makes no function: every pass runs in the one
    // loop scope, whose slot 0 holds the counter.
    template <bool Up>
    Value countedLoop(const Block &body, LoopScopes &scopes, NameId var, std::int64_t i, std::int64_t lim,
                      std::int64_t st) {
        Value last;
        if (Up ? i > lim : i < lim) {
            return last;
        }
        scopes.nextPass();
        scope_->bindSlot(0, var, Value(i));
        Value *counter = scope_->slot(0);
        const bool passScope = body.declaresLocals();
        Ref<Scope> bodyScope;
        try {
            while (runSharedPass(body, passScope, bodyScope, last)) {
                // A counter that would pass the 64-bit range ends the loop.
                if (addOverflows(i, st, i) || (Up ? i > lim : i < lim)) {
                    break;
                }
                counter->setInteger(i);
            }
        } catch (const BreakEscape &) {
        }
        return last;
    }

    VYN_LUA_NOINLINE Value visitFor(const For &node) override {
        Value start = eval(node.start());
        if (!start.isNumber()) {
            throw LuaTypeError(QStringLiteral("'for' initial value must be a number"));
        }
        Value limit = eval(node.limit());
        if (!limit.isNumber()) {
            throw LuaTypeError(QStringLiteral("'for' limit must be a number"));
        }
        Value step = node.step() ? eval(node.step()) : Value(1);
        if (step.isNil()) {
            step = Value(1);
        }
        if (!step.isNumber()) {
            throw LuaTypeError(QStringLiteral("'for' step must be a number"));
        }
        if (step.toReal() == 0) {
            throw EvaluationException(QStringLiteral("'for' step is zero"));
        }
        const bool up = compareNumbers(step, Value(0)) > 0;
        const Block &body = *node.body();
        LoopScopes scopes(*this, body, node.frameSize());
        const NameId var = node.variableId();
        Value last;
        Ref<Scope> bodyScope;
        if (start.isInteger() && step.isInteger() && limit.isInteger()) {
            std::int64_t i = start.asInteger();
            const std::int64_t lim = limit.asInteger();
            const std::int64_t st = step.asInteger();
            if (!body.makesFunctions()) {
                return up ? countedLoop<true>(body, scopes, var, i, lim, st)
                          : countedLoop<false>(body, scopes, var, i, lim, st);
            }
            Value *counter = nullptr;
            while (up ? i <= lim : i >= lim) {
                if (scopes.nextPass()) {
                    scope_->bindSlot(0, var, Value(i));
                    counter = scope_->slot(0);
                } else {
                    // A scope shared by every pass holds nothing but the counter, so its slot stays put.
                    counter->setInteger(i);
                }
                if (!runPass(body, last, bodyScope)) {
                    break;
                }
                // A counter that would pass the 64-bit range ends the loop.
                if (addOverflows(i, st, i)) {
                    break;
                }
            }
            return last;
        }
        Value control = start;
        auto inRange = [&] {
            if ((control.isReal() && std::isnan(control.asReal())) ||
                (limit.isReal() && std::isnan(limit.asReal()))) {
                return false;
            }
            const int c = compareNumbers(control, limit);
            return up ? c <= 0 : c >= 0;
        };
        while (inRange()) {
            scopes.nextPass();
            scope_->bindSlot(0, var, control);
            if (!runPass(body, last, bodyScope)) {
                break;
            }
            if (control.isInteger() && step.isInteger()) {
                std::int64_t next = 0;
                if (addOverflows(control.asInteger(), step.asInteger(), next)) {
                    break;
                }
                control = Value(next);
            } else {
                control = Value(control.toReal() + step.toReal());
            }
        }
        return last;
    }

    VYN_LUA_NOINLINE Value visitForEach(const ForEach &node) override {
        if (node.iterators().size() != 1) {
            throw EvaluationException(
                QStringLiteral("For-in loops currently support only single iterator expression"));
        }
        Value it = eval(node.iterators().front());
        if (it.kind() != ValueKind::Iterator) {
            throw EvaluationException(
                QStringLiteral("For-in loop requires an iterator (use pairs() or ipairs())"));
        }
        Ref<LuaIterator> iterator(it.asIterator());
        const auto &names = node.nameIds();
        const auto &slots = node.nameSlots();
        const bool inSlots = slots.size() == names.size();
        LoopScopes scopes(*this, *node.body(), node.frameSize());
        auto bindName = [&](std::size_t i, const Value &v) {
            if (inSlots) {
                scope_->bindSlot(slots[i], names[i], v);
            } else {
                scope_->bind(names[i], v);
            }
        };
        Value key;
        Value value;
        Value last;
        Ref<Scope> bodyScope;
        while (iterator->step(key, value)) {
            scopes.nextPass();
            if (!names.empty()) {
                bindName(0, key);
            }
            if (names.size() > 1) {
                bindName(1, value);
            }
            if (!runPass(*node.body(), last, bodyScope)) {
                break;
            }
        }
        return Value();
    }

    Value makeFunction(const std::shared_ptr<const FunctionShape> &shape) {
        // Only a function can close a cycle through a scope: the scope it keeps, and every scope out from
        // that one, are tracked from now on.
        for (Scope *s = scope_.get(); s && !s->isTracked(); s = s->parent()) {
            s->track();
        }
        return Value(makeRef<LuaFunction>(shape, scope_));
    }

    VYN_LUA_NOINLINE Value visitFunctionDef(const FunctionDef &node) override {
        Value f = makeFunction(node.shape());
        if (node.isLocal()) {
            bindHere(node.nameSlots(), node.nameId(), f);
        } else {
            root_->bind(node.nameId(), f);
        }
        return f;
    }

    VYN_LUA_NOINLINE Value visitReturn(const Return &node) override {
        if (!node.values()) {
            returnValue_ = Value();
            flow_ = Flow::Return;
            return Value();
        }
        const auto &values = *node.values();
        if (values.size() == 1 && values[0]->kind() != NodeKind::VariadicArgs) {
            returnValue_ = evalQuick(*values[0]);
            flow_ = Flow::Return;
            return Value();
        }
        return returnList(values);
    }

    // A return of several values, or of "...": one value list.
    VYN_LUA_NOINLINE Value returnList(const ExpressionList &values) {
        std::vector<Value> out;
        for (const auto &e : values) {
            Value v = eval(e);
            if (e->kind() == NodeKind::VariadicArgs) {
                for (const auto &x : v.asList()->values) {
                    out.push_back(x);
                }
            } else {
                out.push_back(std::move(v));
            }
        }
        returnValue_ = Value::list(std::move(out));
        flow_ = Flow::Return;
        return Value();
    }

    VYN_LUA_NOINLINE Value visitBreak(const Break &) override {
        flow_ = Flow::Break;
        return Value();
    }

    // ---- Calls

    Value callScript(const LuaFunction &f, Args args) {
        const FunctionShape &shape = *f.shape;
        if (!shape.body->makesFunctions()) {
            // No function made during the call can keep its scope, so the scope lives on the C++ stack and
            // ends with the call, returned or thrown out of.
            StackScope call(f.scope, shape.frameSize);
            bindArguments(*call.get(), shape, args);
            return enter(f, call.get());
        }
        Ref<Scope> call = makeRef<Scope>(f.scope, true, shape.frameSize);
        bindArguments(*call, shape, args);
        return enter(f, std::move(call));
    }

    // The call scope of a function whose body makes no function. It holds one reference of its own, so that
    // the references of the blocks run inside it never delete it; every one of them has ended by the time
    // the call has.
    class StackScope {
    public:
        StackScope(const Ref<Scope> &parent, std::uint32_t slots)
            : scope_(parent, true, slots) {
            scope_.retain();
        }
        StackScope(const StackScope &) = delete;
        StackScope &operator=(const StackScope &) = delete;
        Scope *get() noexcept { return &scope_; }

    private:
        Scope scope_;
    };

    static void bindArguments(Scope &call, const FunctionShape &shape, Args args) {
        const std::size_t n = shape.parameterIds.size();
        const bool inSlots = shape.parameterSlots.size() == n;
        for (std::size_t i = 0; i < n; ++i) {
            Value arg = i < args.size() ? args[i] : Value();
            if (inSlots) {
                call.bindSlot(shape.parameterSlots[i], shape.parameterIds[i], std::move(arg));
            } else {
                call.bind(shape.parameterIds[i], std::move(arg));
            }
        }
        if (shape.isVariadic) {
            std::vector<Value> extra;
            for (std::size_t i = n; i < args.size(); ++i) {
                extra.push_back(args[i]);
            }
            Value list = Value::list(std::move(extra));
            if (inSlots) {
                call.bindSlot(shape.varargsSlot, Names::varargs(), std::move(list));
            } else {
                call.bind(Names::varargs(), std::move(list));
            }
        }
    }

    // Runs the body of a script function in its call scope, its parameters already bound.
    Value enter(const LuaFunction &f, Ref<Scope> call) {
        if (static_cast<std::ptrdiff_t>(stackBase_ - stackPosition()) > stackBudget_) {
            throw StackOverflowException();
        }
        ScopeSwitch sw(*this, std::move(call));
        Value v = runBlock(*f.shape->body);
        if (flow_ == Flow::Return) {
            flow_ = Flow::Normal;
            v = std::move(returnValue_); // leaves returnValue_ nil
        } else if (flow_ == Flow::Break) [[unlikely]] {
            flow_ = Flow::Normal;
            throw BreakEscape{};
        }
        if (v.isList()) [[unlikely]] {
            return unwrapSingle(std::move(v));
        }
        return v;
    }

    Value callValue(const Value &callee, const ExpressionList &arguments) {
        step();
        if (callee.kind() == ValueKind::Function) {
            const LuaFunction &f = *callee.asFunction();
            const FunctionShape &shape = *f.shape;
            if (shape.fixedFrame) [[likely]] {
                // Each argument, computed in the caller's scope, goes straight into its parameter's slot;
                // extra ones are computed and dropped.
                StackScope call(f.scope, shape.frameSize);
                const std::size_t n = shape.parameterIds.size();
                for (std::size_t i = 0; i < arguments.size(); ++i) {
                    Value v = evalQuick(*arguments[i]);
                    if (i < n) {
                        call.get()->bindSlot(shape.parameterSlots[i], shape.parameterIds[i], std::move(v));
                    }
                }
                for (std::size_t i = arguments.size(); i < n; ++i) {
                    call.get()->bindSlot(shape.parameterSlots[i], shape.parameterIds[i], Value());
                }
                return enter(f, call.get());
            }
        }
        ValueBuffer args(arguments.size());
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            args[i] = eval(arguments[i]);
        }
        if (callee.kind() == ValueKind::Function) {
            return callScript(*callee.asFunction(), args.args());
        }
        return callee.asHostFunction()->fn(args.args());
    }

    VYN_LUA_NOINLINE Value visitCall(const Call &node) override {
        Value callee = lookupRef(node.nameSlots(), node.nameId());
        if (!callee.isFunction()) {
            throw EvaluationException(QStringLiteral("Function ") + quoted(node.name()) +
                                      QStringLiteral(" is not implemented"));
        }
        return callValue(callee, node.arguments());
    }

    VYN_LUA_NOINLINE Value visitCallFieldAccess(const CallFieldAccess &node) override {
        Value callee = visitFieldAccess(*node.target());
        if (!callee.isFunction()) {
            throw EvaluationException(QStringLiteral("Cannot call field access result: ") +
                                      plainText(callee));
        }
        return callValue(callee, node.arguments());
    }

    VYN_LUA_NOINLINE Value visitCallExpression(const CallExpression &node) override {
        Value callee = eval(node.callee());
        if (!callee.isFunction()) {
            throw EvaluationException(QStringLiteral("Cannot call expression result: ") + plainText(callee));
        }
        return callValue(callee, node.arguments());
    }

    // ---- Expressions

    VYN_LUA_NOINLINE Value visitFieldAccess(const FieldAccess &node) override {
        Value target = eval(node.target());
        if (!target.isTable()) {
            throw EvaluationException(QStringLiteral("Cannot access field on non-table value: ") +
                                      plainText(target));
        }
        return target.asTable()->get(node.key());
    }

    VYN_LUA_NOINLINE Value visitIndex(const Index &node) override {
        Value target = eval(node.target());
        if (!target.isTable()) {
            throw EvaluationException(QStringLiteral("Cannot index non-table value: ") + plainText(target));
        }
        Value key = eval(node.key());
        return target.asTable()->get(key);
    }

    VYN_LUA_NOINLINE Value visitVarRef(const VarRef &node) override {
        return lookupRef(node.nameSlots(), node.nameId());
    }

    VYN_LUA_NOINLINE Value visitVariadicArgs(const VariadicArgs &) override {
        // Found in the blocks of the running function, up to its call scope, and no further.
        const NameId id = Names::varargs();
        for (Scope *s = scope_.get(); s; s = s->parent()) {
            if (Value *v = s->find(id)) {
                return *v;
            }
            if (s->isCallScope()) {
                break;
            }
        }
        throw EvaluationException(
            QStringLiteral("Variadic arguments (...) can only be used inside variadic functions"));
    }

    VYN_LUA_NOINLINE Value visitInlineFunction(const InlineFunction &node) override {
        return makeFunction(node.shape());
    }

    VYN_LUA_NOINLINE Value visitTable(const Table &node) override {
        auto table = TableInstance::make();
        std::int64_t count = 0;
        for (const auto &field : node.fields()) {
            ++count;
            Value key;
            if (field.name()) {
                key = Value(*field.name());
            } else if (field.index()) {
                key = eval(field.index());
            }
            if (key.isNil()) {
                key = Value(count);
            }
            Value value = eval(field.value());
            table->set(key, std::move(value));
        }
        return Value(table);
    }

    static Value add(const Value &a, const Value &b) {
        if (a.isInteger() && b.isInteger()) {
            return Value(static_cast<std::int64_t>(static_cast<std::uint64_t>(a.asInteger()) +
                                                   static_cast<std::uint64_t>(b.asInteger())));
        }
        return Value(a.toReal() + b.toReal());
    }

    static Value multiply(const Value &a, const Value &b) {
        if (a.isInteger() && b.isInteger()) {
            return Value(static_cast<std::int64_t>(static_cast<std::uint64_t>(a.asInteger()) *
                                                   static_cast<std::uint64_t>(b.asInteger())));
        }
        return Value(a.toReal() * b.toReal());
    }

    template <class F> Value fold(const OperandsExpression &node, F combine) {
        const auto &ops = node.operands();
        if (ops.size() == 2) {
            return withOperands(
                node, *ops[0], *ops[1], [](const Value &v) { needNumber(v); },
                [&combine](const Value &l, const Value &r) {
                    needNumber(r);
                    return combine(l, r);
                });
        }
        Value acc = eval(ops[0]);
        needNumber(acc);
        for (std::size_t i = 1; i < ops.size(); ++i) {
            Value r = eval(ops[i]);
            needNumber(r);
            acc = combine(acc, r);
        }
        return acc;
    }

    // An arithmetic operator: both operands are computed, then both must be numbers.
    template <class F> Value arithmetic(const BinaryExpression &node, F f) {
        return withOperands(
            node, *node.left(), *node.right(), [](const Value &) {},
            [&f](const Value &l, const Value &r) {
                needNumber(l);
                needNumber(r);
                return f(l, r);
            });
    }

    // "+", "-" and "*": two integers read in place take a short way, everything else the general one.
    VYN_LUA_NOINLINE Value visitAdd(const Add &node) override {
        if (std::int64_t r = 0; quickArithmetic<NodeKind::Add>(node, r)) {
            return Value(r);
        }
        const auto &ops = node.operands();
        if (ops.size() == 2) {
            // The left operand is checked before the right one is computed.
            Value l = evalQuick(*ops[0]);
            needNumber(l);
            Value r = evalQuick(*ops[1]);
            needNumber(r);
            return add(l, r);
        }
        return addAll(node);
    }
    VYN_LUA_NOINLINE Value addAll(const Add &node) {
        return fold(node, [](const Value &a, const Value &b) { return add(a, b); });
    }
    VYN_LUA_NOINLINE Value visitMultiply(const Multiply &node) override {
        if (std::int64_t r = 0; quickArithmetic<NodeKind::Multiply>(node, r)) {
            return Value(r);
        }
        return multiplyAll(node);
    }
    VYN_LUA_NOINLINE Value multiplyAll(const Multiply &node) {
        return fold(node, [](const Value &a, const Value &b) { return multiply(a, b); });
    }

    VYN_LUA_NOINLINE Value visitSubtract(const Subtract &node) override {
        if (std::int64_t r = 0; quickArithmetic<NodeKind::Subtract>(node, r)) {
            return Value(r);
        }
        return subtract(node);
    }
    VYN_LUA_NOINLINE Value subtract(const Subtract &node) {
        return arithmetic(node, [](const Value &l, const Value &r) {
            if (l.isInteger() && r.isInteger()) {
                return Value(static_cast<std::int64_t>(static_cast<std::uint64_t>(l.asInteger()) -
                                                       static_cast<std::uint64_t>(r.asInteger())));
            }
            return Value(l.toReal() - r.toReal());
        });
    }

    VYN_LUA_NOINLINE Value visitDivide(const Divide &node) override {
        return arithmetic(node,
                          [](const Value &l, const Value &r) { return Value(l.toReal() / r.toReal()); });
    }

    VYN_LUA_NOINLINE Value visitModulo(const Modulo &node) override {
        return arithmetic(node, [](const Value &l, const Value &r) { return luaModulo(l, r); });
    }

    VYN_LUA_NOINLINE Value visitExponent(const Exponent &node) override {
        return arithmetic(node, [](const Value &l, const Value &r) { return luaPower(l, r); });
    }

    VYN_LUA_NOINLINE Value visitConcatenate(const Concatenate &node) override {
        step();
        QString out;
        auto append = [&out](const QString &piece) {
            if (piece.size() > kMaxStringLength - out.size()) {
                throw EvaluationException(QStringLiteral("concatenation result is too large"));
            }
            out += piece;
        };
        for (const auto &e : node.operands()) {
            Value v = eval(e);
            if (v.isString()) {
                append(v.asString());
            } else {
                append(plainText(v));
            }
        }
        return Value(std::move(out));
    }

    VYN_LUA_NOINLINE bool equalOperands(const BinaryExpression &node) {
        return withOperands(
            node, *node.left(), *node.right(), [](const Value &) {},
            [](const Value &l, const Value &r) { return l == r; });
    }

    VYN_LUA_NOINLINE Value visitEquals(const Equals &node) override { return Value(equalOperands(node)); }

    VYN_LUA_NOINLINE Value visitNotEquals(const NotEquals &node) override {
        return Value(!equalOperands(node));
    }

    // Orders the operands: numbers with numbers, texts with texts by their UTF-16 code units.
    static void comparable(const Value &l) {
        if (!l.isNumber() && !l.isString()) {
            throw LuaTypeError(QStringLiteral("attempt to compare a ") + typeName(l) +
                               QStringLiteral(" value"));
        }
    }

    VYN_LUA_NOINLINE int order(const BinaryExpression &node) {
        return withOperands(
            node, *node.left(), *node.right(), [](const Value &v) { comparable(v); },
            [](const Value &l, const Value &r) { return compareOperands(l, r); });
    }

    static int compareOperands(const Value &l, const Value &r) {
        if (l.isInteger() && r.isInteger()) {
            return l.asInteger() < r.asInteger() ? -1 : (l.asInteger() > r.asInteger() ? 1 : 0);
        }
        if (l.isNumber() && r.isNumber()) {
            return compareNumbers(l, r);
        }
        if (l.isString() && r.isString()) {
            const int c = QString::compare(l.asString(), r.asString(), Qt::CaseSensitive);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        throw LuaTypeError(QStringLiteral("attempt to compare ") + typeName(l) + QStringLiteral(" with ") +
                           typeName(r));
    }

    VYN_LUA_NOINLINE Value visitLess(const Less &node) override { return Value(order(node) < 0); }
    VYN_LUA_NOINLINE Value visitLessEq(const LessEq &node) override { return Value(order(node) <= 0); }
    VYN_LUA_NOINLINE Value visitGreater(const Greater &node) override { return Value(order(node) > 0); }
    VYN_LUA_NOINLINE Value visitGreaterEq(const GreaterEq &node) override { return Value(order(node) >= 0); }

    VYN_LUA_NOINLINE Value visitAnd(const And &node) override {
        for (const auto &e : node.operands()) {
            if (eval(e).isFalse()) {
                return Value(false);
            }
        }
        return Value(true);
    }

    VYN_LUA_NOINLINE Value visitOr(const Or &node) override {
        for (const auto &e : node.operands()) {
            if (!eval(e).isFalse()) {
                return Value(true);
            }
        }
        return Value(false);
    }

    VYN_LUA_NOINLINE Value visitNot(const Not &node) override {
        return Value(eval(node.operand()).isFalse());
    }

    VYN_LUA_NOINLINE Value visitNegative(const Negative &node) override {
        Value v = eval(node.operand());
        needNumber(v);
        if (v.isInteger()) {
            return Value(static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(v.asInteger())));
        }
        return Value(-v.asReal());
    }

    VYN_LUA_NOINLINE Value visitLength(const Length &node) override {
        Value v = eval(node.operand());
        switch (v.kind()) {
        case ValueKind::Table:
            return Value(static_cast<std::int64_t>(v.asTable()->size()));
        case ValueKind::String:
            return Value(static_cast<std::int64_t>(v.asString().size()));
        case ValueKind::Integer:
            throw EvaluationException(QStringLiteral("attempt to get length of a int"));
        case ValueKind::Real:
            throw EvaluationException(QStringLiteral("attempt to get length of a double"));
        case ValueKind::Boolean:
            throw EvaluationException(QStringLiteral("attempt to get length of a bool"));
        case ValueKind::Nil:
            throw EvaluationException(QStringLiteral("attempt to get length of a Null"));
        default:
            throw EvaluationException(QStringLiteral("attempt to get length of a ") + typeName(v));
        }
    }

private:
    Ref<Scope> root_;
    Ref<Scope> scope_;
    std::vector<Value> builtins_; // by name number, nil where there is none
    std::shared_ptr<LuaOutputBuffer> output_;
    std::function<void()> onStep_;
    Flow flow_ = Flow::Normal;
    Value returnValue_;
    std::uintptr_t stackBase_ = 0; // where the evaluation began on the C++ stack
    std::ptrdiff_t stackBudget_ = static_cast<std::ptrdiff_t>(stackBudget());
};

} // namespace

Value evaluate(const Block &block, LuaEnv &env) {
    struct Collect {
        ~Collect() { collectCycles(); }
    } collect;
    resolveSlots(block);
    Value result;
    try {
        Context context(env);
        result = context.runChunk(block);
    } catch (const std::bad_alloc &) {
        // The run's values are released on the way out, so the memory is back by now.
        throw EvaluationException(QStringLiteral("not enough memory"));
    }
    return result;
}

} // namespace vyn::lua
